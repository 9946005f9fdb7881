// The post-filter's per-sample loops: the pitch post-filter's weighted sum of
// the signal and its delayed copy, and the tilt compensation.
#include <cstdint>

#include "decoder_post.h"
#include "operator_context.h"

namespace brenvo {

namespace {

Word16 clamp16(int32_t v) { return static_cast<Word16>(v > MAX_16 ? MAX_16 : v < MIN_16 ? MIN_16 : v); }

// mult(a, b): floor(a b / 2^15), saturated (only -32768 * -32768 does).
int32_t mult16(int32_t a, int32_t b) { return clamp16(detail::asr(a * b, 15)); }

}  // namespace

void pitch_post_mix_reference(const Word16* signal, int t0, Word16 g0, Word16 gain, int n, Word16* out,
                              Word32& overflow) {
    OperatorContext op(overflow);
    for (int i = 0; i < n; i++) {
        // The delayed product first, as it always was.
        const Word16 delayed = op.mult(gain, signal[i - t0]);
        out[i] = op.add(op.mult(g0, signal[i]), delayed);
    }
    overflow = op.overflow_flag;
}

// Every step ends with add(), which writes the flag: the last one decides it.
void pitch_post_mix_scalar(const Word16* signal, int t0, Word16 g0, Word16 gain, int n, Word16* out,
                           Word32& overflow) {
    int32_t last = 0;
    for (int i = 0; i < n; i++) {
        const int32_t v = mult16(g0, signal[i]) + mult16(gain, signal[i - t0]);
        last = v > MAX_16 || v < MIN_16;
        out[i] = clamp16(v);
    }
    if (n > 0) overflow = last;
}

void tilt_reference(Word16* signal, Word16 g, int n, Word16 mem_pre, Word32& overflow) {
    OperatorContext op(overflow);
    for (int i = n - 1; i > 0; i--) {  // descending: x[i-1] is still the input
        signal[i] = op.sub(signal[i], op.mult(g, signal[i - 1]));
    }
    signal[0] = op.sub(signal[0], op.mult(g, mem_pre));
    overflow = op.overflow_flag;
}

// The step of signal[0] comes last and its sub() writes the flag.
void tilt_scalar(Word16* signal, Word16 g, int n, Word16 mem_pre, Word32& overflow) {
    for (int i = n - 1; i > 0; i--) signal[i] = clamp16(signal[i] - mult16(g, signal[i - 1]));
    const int32_t v = signal[0] - mult16(g, mem_pre);
    overflow = v > MAX_16 || v < MIN_16;
    signal[0] = clamp16(v);
}

}  // namespace brenvo
