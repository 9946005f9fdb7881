/*
 * Fills libsndfile's callback table with lambdas that capture nothing, as plain C function
 * pointers require.
 */
#include "virtual_file.h"

namespace brenvo::audio {

namespace {

// The cast holds because open() passes this, a VirtualFile pointer, as the user data.
VirtualFile* self(void* user) { return static_cast<VirtualFile*>(user); }

}  // namespace

VirtualFile::VirtualFile()
    : io_{[](void* u) { return self(u)->length(); },
          [](sf_count_t offset, int whence, void* u) { return self(u)->seek(offset, whence); },
          [](void* ptr, sf_count_t count, void* u) { return self(u)->read(ptr, count); },
          [](const void* ptr, sf_count_t count, void* u) { return self(u)->write(ptr, count); },
          [](void* u) { return self(u)->tell(); }} {}

}  // namespace brenvo::audio
