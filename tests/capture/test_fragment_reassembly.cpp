// IP fragments joined in bounded memory: any order, overlaps keep the first
// bytes, contradictions and oversized datagrams dropped, timeouts and the
// cap on datagrams in progress.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fragment_reassembly.h"

namespace {

using brenvo::capture::FragmentKey;
using brenvo::capture::FragmentReassembler;

FragmentKey key(std::uint32_t id) {
    FragmentKey k;
    k.source.family = k.destination.family = 4;
    k.source.bytes[0] = 10;
    k.destination.bytes[0] = 11;
    k.id = id;
    k.protocol = 17;
    return k;
}

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t first) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; i++) b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

TEST(FragmentReassembly, AnyOrderAndOverlapsKeepTheFirstBytes) {
    FragmentReassembler r;
    std::vector<std::uint8_t> out;
    const std::vector<std::uint8_t> whole = bytes(40, 0);
    EXPECT_FALSE(r.add(key(1), 24, false, whole.data() + 24, 16, 0, out));
    // An overlapping copy of bytes 8-31 with other contents: bytes 24-31 came first.
    const std::vector<std::uint8_t> other(24, 0xEE);
    EXPECT_FALSE(r.add(key(1), 8, true, other.data(), 24, 1, out));
    ASSERT_TRUE(r.add(key(1), 0, true, whole.data(), 8, 2, out));
    std::vector<std::uint8_t> want = whole;
    for (int i = 8; i < 24; i++) want[static_cast<std::size_t>(i)] = 0xEE;
    EXPECT_EQ(out, want);
    EXPECT_EQ(r.counts().reassembled, 1u);
    EXPECT_EQ(r.counts().dropped, 0u);
}

TEST(FragmentReassembly, ContradictionsAndOversizeAreDropped) {
    FragmentReassembler r;
    std::vector<std::uint8_t> out;
    const std::vector<std::uint8_t> data = bytes(64, 1);
    // Two different ends.
    EXPECT_FALSE(r.add(key(2), 16, false, data.data(), 8, 0, out));
    EXPECT_FALSE(r.add(key(2), 32, false, data.data(), 8, 0, out));
    // Data beyond the known end.
    EXPECT_FALSE(r.add(key(3), 8, false, data.data(), 8, 0, out));
    EXPECT_FALSE(r.add(key(3), 16, true, data.data(), 8, 0, out));
    // Longer than a datagram can be.
    EXPECT_FALSE(r.add(key(4), 65528, false, data.data(), 16, 0, out));
    EXPECT_EQ(r.counts().dropped, 2u);
    EXPECT_EQ(r.counts().reassembled, 0u);
}

TEST(FragmentReassembly, TimeoutsAndTheCapOnDatagramsInProgress) {
    FragmentReassembler r;
    std::vector<std::uint8_t> out;
    const std::vector<std::uint8_t> data = bytes(8, 0);
    EXPECT_FALSE(r.add(key(5), 0, true, data.data(), 8, 0, out));
    // 31 s later the first fragment is forgotten: the second alone completes nothing.
    EXPECT_FALSE(r.add(key(5), 8, false, data.data(), 8, 31'000'000, out));
    EXPECT_EQ(r.counts().dropped, 1u);
    for (std::uint32_t id = 100; id < 100 + FragmentReassembler::kMaxDatagrams + 10; id++)
        EXPECT_FALSE(r.add(key(id), 0, true, data.data(), 8, 32'000'000, out));
    EXPECT_EQ(r.counts().dropped, 1u + 11u);  // the one above (key 5's end), then the ten oldest crowded out
    r.finish();
    EXPECT_EQ(r.counts().dropped, 12u + FragmentReassembler::kMaxDatagrams);
}

}  // namespace
