// The C++ header: RAII streams over the handles, many frames per call, and
// errors as exceptions before anything is written.
#include "brenvo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

#include "handle_coding.h"
#include "signals.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Pcm = std::vector<short>;

static_assert(!std::is_copy_constructible<brenvo::Encoder>::value, "one owner per stream");
static_assert(!std::is_copy_assignable<brenvo::Decoder>::value, "one owner per stream");
static_assert(std::is_nothrow_move_constructible<brenvo::Encoder>::value, "");
static_assert(std::is_nothrow_move_assignable<brenvo::Decoder>::value, "");

Pcm speech_frames(size_t frames) { return test_signals::voiced(frames * brenvo::frame_samples); }

// Decodes through the C handles, frame by frame; frames listed in `lost` go
// to the lost-frame call instead.
Pcm decode_with_handles(const Bytes& bits, const std::vector<size_t>& lost = {}) {
    const unsigned long h = Brenvo_init_decoder();
    Pcm out(bits.size() / BRENVO_FRAME_BYTES * BRENVO_FRAME_SAMPLES);
    for (size_t k = 0; k < bits.size() / BRENVO_FRAME_BYTES; k++) {
        short* samples = &out[k * BRENVO_FRAME_SAMPLES];
        const bool is_lost = std::find(lost.begin(), lost.end(), k) != lost.end();
        const int done = is_lost ? Brenvo_decoder_lost(h, samples)
                                 : Brenvo_decoder(h, &bits[k * BRENVO_FRAME_BYTES], samples);
        EXPECT_EQ(done, 1) << "frame " << k;
    }
    Brenvo_release_decoder(h);
    return out;
}

}  // namespace

TEST(CppHeader, ManyFramesPerCallCodeLikeOneFramePerHandleCall) {
    const Pcm x = speech_frames(300);
    const Bytes want_bits = brenvo_test::encode_with_new_handle(x);

    brenvo::Encoder whole;
    EXPECT_EQ(whole.encode(x), want_bits);

    // The same stream in uneven pieces, into a caller's buffer with room to spare.
    brenvo::Encoder pieces;
    Bytes bits(want_bits.size() + 7, 0xEE);
    size_t done = 0;
    for (size_t frames : {1, 0, 57, 2, 240}) {
        EXPECT_EQ(pieces.encode(brenvo::View<const short>(&x[done * 80], frames * 80),
                                brenvo::View<unsigned char>(&bits[done * 10], bits.size() - done * 10)),
                  frames);
        done += frames;
    }
    EXPECT_EQ(Bytes(bits.begin(), bits.begin() + want_bits.size()), want_bits);
    EXPECT_EQ(Bytes(bits.begin() + want_bits.size(), bits.end()), Bytes(7, 0xEE));

    Bytes damaged = want_bits;
    for (size_t b = 10 * 5; b < 10 * 6; b++) damaged[b] = 0;  // frame 5: ten zero bytes
    brenvo::Decoder dec;
    Pcm got = dec.decode(brenvo::View<const unsigned char>(damaged.data(), 10 * 100));
    std::array<short, 3 * 80> concealed;
    EXPECT_EQ(dec.conceal(concealed), 3u);
    got.insert(got.end(), concealed.begin(), concealed.end());
    Pcm rest(200 * 80);
    EXPECT_EQ(dec.decode(brenvo::View<const unsigned char>(&damaged[10 * 100], 10 * 197), rest), 197u);
    got.insert(got.end(), rest.begin(), rest.begin() + 197 * 80);

    // Frames 100..102 of the reference stand for the three concealed ones.
    Bytes with_gap(damaged.begin(), damaged.begin() + 10 * 100);
    with_gap.insert(with_gap.end(), 30, 0xFF);
    with_gap.insert(with_gap.end(), damaged.begin() + 10 * 100, damaged.begin() + 10 * 297);
    EXPECT_EQ(got, decode_with_handles(with_gap, {100, 101, 102}));
}

