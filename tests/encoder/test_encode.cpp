// The encoder object: frame packing, Encode's frame counting, stream reset,
// per-object state, the silence known answer and hostile inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <string>
#include <vector>

#include "G729AEncoder.h"
#include "g729aen_pack.h"
#include "signals.h"
#include "tab_ld8a.h"

using namespace brenvo;

namespace {

using Bytes = std::vector<unsigned char>;

// The buffer is eight bytes longer than the frames need and is filled with 0xEE, so a write past
// the last frame leaves a visible mark for the callers to check.
Bytes pack(const std::vector<std::vector<Word16>>& frames) {
    Bytes out(10 * frames.size() + 8, 0xEE);
    UWord32 acc = 0;
    Word32 count = 0;
    unsigned char* pos = out.data();
    // acc, count and pos run on from frame to frame, so bits still waiting in the accumulator
    // after one frame are written together with the next. They must not be reset inside the loop.
    for (const auto& prm : frames) Pack_prm(prm.data(), acc, count, pos);
    // Whatever is still held in the accumulator reaches the buffer only here. The check below then
    // requires pos to have moved exactly ten bytes per frame.
    Pack_flush(acc, count, pos);
    EXPECT_EQ(pos - out.data(), static_cast<long>(10 * frames.size()));
    return out;
}

// Codes a signal 80 samples per call, as the handle interface does.
Bytes encode_by_frames(G729AEncoder& enc, const std::vector<short>& x) {
    Bytes out;
    unsigned char frame[10];
    // The bound k + 80 <= size drops an incomplete last frame instead of reading past the end. The
    // filter and codebook memories stay in enc, so a second call with the same object continues
    // the stream.
    for (size_t k = 0; k + 80 <= x.size(); k += 80) {
        unsigned int n = 0;
        enc.Encode(&x[k], frame, 80, n);
        out.insert(out.end(), frame, frame + 10);
    }
    return out;
}

// Gives upper-case pairs with one space between them, the same form as the expected literals, so a
// mismatch prints as readable bytes.
std::string hex(const unsigned char* p, size_t n) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        if (i) s += ' ';
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

}  // namespace

TEST(Packing, WorkedExample) {
    // Fields are packed most significant bit first. 165 fills the first byte as A5. 707 is
    // 1011000011 in ten bits: its top eight give B0, and its last two, 11, join the top six bits
    // of 90, 010110, to make D6.
    const std::vector<Word16> prm = {165, 707, 90, 0, 291, 9, 85, 17, 801, 6, 42};
    const Bytes one = pack({prm});
    EXPECT_EQ(hex(one.data(), 10), "A5 B0 D6 81 23 9A B1 19 0B 2A");
    EXPECT_EQ(one[10], 0xEE);

    // Frames follow each other directly, whatever the word alignment.
    const Bytes three = pack({prm, prm, prm});
    for (int k = 0; k < 3; k++) EXPECT_EQ(hex(&three[10 * k], 10), "A5 B0 D6 81 23 9A B1 19 0B 2A");
    EXPECT_EQ(three[30], 0xEE);
}

// Each field alone at its largest value sets exactly its own bits.
TEST(Packing, EachFieldOccupiesItsOwnBits) {
    // Running sum of the widths of the fields already tested, which is the position where the
    // current field must start within its 80-bit frame.
    int first_bit = 0;
    for (int f = 0; f < PRM_SIZE; f++) {
        std::vector<Word16> prm(PRM_SIZE, 0);
        prm[f] = static_cast<Word16>((1 << bitsno[f]) - 1);
        // Two equal frames are packed so that a field spilling over the end of the first, or bits
        // left over in the accumulator, would show up in the second.
        const Bytes out = pack({prm, prm});
        for (int bit = 0; bit < 160; bit++) {
            const int in_frame = bit % 80;
            const bool expected = in_frame >= first_bit && in_frame < first_bit + bitsno[f];
            // Bit 0 is the top bit of byte 0: bit 10, for example, is read from byte 1 after a
            // shift by 5.
            const bool actual = (out[bit / 8] >> (7 - bit % 8)) & 1;
            ASSERT_EQ(actual, expected) << "field " << f << " bit " << bit;
        }
        first_bit += bitsno[f];
    }
    // Together with the per-field checks this shows that the fields fill the 80 bits with no gap
    // and no overlap.
    EXPECT_EQ(first_bit, 80);
}

