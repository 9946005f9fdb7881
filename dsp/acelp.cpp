// The algebraic codebook family's fast portable versions and its init.
#include "acelp.h"

#include <array>
#include <cstring>

#if defined(BRENVO_DSP_CHECK)
#include "check.h"
#endif

namespace brenvo {

using namespace acelp;

// ---- Cor_h ----

namespace {

// Where each rr element lies among the prefix sums S[last][lag] (row L_SUBFR).
constexpr std::array<int16_t, RR_SIZE> prefix_offsets() {
    std::array<int16_t, RR_SIZE> t{};
    for (int k = 0; k < RR_SIZE; k++) t[k] = static_cast<int16_t>(rr_term(k).last * L_SUBFR + rr_term(k).lag);
    return t;
}
constexpr std::array<int16_t, RR_SIZE> kPrefixOffsets = prefix_offsets();

}  // namespace

// Under cor_h_scale's bound no partial sum leaves 32 bits, so every chain is
// the prefix sum S[last][lag] = sum_{m=0}^{last} 2 h[m] h[m+lag], made once
// per lag (820 products) and read by the elements that end there.
void cor_h_scalar(const Word16* H, Word16* rr, Word32& overflow) {
    Word16 h[L_SUBFR];
    if (!cor_h_scale(H, h)) {
        cor_h_reference(H, rr, overflow);
        return;
    }
    int32_t S[L_SUBFR * L_SUBFR];
    for (int lag = 0; lag < L_SUBFR; lag++) {
        int32_t acc = 0;
        for (int m = 0; m + lag < L_SUBFR; m++) {
            acc += 2 * h[m] * h[m + lag];
            S[m * L_SUBFR + lag] = acc;
        }
    }
    for (int k = 0; k < RR_SIZE; k++) {
        const int32_t c = S[kPrefixOffsets[k]];
        rr[k] = static_cast<Word16>(detail::asr(c, 16));
    }
    overflow = 0;
}

// ---- Cor_h_X ----

// Plain sums under products_bound; each |y32| stays below 2^31, and after
// the shift below 2^13, so the low half is the value itself.
void cor_h_x_scalar(const Word16* h, const Word16* X, Word16* D, Word32& overflow) {
    int64_t ex = 0, eh = 0;
    for (int i = 0; i < L_SUBFR; i++) {
        ex += static_cast<int32_t>(X[i]) * X[i];
        eh += static_cast<int32_t>(h[i]) * h[i];
    }
    if (!detail::products_bound(ex, eh)) {
        cor_h_x_reference(h, X, D, overflow);
        return;
    }
    // Four outputs per pass over X, from h with three zeros before it (the
    // terms j < i they add are 0).
    int32_t hp[L_SUBFR + 3] = {0, 0, 0};
    for (int k = 0; k < L_SUBFR; k++) hp[k + 3] = h[k];
    int32_t y32[L_SUBFR];
    uint32_t max = 0;
    for (int i = 0; i < L_SUBFR; i += 4) {
        int32_t s[4] = {0, 0, 0, 0};
        for (int j = i; j < L_SUBFR; j++) {
            const int32_t x = X[j];
            const int32_t* t = hp + 3 + j - i;
            for (int q = 0; q < 4; q++) s[q] += x * t[-q];
        }
        for (int q = 0; q < 4; q++) {
            y32[i + q] = 2 * s[q];
            const uint32_t magnitude = static_cast<uint32_t>(s[q] < 0 ? -2 * s[q] : 2 * s[q]);
            if (magnitude > max) max = magnitude;
        }
    }
    const int shift = cor_h_x_shift(max);
    for (int i = 0; i < L_SUBFR; i++)
        D[i] = static_cast<Word16>(detail::asr(y32[i], shift));
    overflow = 0;
}

// ---- D4i40_17_fast ----

Word16 d4i40_17_fast_scalar(Word16* dn, Word16* rr, const Word16* h, Word16* cod, Word16* y, Word16* sign,
                            Word32& overflow) {
    return codebook::search<codebook::ScalarSteps>(dn, rr, h, cod, y, sign, overflow);
}

// ---- Decod_ACELP ----

// Every field is 0..7 (or one bit) whatever the index, so no add or shl
// saturates: shl and shr leave the flag and add writes 0, so it ends at 0.
// The fields are bits 0..12 of index and bits 0..3 of sign, which the
// arithmetic shifts leave as they are for any value, negative ones too.
void decod_acelp_scalar(Word16 sign, Word16 index, Word16* cod, Word32& overflow) {
    const unsigned code = static_cast<uint16_t>(index), signs = static_cast<uint16_t>(sign);
    std::memset(cod, 0, sizeof(Word16) * L_SUBFR);
    const auto pulse = [cod, signs](unsigned pos, unsigned k) {
        cod[pos] = static_cast<Word16>((signs & (1u << k)) != 0 ? 8191 : -8192);
    };
    pulse(5 * (code & 7), 0);
    pulse(5 * ((code >> 3) & 7) + 1, 1);
    pulse(5 * ((code >> 6) & 7) + 2, 2);
    pulse(5 * ((code >> 10) & 7) + 3 + ((code >> 9) & 1), 3);
    overflow = 0;
}

// ---- The family's versions per level ----

void init_acelp(AcelpKernels& t, KernelLevel level) {
    BRENVO_DSP_ACELP_ENTRIES(BRENVO_DSP_PORTABLE)
    BRENVO_DSP_USE(level, avx2, t.cor_h, cor_h_avx2);
    BRENVO_DSP_USE(level, avx2, t.cor_h_x, cor_h_x_avx2);
    BRENVO_DSP_USE(level, avx2, t.d4i40_17_fast, d4i40_17_fast_avx2);
}

#if defined(BRENVO_DSP_CHECK)
void check_acelp(AcelpKernels& t, const AcelpKernels& reference) {
    using dsp_check::Regions;
    BRENVO_DSP_CHECK_ENTRY(t, reference, cor_h, [](Regions& r, const Word16* H, Word16* rr, Word32&) {
        r.in(H, L_SUBFR);
        r.out(rr, RR_SIZE);
    });
    BRENVO_DSP_CHECK_ENTRY(t, reference, cor_h_x, [](Regions& r, const Word16* h, const Word16* X, Word16* D, Word32&) {
        r.in(h, L_SUBFR);
        r.in(X, L_SUBFR);
        r.out(D, L_SUBFR);
    });
    BRENVO_DSP_CHECK_ENTRY(t, reference, d4i40_17_fast,
                           [](Regions& r, Word16* dn, Word16* rr, const Word16* h, Word16* cod, Word16* y, Word16* sign,
                              Word32&) {
                               r.out(dn, L_SUBFR);
                               r.out(rr, RR_SIZE);
                               r.in(h, L_SUBFR);
                               r.out(cod, L_SUBFR);
                               r.out(y, L_SUBFR);
                               r.out(sign, 1);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, decod_acelp, [](Regions& r, Word16, Word16, Word16* cod, Word32&) {
        r.out(cod, L_SUBFR);
    });
}
#endif

}  // namespace brenvo
