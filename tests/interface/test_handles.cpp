// Handle functions: refused misuse, forwarding to the codec objects, and
// independence of handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "G729ADecoder.h"
#include "G729AEncoder.h"
#include "brenvo.h"
#include "handle_coding.h"
#include "require_speech.h"
#include "signals.h"
#include "speech_corpus.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A failed read is recorded as a non-fatal failure, because gtest's ASSERT macros cannot be used
// in a function that returns a value; x is then returned as the read left it.
std::vector<short> speech(const std::string& name) {
    std::vector<short> x;
    EXPECT_TRUE(brenvo_test::read_speech(name, x)) << brenvo_test::speech_path(name);
    return x;
}

// What every refused call must leave alone: the caller's buffers.
struct Buffers {
    short pcm[BRENVO_FRAME_SAMPLES];
    unsigned char frame[BRENVO_FRAME_BYTES];
    // The fill is a fixed, non-zero pattern, so output written by a call that should have been
    // refused shows up, even if that output is silence or zero bytes.
    Buffers() {
        std::fill(pcm, pcm + BRENVO_FRAME_SAMPLES, static_cast<short>(-7));
        std::fill(frame, frame + BRENVO_FRAME_BYTES, 0xAB);
    }
    // Compares against a newly built Buffers, so the expected pattern is defined only in the
    // constructor. A write that stores the same values again is not noticed.
    bool untouched() const {
        const Buffers fresh;
        return std::equal(pcm, pcm + BRENVO_FRAME_SAMPLES, fresh.pcm) &&
               std::equal(frame, frame + BRENVO_FRAME_BYTES, fresh.frame);
    }
};

// None marks a handle value that no call accepts. No entry of kHandleCalls carries it, so such a
// value is tried with all of them.
enum class Kind { None, Encoder, Decoder };

// The calls that take a handle, with the kind of handle each accepts.
struct HandleCall {
    const char* name;
    Kind accepts;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // picks the buffers it needs from the Buffers argument, which gives calls with different
    // parameters one signature.
    int (*call)(unsigned long, Buffers&);
};

const HandleCall kHandleCalls[] = {
    {"Brenvo_encoder", Kind::Encoder, [](unsigned long h, Buffers& b) { return Brenvo_encoder(h, b.pcm, b.frame); }},
    {"Brenvo_release_encoder", Kind::Encoder, [](unsigned long h, Buffers&) { return Brenvo_release_encoder(h); }},
    {"Brenvo_decoder", Kind::Decoder, [](unsigned long h, Buffers& b) { return Brenvo_decoder(h, b.frame, b.pcm); }},
    {"Brenvo_decoder_lost", Kind::Decoder, [](unsigned long h, Buffers& b) { return Brenvo_decoder_lost(h, b.pcm); }},
    {"Brenvo_release_decoder", Kind::Decoder, [](unsigned long h, Buffers&) { return Brenvo_release_decoder(h); }},
};

}  // namespace

// Misused handles: every call that does not accept the handle's kind returns
// 0 and touches neither buffer nor object; none of them may crash or make a
// sanitizer report (CI runs this under ASan, UBSan and TSan).
TEST(Handles, MisusedHandlesAreRefusedAndTouchNothing) {
    const unsigned long enc = Brenvo_init_encoder();
    const unsigned long dec = Brenvo_init_decoder();
    // Stops the test on a failed init: a zero here would turn the live-handle cases below into
    // repeats of the null case.
    ASSERT_NE(enc, 0ul);
    ASSERT_NE(dec, 0ul);
    // Both are created before either is released, and no init call runs between the releases and
    // the loop, so neither stale value can have been handed out again for a new object.
    unsigned long released_enc = Brenvo_init_encoder();
    unsigned long released_dec = Brenvo_init_decoder();
    ASSERT_EQ(Brenvo_release_encoder(released_enc), 1);
    ASSERT_EQ(Brenvo_release_decoder(released_dec), 1);
    // A properly constructed object of the codec's own class, so the only thing wrong with its
    // address as a handle is that no init call returned it.
    brenvo::G729AEncoder not_from_the_library;

    const struct {
        const char* name;
        unsigned long handle;
        Kind kind;  // the calls of this kind accept it; Kind::None: no call does
    } cases[] = {
        {"null handle", 0, Kind::None},
        {"encoder handle", enc, Kind::Encoder},
        {"decoder handle", dec, Kind::Decoder},
        {"released encoder (double release, use after release)", released_enc, Kind::None},
        {"released decoder (double release, use after release)", released_dec, Kind::None},
        {"misaligned: encoder handle + 1", enc + 1, Kind::None},
        {"misaligned: decoder handle + 2", dec + 2, Kind::None},
        {"aligned, inside a live encoder", enc + 16, Kind::None},
        {"address of an encoder the library did not make", reinterpret_cast<unsigned long>(&not_from_the_library),
         Kind::None},
        {"small integer", 4096, Kind::None},
        {"odd integer", 0x12345, Kind::None},
        {"all bits set", ~0ul, Kind::None},
        {"highest aligned integer", ~0ul & ~15ul, Kind::None},
    };
    for (const auto& c : cases) {
        for (const HandleCall& call : kHandleCalls) {
            // Skips the pairs that would succeed; a matching release would also end a stream that
            // later cases and the final checks still need. What remains is 11 values of kind None
            // with 5 calls each, the encoder handle with the 3 decoder calls and the decoder
            // handle with the 2 encoder calls: 60 refusals.
            if (call.accepts == c.kind) continue;
            // New buffers for each call, so a stray write is reported against the call that made
            // it and not against the ones after it.
            Buffers b;
            EXPECT_EQ(call.call(c.handle, b), 0) << c.name << ", " << call.name;
            EXPECT_TRUE(b.untouched()) << c.name << ", " << call.name;
        }
    }

    // The refused calls left both live streams as they were made.
    const std::vector<short> x = test_signals::voiced(80 * 20);
    // The encoder carries state from frame to frame, so a refused call that had advanced or
    // altered it would make these bytes differ from those of a new handle. Releasing with a result
    // of 1 then shows that both handles are still registered.
    EXPECT_EQ(brenvo_test::encode_with_handle(enc, x), brenvo_test::encode_with_new_handle(x));
    EXPECT_EQ(Brenvo_release_encoder(enc), 1);
    EXPECT_EQ(Brenvo_release_decoder(dec), 1);
}

