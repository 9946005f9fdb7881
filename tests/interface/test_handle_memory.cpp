// Every codec object that an init call allocates, the matching release call
// frees. The program's operator new and delete count the blocks alive, so a
// release that leaks fails here in any build, not only under a leak checker.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "brenvo.h"

namespace {

std::atomic<long> g_live_blocks{0};

void* counted_new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    g_live_blocks.fetch_add(1);
    return p;
}

void counted_delete(void* p) noexcept {
    if (p == nullptr) return;
    g_live_blocks.fetch_sub(1);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return counted_new(size); }
void* operator new[](std::size_t size) { return counted_new(size); }
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
void operator delete(void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_delete(p); }

namespace {

TEST(HandleMemory, ReleaseFreesWhatInitAllocated) {
    // One pair first: the handle registry keeps its table once it has one.
    Brenvo_release_encoder(Brenvo_init_encoder());
    Brenvo_release_decoder(Brenvo_init_decoder());
    // No test macro inside the window: they may allocate themselves.
    const long before = g_live_blocks.load();
    long while_open = 0;
    for (int i = 0; i < 16; i++) {
        const unsigned long enc = Brenvo_init_encoder();
        const unsigned long dec = Brenvo_init_decoder();
        while_open = g_live_blocks.load();
        Brenvo_release_encoder(enc);
        Brenvo_release_decoder(dec);
    }
    const long after = g_live_blocks.load();
    EXPECT_GE(while_open, before + 2) << "init allocates the codec objects";
    EXPECT_EQ(after, before);
}

}  // namespace
