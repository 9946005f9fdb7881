// SHA-256 of a byte buffer, as lowercase hex (the format of sha256sum).
#ifndef BRENVO_TEST_SHA256_H
#define BRENVO_TEST_SHA256_H

#include <cstddef>
#include <string>

namespace brenvo_test {

std::string sha256_hex(const void* data, size_t size);

}  // namespace brenvo_test

#endif