// Null buffers with live handles: 0, and the other buffer keeps its bytes.
TEST(Handles, NullBuffersAreRefusedAndTouchNothing) {
    const unsigned long enc = Brenvo_init_encoder();
    const unsigned long dec = Brenvo_init_decoder();
    const struct {
        const char* name;
        // Each case receives both live handles and uses the one its function needs, so the buffer
        // is the only invalid argument.
        int (*call)(unsigned long enc, unsigned long dec, Buffers&);
    } cases[] = {
        {"encoder, null samples", [](unsigned long e, unsigned long, Buffers& b) { return Brenvo_encoder(e, nullptr, b.frame); }},
        {"encoder, null frame", [](unsigned long e, unsigned long, Buffers& b) { return Brenvo_encoder(e, b.pcm, nullptr); }},
        {"decoder, null frame", [](unsigned long, unsigned long d, Buffers& b) { return Brenvo_decoder(d, nullptr, b.pcm); }},
        {"decoder, null samples", [](unsigned long, unsigned long d, Buffers& b) { return Brenvo_decoder(d, b.frame, nullptr); }},
        {"lost frame, null samples", [](unsigned long, unsigned long d, Buffers&) { return Brenvo_decoder_lost(d, nullptr); }},
    };
    for (const auto& c : cases) {
        Buffers b;
        EXPECT_EQ(c.call(enc, dec, b), 0) << c.name;
        EXPECT_TRUE(b.untouched()) << c.name;
    }
    // A refusal for a null buffer must not drop the handle: both are still accepted here.
    EXPECT_EQ(Brenvo_release_encoder(enc), 1);
    EXPECT_EQ(Brenvo_release_decoder(dec), 1);
}

TEST(Handles, EncoderHandleCodesLikeTheEncoderObject) {
    BRENVO_REQUIRE_SPEECH();
    const std::vector<short> x = speech("hts1a");
    const unsigned long h = Brenvo_init_encoder();
    ASSERT_NE(h, 0ul);
    const Bytes via_handle = brenvo_test::encode_with_handle(h, x);
    EXPECT_EQ(Brenvo_release_encoder(h), 1);

    brenvo::G729AEncoder enc;
    // Dividing first counts whole frames only. With 80 samples and 10 bytes a frame, 205 samples
    // would give 2 frames and 20 bytes, and the last 45 samples would add nothing.
    Bytes direct(x.size() / BRENVO_FRAME_SAMPLES * BRENVO_FRAME_BYTES);
    unsigned int n = 0;
    enc.Encode(x.data(), direct.data(), static_cast<int>(x.size()), n);
    EXPECT_EQ(n, direct.size());
    EXPECT_EQ(via_handle, direct);
}