TEST(Encode, WritesTenBytesPerWholeFrameAndNothingElse) {
    struct Case {
        int count;
        unsigned int bytes;
    };
    // Only whole blocks of 80 samples yield bytes: 159 holds one block and gives 10, while 79,
    // zero and a negative count give none.
    const Case cases[] = {{80, 10}, {160, 20}, {79, 0}, {159, 10}, {240, 30}, {0, 0}, {-80, 0}};
    const std::vector<short> x = test_signals::voiced(320);
    for (const Case& c : cases) {
        G729AEncoder enc;
        Bytes out(48, 0xEE);
        // Starts at a value no case expects, so the test fails if Encode leaves the byte count
        // unset when it codes nothing.
        unsigned int n = 12345;
        enc.Encode(x.data(), out.data(), c.count, n);
        EXPECT_EQ(n, c.bytes) << "count " << c.count;
        // The largest case writes 30 of the 48 bytes, so at least 18 fill bytes are left to reveal
        // an overrun.
        EXPECT_TRUE(std::all_of(out.begin() + c.bytes, out.end(), [](unsigned char b) { return b == 0xEE; }))
            << "count " << c.count;
    }
}

TEST(Encode, OneCallOfManyFramesEqualsOneCallPerFrame) {
    const std::vector<short> x = test_signals::voiced(80 * 7);
    G729AEncoder a, b;
    Bytes whole(70);
    unsigned int n = 0;
    a.Encode(x.data(), whole.data(), 160, n);
    // The first call coded two frames, hence the offsets of 160 samples and 20 bytes. Splitting 2
    // + 5 also checks that state carries over between calls of several frames.
    a.Encode(x.data() + 160, whole.data() + 20, 400, n);
    EXPECT_EQ(whole, encode_by_frames(b, x));
}

TEST(Encode, FrameIsThePackedParameterVector) {
    const std::vector<short> x = test_signals::voiced(80 * 30);
    G729AEncoder enc;
    unsigned char frame[10];
    for (size_t k = 0; k < x.size(); k += 80) {
        unsigned int n = 0;
        enc.Encode(&x[k], frame, 80, n);
        // enc.prm holds the parameters of the frame just coded and is overwritten by the next one,
        // so it has to be packed and compared after each call.
        const Bytes expected = pack({std::vector<Word16>(enc.prm, enc.prm + PRM_SIZE)});
        ASSERT_EQ(hex(frame, 10), hex(expected.data(), 10)) << "frame " << k / 80;
    }
}

// A fresh encoder on digital silence.
TEST(Encode, KnownAnswerOnSilence) {
    G729AEncoder enc;
    const std::vector<short> zeros(80, 0);
    // The input never changes, but the encoder's memories do. Only the ten-bit second field
    // differs between the frames: 330, then 233, then 1002.
    const char* expected[] = {"78 52 80 A0 00 FA C2 00 07 D6", "78 3A 40 A0 00 FA C2 00 07 D6",
                              "78 FA 80 A0 00 FA C2 00 07 D6"};
    for (int k = 0; k < 3; k++) {
        unsigned char frame[10];
        unsigned int n = 0;
        enc.Encode(zeros.data(), frame, 80, n);
        EXPECT_EQ(hex(frame, 10), expected[k]) << "frame " << k;
        if (k == 0) {
            // Ties the bytes to the fields for the first frame. Entry 2 is 2, whose bits 7..2 hold
            // no ones, so the parity in entry 3 has to be 1.
            EXPECT_EQ(std::vector<Word16>(enc.prm, enc.prm + PRM_SIZE),
                      (std::vector<Word16>{120, 330, 2, 1, 0, 15, 86, 2, 0, 15, 86}));
        }
    }
}

