// Init functions when memory runs out: they return 0, leak nothing (the ASan
// build's leak check watches) and leave the registry working. This program
// replaces the global operator new so that one chosen allocation fails; it is
// its own executable so no other test runs with the replacement. The C++
// streams turn the failure into std::bad_alloc.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "brenvo.hpp"

namespace {

long g_allocations_left = -1;  // -1: never fail; n: the allocation after n more fails

void* allocate(std::size_t size) {
    if (g_allocations_left == 0) {
        g_allocations_left = -1;
        throw std::bad_alloc();
    }
    if (g_allocations_left > 0) g_allocations_left--;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Fails the first, second, ... allocation of init in turn until init needs
// no more; returns how many allocations could be failed.
template <class Init, class Release>
int fail_each_allocation(Init init, Release release) {
    for (int n = 0;; n++) {
        g_allocations_left = n;
        const unsigned long h = init();
        const bool failed_one = g_allocations_left == -1;
        g_allocations_left = -1;
        if (!failed_one) {
            EXPECT_NE(h, 0ul);
            EXPECT_EQ(release(h), 1);
            return n;
        }
        EXPECT_EQ(h, 0ul) << "allocation " << n << " failed";
        if (h != 0) release(h);
    }
}

}  // namespace

TEST(InitOutOfMemory, EncoderInitReturnsZero) {
    const unsigned long live = Brenvo_init_encoder();  // the registry keeps it through the failures
    EXPECT_GE(fail_each_allocation(Brenvo_init_encoder, Brenvo_release_encoder), 2);
    const short samples[BRENVO_FRAME_SAMPLES] = {0};
    unsigned char frame[BRENVO_FRAME_BYTES];
    EXPECT_EQ(Brenvo_encoder(live, samples, frame), 1);
    EXPECT_EQ(Brenvo_release_encoder(live), 1);
}

TEST(InitOutOfMemory, DecoderInitReturnsZero) {
    const unsigned long live = Brenvo_init_decoder();
    EXPECT_GE(fail_each_allocation(Brenvo_init_decoder, Brenvo_release_decoder), 2);
    short samples[BRENVO_FRAME_SAMPLES];
    EXPECT_EQ(Brenvo_decoder_lost(live, samples), 1);
    EXPECT_EQ(Brenvo_release_decoder(live), 1);
}

TEST(InitOutOfMemory, CppStreamsThrowBadAlloc) {
    g_allocations_left = 0;
    EXPECT_THROW(brenvo::Encoder(), std::bad_alloc);
    g_allocations_left = 0;
    EXPECT_THROW(brenvo::Decoder(), std::bad_alloc);
    g_allocations_left = -1;
}
