// Coding whole streams through the C handle interface, as a host would.
#ifndef BRENVO_TEST_HANDLE_CODING_H
#define BRENVO_TEST_HANDLE_CODING_H

#include <string>
#include <vector>

namespace brenvo_test {

// Encodes the whole 80-sample frames of x on encoder handle h, one call per
// frame; a call that does not return 1 fails the running test.
std::vector<unsigned char> encode_with_handle(unsigned long h, const std::vector<short>& x);

// The same on a fresh encoder, released afterwards.
std::vector<unsigned char> encode_with_new_handle(const std::vector<short>& x);

// Decodes whole 10-byte frames on a fresh decoder; frame k goes through the
// lost-frame entry instead when lost[k] is true (lost may be shorter).
std::vector<short> decode_with_new_handle(const std::vector<unsigned char>& frames,
                                          const std::vector<bool>& lost = {});

// The samples decode_with_new_handle makes, as the bytes of a raw file in
// host order (what the tools write).
std::string decoded_bytes(const std::vector<unsigned char>& frames);

}  // namespace brenvo_test

#endif