// Each handle owns its whole stream state: interleaved calls on two handles
// give each the bytes it gives alone.
TEST(Handles, InterleavedEncoderHandlesAreIndependent) {
    BRENVO_REQUIRE_SPEECH();
    const std::vector<short> x = speech("hts1a");
    const std::vector<short> y = speech("hts2a");
    // Stops at the shorter recording, so both handles have a full frame to code in every round.
    const size_t frames = std::min(x.size(), y.size()) / BRENVO_FRAME_SAMPLES;

    const unsigned long ax = Brenvo_init_encoder();
    const Bytes alone_x = brenvo_test::encode_with_handle(ax, x);
    Brenvo_release_encoder(ax);
    const unsigned long ay = Brenvo_init_encoder();
    const Bytes alone_y = brenvo_test::encode_with_handle(ay, y);
    Brenvo_release_encoder(ay);

    const unsigned long hx = Brenvo_init_encoder();
    const unsigned long hy = Brenvo_init_encoder();
    Bytes got_x, got_y;
    // Both handles write to this one buffer, so each result is appended to its own stream before
    // the next call overwrites it.
    unsigned char frame[BRENVO_FRAME_BYTES];
    for (size_t k = 0; k < frames; k++) {
        Brenvo_encoder(hx, &x[k * BRENVO_FRAME_SAMPLES], frame);
        got_x.insert(got_x.end(), frame, frame + BRENVO_FRAME_BYTES);
        Brenvo_encoder(hy, &y[k * BRENVO_FRAME_SAMPLES], frame);
        got_y.insert(got_y.end(), frame, frame + BRENVO_FRAME_BYTES);
    }
    Brenvo_release_encoder(hx);
    Brenvo_release_encoder(hy);
    // The reference runs cover the whole recordings while the interleaved ones stop at the common
    // length, so only the matching prefix is compared.
    EXPECT_EQ(got_x, Bytes(alone_x.begin(), alone_x.begin() + got_x.size()));
    EXPECT_EQ(got_y, Bytes(alone_y.begin(), alone_y.begin() + got_y.size()));
}

// The decoder handles forward to Decode and DecodeLost; the frame is only read.
TEST(Handles, DecoderHandleDecodesLikeTheDecoderObject) {
    BRENVO_REQUIRE_SPEECH();
    const std::vector<short> x = speech("hts1a");
    const unsigned long he = Brenvo_init_encoder();
    // The first 4000 samples, which make 50 frames.
    const Bytes bits = brenvo_test::encode_with_handle(he, std::vector<short>(x.begin(), x.begin() + 80 * 50));
    Brenvo_release_encoder(he);

    const unsigned long hd = Brenvo_init_decoder();
    ASSERT_NE(hd, 0ul);
    brenvo::G729ADecoder dec;
    // k is a byte offset into the bitstream; k / BRENVO_FRAME_BYTES is the frame number.
    for (size_t k = 0; k < bits.size(); k += BRENVO_FRAME_BYTES) {
        const Bytes frame(bits.begin() + k, bits.begin() + k + BRENVO_FRAME_BYTES);
        // The handle call gets this copy while the object decodes the original, so comparing the
        // two afterwards reveals a write to the input.
        Bytes copy = frame;
        short via_handle[BRENVO_FRAME_SAMPLES], direct[BRENVO_FRAME_SAMPLES];
        // Frames 3, 10, 17 and so on up to 45 are treated as lost, 7 of the 50. Good frames follow
        // each loss, so the comparison also covers the state that concealment leaves behind.
        if (k / BRENVO_FRAME_BYTES % 7 == 3) {
            EXPECT_EQ(Brenvo_decoder_lost(hd, via_handle), 1);
            dec.DecodeLost(direct);
        } else {
            EXPECT_EQ(Brenvo_decoder(hd, copy.data(), via_handle), 1);
            unsigned int n = 0;
            dec.Decode(frame.data(), direct, BRENVO_FRAME_BYTES, n);
            // Decode reports its output in bytes: 80 samples of 2 bytes each.
            EXPECT_EQ(n, 160u);
        }
        EXPECT_EQ(copy, frame);
        // Ends the test at the first differing frame, since decoder state carries over and later
        // frames would probably differ as well.
        ASSERT_EQ(std::vector<short>(via_handle, via_handle + BRENVO_FRAME_SAMPLES),
                  std::vector<short>(direct, direct + BRENVO_FRAME_SAMPLES))
            << "frame " << k / BRENVO_FRAME_BYTES;
    }
    EXPECT_EQ(Brenvo_release_decoder(hd), 1);
}

TEST(Handles, VersionComesFromTheProjectVersion) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%d.%d.%d", BRENVO_VERSION_MAJOR, BRENVO_VERSION_MINOR,
                  BRENVO_VERSION_PATCH);
    // Checks the string returned at run time against both the numeric macros and the string macro,
    // so a change to one that misses the others fails here.
    EXPECT_STREQ(Brenvo_version(), expected);
    EXPECT_STREQ(Brenvo_version(), BRENVO_VERSION_STRING);
}
