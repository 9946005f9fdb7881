// A shared library to preload (LD_PRELOAD) into a tool or into Python, so
// that making a codec object runs out of memory while everything else still
// gets its memory: it replaces the global operator new and fails the
// allocations of an encoder's or a decoder's size, as the environment
// variable BRENVO_FAIL_CODEC_ALLOC says ("encoder", "decoder" or "both").
// Programs under AddressSanitizer also need ASAN_OPTIONS=verify_asan_link_order=0.
#include <cstdlib>
#include <cstring>
#include <new>

#include "G729ADecoder.h"
#include "G729AEncoder.h"

namespace {

struct Failing {
    bool encoder = false, decoder = false;
};

Failing failing() {
    const char* which = std::getenv("BRENVO_FAIL_CODEC_ALLOC");
    Failing f;
    if (which != nullptr) {
        f.encoder = std::strcmp(which, "encoder") == 0 || std::strcmp(which, "both") == 0;
        f.decoder = std::strcmp(which, "decoder") == 0 || std::strcmp(which, "both") == 0;
    }
    return f;
}

bool fails(std::size_t size) {
    static const Failing f = failing();
    return (f.encoder && size == sizeof(brenvo::G729AEncoder)) || (f.decoder && size == sizeof(brenvo::G729ADecoder));
}

void* allocate(std::size_t size) {
    if (fails(size)) throw std::bad_alloc();
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return fails(size) ? nullptr : std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return fails(size) ? nullptr : std::malloc(size != 0 ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