// Sizes are checked before anything is coded: the stream and the output stay
// as they were, and the next call continues the stream as if nothing happened.
TEST(CppHeader, WrongSizesThrowAndTouchNothing) {
    const Pcm x = speech_frames(2);
    brenvo::Encoder enc;
    Bytes out(20, 0xEE);
    EXPECT_THROW(enc.encode(brenvo::View<const short>(x.data(), 81), out), std::invalid_argument);
    EXPECT_THROW(enc.encode(x, brenvo::View<unsigned char>(out.data(), 19)), std::invalid_argument);
    EXPECT_THROW(enc.encode(brenvo::View<const short>(nullptr, 80), out), std::invalid_argument);
    EXPECT_EQ(out, Bytes(20, 0xEE));
    EXPECT_EQ(enc.encode(x), brenvo_test::encode_with_new_handle(x));

    brenvo::Decoder dec;
    Pcm pcm(80, -7);
    const Bytes bits(20, 0x55);
    EXPECT_THROW(dec.decode(brenvo::View<const unsigned char>(bits.data(), 15)), std::invalid_argument);
    EXPECT_THROW(dec.decode(bits, pcm), std::invalid_argument);  // two frames, room for one
    EXPECT_THROW(dec.conceal(brenvo::View<short>(pcm.data(), 79)), std::invalid_argument);
    EXPECT_EQ(pcm, Pcm(80, -7));
    EXPECT_EQ(dec.decode(bits), decode_with_handles(bits));
    EXPECT_TRUE(dec.decode(Bytes()).empty());
}

// The destructor and move assignment release the handle they held (the
// checked handles then refuse it); a moved-from object refuses every call.
TEST(CppHeader, OwnershipFollowsMoves) {
    unsigned long first = 0, second = 0;
    {
        brenvo::Encoder a;
        brenvo::Encoder b;
        first = a.handle();
        second = b.handle();
        ASSERT_NE(first, 0ul);
        b = std::move(a);
        EXPECT_EQ(b.handle(), first);
        EXPECT_EQ(a.handle(), 0ul);
        EXPECT_EQ(Brenvo_release_encoder(second), 0) << "move assignment released the old stream";
        EXPECT_THROW(a.encode(Pcm(80)), std::logic_error);  // a temporary is fine for input

        brenvo::Decoder c;
        brenvo::Decoder d(std::move(c));
        EXPECT_NE(d.handle(), 0ul);
        Pcm out(80);
        EXPECT_THROW(c.conceal(out), std::logic_error);
    }
    EXPECT_EQ(Brenvo_release_encoder(first), 0) << "the destructor released the stream";
}

TEST(CppHeader, VersionIsTheLibraryVersion) {
    EXPECT_STREQ(brenvo::version(), BRENVO_VERSION_STRING);
}

// A handle released behind the object's back (through brenvo.h): the C calls
// refuse it, and every call of the object throws instead of handing back
// the zeros it never wrote.
TEST(CppHeader, RefusedCallsThrow) {
    const Pcm x = speech_frames(2);
    brenvo::Encoder enc;
    ASSERT_EQ(Brenvo_release_encoder(enc.handle()), 1);
    Bytes out(20, 0xEE);
    EXPECT_THROW(enc.encode(x, out), std::logic_error);
    EXPECT_THROW(enc.encode(x), std::logic_error);
    EXPECT_EQ(out, Bytes(20, 0xEE));

    brenvo::Decoder dec;
    ASSERT_EQ(Brenvo_release_decoder(dec.handle()), 1);
    Pcm pcm(160, -7);
    EXPECT_THROW(dec.decode(Bytes(20, 0x55), pcm), std::logic_error);
    EXPECT_THROW(dec.decode(Bytes(20, 0x55)), std::logic_error);
    EXPECT_THROW(dec.conceal(pcm), std::logic_error);
    EXPECT_EQ(pcm, Pcm(160, -7));
    // Empty input codes nothing, so nothing is refused.
    EXPECT_TRUE(dec.decode(Bytes()).empty());
}