// Init resets the stream but keeps lsp_old, old_A and old_rc. Those only
// matter on the fallback paths (and through lsp_old_q in the first frame's
// first subframe, which is silence after a reset), so on ordinary input the
// reset object codes exactly like a new one.
TEST(Encode, InitResetsTheStreamButKeepsTheLastFilter) {
    const std::vector<short> before = test_signals::voiced(80 * 40, 7);
    const std::vector<short> after = test_signals::voiced(80 * 10, 9);

    G729AEncoder used;
    // The coded bytes are discarded; this run only moves the state away from its starting values.
    encode_by_frames(used, before);
    const std::vector<Word16> lsp_old(used.lsp_old, used.lsp_old + M);
    const std::vector<Word16> old_A(used.old_A, used.old_A + MP1);
    const std::vector<Word16> old_rc(used.old_rc, used.old_rc + 2);
    // Without these two checks the test could pass for the wrong reason: if the filter still
    // equalled the defaults, keeping it and resetting it would look the same.
    ASSERT_NE(lsp_old, std::vector<Word16>(g_en_lsp_old, g_en_lsp_old + M));
    ASSERT_NE(old_A, std::vector<Word16>(g_en_old_A, g_en_old_A + MP1));

    used.Init();
    EXPECT_EQ(std::vector<Word16>(used.lsp_old, used.lsp_old + M), lsp_old);
    // The quantised set is reloaded from the kept lsp_old, not from the default table.
    EXPECT_EQ(std::vector<Word16>(used.lsp_old_q, used.lsp_old_q + M), lsp_old);
    EXPECT_EQ(std::vector<Word16>(used.old_A, used.old_A + MP1), old_A);
    EXPECT_EQ(std::vector<Word16>(used.old_rc, used.old_rc + 2), old_rc);
    EXPECT_EQ(std::vector<Word16>(used.past_qua_en, used.past_qua_en + 4), std::vector<Word16>(4, -14336));
    EXPECT_EQ(used.sharp, 3277);
    for (int r = 0; r < MA_NP; r++)
        EXPECT_EQ(std::vector<Word16>(used.freq_prev[r], used.freq_prev[r] + M),
                  std::vector<Word16>(freq_prev_reset, freq_prev_reset + M));
    EXPECT_TRUE(std::all_of(used.old_speech, used.old_speech + L_WINDOW, [](Word16 v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(used.L_exc_err, used.L_exc_err + 4, [](Word32 v) { return v == 16384; }));

    G729AEncoder fresh;
    EXPECT_EQ(encode_by_frames(used, after), encode_by_frames(fresh, after));
}

TEST(Encode, InitOnANewObjectChangesNothing) {
    const std::vector<short> x = test_signals::voiced(80 * 20, 3);
    G729AEncoder a, b;
    // The constructor already leaves the stream in its reset state, so an extra Init before the
    // first frame must not alter any coded byte.
    b.Init();
    EXPECT_EQ(encode_by_frames(a, x), encode_by_frames(b, x));
}

// No state is shared between objects: interleaved streams code as if alone.
TEST(Encode, InterleavedEncodersCodeAsIfAlone) {
    const std::vector<short> x = test_signals::voiced(80 * 50, 11);
    // Must be as long as x, because the interleaved loop below indexes both signals with the same
    // k.
    const std::vector<short> y = test_signals::noise(80 * 50, 5, 8000);
    G729AEncoder alone_x, alone_y;
    const Bytes ref_x = encode_by_frames(alone_x, x);
    const Bytes ref_y = encode_by_frames(alone_y, y);

    G729AEncoder a, b;
    Bytes got_x, got_y;
    unsigned char frame[10];
    // Switching objects after every frame means that any memory held in common would be
    // overwritten by the other stream before its next use.
    for (size_t k = 0; k < x.size(); k += 80) {
        unsigned int n = 0;
        a.Encode(&x[k], frame, 80, n);
        got_x.insert(got_x.end(), frame, frame + 10);
        b.Encode(&y[k], frame, 80, n);
        got_y.insert(got_y.end(), frame, frame + 10);
    }
    EXPECT_EQ(got_x, ref_x);
    EXPECT_EQ(got_y, ref_y);

    // Would fail if coding had altered the defaults from which a new object is set up.
    G729AEncoder late;  // created after others have coded
    EXPECT_EQ(std::vector<Word16>(late.past_qua_en, late.past_qua_en + 4), std::vector<Word16>(4, -14336));
}

// Hostile inputs: the encoder keeps going and every parameter stays in its
// field; the pitch parity bit, counted here bit by bit, always checks.
TEST(Encode, HostileSignalsStayInRange) {
    const size_t n = 80 * 300;  // 3 seconds each
    std::vector<std::pair<std::string, std::vector<short>>> signals;
    signals.push_back({"silence", std::vector<short>(n, 0)});
    signals.push_back({"full-scale noise", test_signals::noise(n, 42)});
    signals.push_back({"dc +max", std::vector<short>(n, 32767)});
    signals.push_back({"dc -max", std::vector<short>(n, -32768)});
    signals.push_back({"dc 1000", std::vector<short>(n, 1000)});
    for (size_t period : {2u, 40u, 57u, 160u}) {
        std::vector<short> sq(n);
        // Flips between the two extremes every half period. Period 2 changes sign at every sample,
        // and 57 halves to 28 by integer division.
        for (size_t i = 0; i < n; i++) sq[i] = (i / (period / 2 ? period / 2 : 1)) % 2 ? -32768 : 32767;
        signals.push_back({"square " + std::to_string(period), sq});
    }
    for (short height : {static_cast<short>(32767), static_cast<short>(-32768)}) {
        std::vector<short> imp(n, 0);
        // 57 does not divide 80, so the impulses fall at a different place in successive frames.
        for (size_t i = 0; i < n; i += 57) imp[i] = height;
        signals.push_back({"impulses " + std::to_string(height), imp});
    }
    std::vector<short> burst = test_signals::noise(n, 9);
    // Silences every second block of 800 samples, giving ten frames of full noise followed by ten
    // of zeros, with abrupt changes of level.
    for (size_t i = 0; i < n; i++) if ((i / 800) % 2) burst[i] = 0;
    signals.push_back({"noise bursts", burst});

    for (const auto& [name, x] : signals) {
        // Each signal gets a new encoder, so a failure can be traced to that signal alone.
        G729AEncoder enc;
        unsigned char frame[10];
        for (size_t k = 0; k < x.size(); k += 80) {
            unsigned int bytes = 0;
            enc.Encode(&x[k], frame, 80, bytes);
            ASSERT_EQ(bytes, 10u);
            // A value outside its width would spill into neighbouring fields when packed, so the
            // range is checked on the parameters themselves, not on the bytes.
            for (int i = 0; i < PRM_SIZE; i++) {
                ASSERT_GE(enc.prm[i], 0) << name << " frame " << k / 80 << " entry " << i;
                ASSERT_LT(enc.prm[i], 1 << bitsno[i]) << name << " frame " << k / 80 << " entry " << i;
            }
            // Parity: bits 7..2 of the first delay index and the parity bit hold an odd number of ones.
            ASSERT_EQ(std::bitset<8>(enc.prm[2] >> 2).count() % 2 + enc.prm[3], 1u) << name << " frame " << k / 80;
            // Tighter than the field width. The second-subframe index is 3*(T0 - T0_min) + 2 +
            // frac over ten delays, so it runs from 3*0 + 2 - 1 = 1 to 3*9 + 2 + 1 = 30.
            ASSERT_GE(enc.prm[7], 1) << name;
            ASSERT_LE(enc.prm[7], 30) << name;
        }
    }
}
