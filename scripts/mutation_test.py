#!/usr/bin/env python3
"""Plants one plausible fault at a time in a scratch copy of the source tree,
rebuilds, runs the whole test suite and reports whether the suite caught it.

    scripts/mutation_test.py                 every fault
    scripts/mutation_test.py --only taming   faults whose name contains a word
    scripts/mutation_test.py --list          the faults, without running

Each fault replaces an exact code snippet (never a line number), which must
occur exactly once in its file. The working tree (tracked files and new ones
git does not ignore) is copied to a scratch directory once; one build directory is reused, so every fault costs an
incremental rebuild and a run of the suite (which stops at its first
failure). Not a CI step: a full run takes about half an hour with -j2.

Results: CAUGHT (some test failed or timed out), MISSED (the suite passed),
BUILD FAILED (the fault does not compile: the list is wrong) and NOT APPLIED
(the snippet is no longer in the file, or not once). Exit status 0 only if
every fault was applied and caught.

Upkeep: faults are written against the code as it stands. A rewrite of a
routine (the speed work rewrites every hot loop) makes its snippets stop
matching; they then report NOT APPLIED, loudly, and must be rewritten for the
new code, keeping the fault they describe.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))

# (name, file, snippet, replacement). Names say what the fault does.
FAULTS = [
    # ---- Faults the earlier test suite missed or caught only by chance ----
    ("taming: tamed pitch gain no longer clipped at 0.95", "encoder/g729aen_cod_ld8a.cpp",
     "                gain_pit = GPCLIP;", "                (void)GPCLIP;"),
    ("taming: gain quantizer always told not tamed", "encoder/g729aen_cod_ld8a.cpp",
     "&gain_pit, &gain_code,\n                          taming);",
     "&gain_pit, &gain_code,\n                          0);"),
    ("Lsp_stability: exchange pass skips the last pair", "common/lspgetq.cpp",
     "    for (Word16 j = 0; j < M - 1; j++) {\n"
     "        const Word32 L_diff = op.L_sub(op.L_deposit_l(buf[j + 1]), op.L_deposit_l(buf[j]));\n"
     "        if (L_diff < 0) {",
     "    for (Word16 j = 0; j < M - 2; j++) {\n"
     "        const Word32 L_diff = op.L_sub(op.L_deposit_l(buf[j + 1]), op.L_deposit_l(buf[j]));\n"
     "        if (L_diff < 0) {"),
    ("Lsp_stability: spacing pass skips the last pair", "common/lspgetq.cpp",
     "    for (Word16 j = 0; j < M - 1; j++) {\n"
     "        const Word32 L_diff = op.L_sub(op.L_deposit_l(buf[j + 1]), op.L_deposit_l(buf[j]));\n"
     "        if (op.L_sub(L_diff, GAP3) < 0) {",
     "    for (Word16 j = 0; j < M - 2; j++) {\n"
     "        const Word32 L_diff = op.L_sub(op.L_deposit_l(buf[j + 1]), op.L_deposit_l(buf[j]));\n"
     "        if (op.L_sub(L_diff, GAP3) < 0) {"),
    ("Az_lsp: fallback to the quantized previous LSPs", "encoder/g729aen_cod_ld8a.cpp",
     "Az_lsp(Ap_t, lsp_new, lsp_old);", "Az_lsp(Ap_t, lsp_new, lsp_old_q);"),
    ("decoder: overflow flag not cleared before the synthesis", "decoder/g729ade_dec_ld8a.cpp",
     "        overflow_flag = 0;\n        Syn_filt(Az, &exc[i_subfr], &synth_out[i_subfr], L_SUBFR, mem_syn, 0);",
     "        Syn_filt(Az, &exc[i_subfr], &synth_out[i_subfr], L_SUBFR, mem_syn, 0);"),
    ("tool: time line off by a factor of 10", "tool/frame_tool.cpp",
     "ticks / static_cast<double>(CLOCKS_PER_SEC)", "ticks / (static_cast<double>(CLOCKS_PER_SEC) / 10)"),
    ("interface: release leaks the object", "interface/handle_registry.h",
     "        delete reinterpret_cast<Object*>(handle);", "        (void)handle;"),
    ("decoder: lost frames decode their LSPs from the zero indices", "decoder/g729ade_dec_ld8a.cpp",
     "D_lsp(&prm[1], lsp_new, add(bfi, bad_lsf));", "D_lsp(&prm[1], lsp_new, bad_lsf);"),
    ("post-filter: tilt factor 0.7 in place of 0.8", "decoder/g729ade_postfilt.cpp",
     "constexpr Word16 MU = 26214;", "constexpr Word16 MU = 22938;"),
    ("open-loop pitch: third range searched up to 140", "dsp/pitch.cpp",
     "const int t = search(80, 30, -1, 32, &max);", "const int t = search(80, 30, -1, 31, &max);"),
    ("closed-loop pitch: first-subframe window one delay short", "encoder/g729aen_cod_ld8a.cpp",
     "    T0_max = add(T0_min, 6);", "    T0_max = add(T0_min, 5);"),
    ("Lsp_expand_1_2: last pair never moved apart", "common/lspgetq.cpp",
     "expand(op, buf, gap, 1, M - 1); }", "expand(op, buf, gap, 1, M - 2); }"),
    ("tables: gbk2 rows 9 and 10 swapped (first, last and sum unchanged)", "tables/tab_ld8a_codebooks.cpp",
     "  {14194, 1630},\n  {15132, 4914},", "  {15132, 4914},\n  {14194, 1630},"),

    # ---- Encoder ----
    ("Autocorr: overflow retry divides by 2 only", "dsp/x86/lpc_avx2.cpp",
     "_mm256_srai_epi16(_mm256_load_si256(p), 2)", "_mm256_srai_epi16(_mm256_load_si256(p), 1)"),
    ("Autocorr fast path: the energy at the bound taken as saturating", "dsp/x86/lpc_avx2.cpp",
     "while (energy < 0 || 1 + 2 * energy > MAX_32) {", "while (energy < 0 || 1 + 2 * energy >= MAX_32) {"),
    ("Autocorr fast path: mult_r's saturation of -32768 * -32768 dropped", "dsp/x86/lpc_avx2.cpp",
     "_mm256_xor_si256(_mm256_mulhrs_epi16(xv, wv), both_min)", "_mm256_mulhrs_epi16(xv, wv)"),
    ("Levinson: no reflection coefficient counts as unstable", "dsp/lpc.h",
     "constexpr Word16 RC_LIMIT = 32750;", "constexpr Word16 RC_LIMIT = 32767;"),
    ("Levinson fast path: a coefficient's update wraps instead of saturating", "dsp/lpc.h",
     "an.set(j, split(detail::clamp32(int64_t{product(k, a.at(i - j))} + joined(a.at(j).hi, a.at(j).lo))));",
     "an.set(j, split(static_cast<Word32>(int64_t{product(k, a.at(i - j))} + joined(a.at(j).hi, a.at(j).lo))));"),
    ("Levinson avx2: a lane's update wraps instead of saturating", "dsp/x86/lpc_avx2.cpp",
     "_mm256_castsi256_ps(bound), _mm256_castsi256_ps(wrapped)));",
     "_mm256_castsi256_ps(x), _mm256_castsi256_ps(wrapped)));"),
    ("Levinson avx2: the saturating sum never taken", "dsp/x86/lpc_avx2.cpp",
     "if (magnitudes > MAX_32) return ScalarSteps::sum(r, a, i);",
     "if (false) return ScalarSteps::sum(r, a, i);"),
    ("Levinson avx2: the ninth term of the last step dropped", "dsp/x86/lpc_avx2.cpp",
     "const Word32 ninth = i > 9 ?", "const Word32 ninth = i > 10 ?"),
    ("Levinson fast path: the flag of the Q12 conversion dropped", "dsp/lpc.h",
     "    overflow = flag;\n    return true;", "    overflow = 0;\n    return true;"),
    ("LSP prediction error fast path: the chain wraps instead of saturating", "dsp/lsp.cpp",
     "t = detail::saturate32(int64_t{t} - detail::doubled_product(freq_prev[k][j], predictor[k][j], flag), flag);",
     "t = detail::wrap32(int64_t{t} - detail::doubled_product(freq_prev[k][j], predictor[k][j], flag));"),
    ("LSP to LSF fast path: the offset wraps instead of saturating", "dsp/lsp.cpp",
     "const Word16 offset = detail::saturate16(lsp[i] - table2[ind], hidden);",
     "const Word16 offset = static_cast<Word16>(lsp[i] - table2[ind]);"),
    ("LSP roots fast path: the checked grid's values kept though a point failed", "dsp/x86/lpc_avx2.cpp",
     "    return _mm256_movemask_epi8(failed) == 0;", "    return true;"),
    ("LSP roots avx2: a bisection's third value read from the second point's lane", "dsp/x86/lpc_avx2.cpp",
     "values[2] = static_cast<Word16>(_mm_extract_epi16(y, 2));", "values[2] = static_cast<Word16>(_mm_extract_epi16(y, 1));"),
    ("LSP roots fast path: the bisection midpoint rounded from the sum", "dsp/lpc.cpp",
     "return static_cast<Word16>(detail::asr(a, 1) + detail::asr(b, 1));", "return static_cast<Word16>(detail::asr(a + b, 1));"),
    ("Lag window fast path: -32768 * -32768 high halves taken as plain", "dsp/lpc.cpp",
     "plain = plain && r_l[i] >= 0 && r_h[i] != MIN_16 && w_l[i - 1] >= 0 && w_h[i - 1] != MIN_16;",
     "plain = plain && r_l[i] >= 0 && w_l[i - 1] >= 0;"),
    ("Az_lsp: the Q10 retry rebuilds in Q11", "encoder/g729aen_lpc.cpp",
     "        build(1024, 8192);", "        build(2048, 16384);"),
    ("open-loop pitch: shorter delays favoured by a tenth, not a fifth", "encoder/g729aen_pitch_a.cpp",
     "max1 = op.add(max1, op.mult(max2, 6554));  // 0.2 in Q15",
     "max1 = op.add(max1, op.mult(max2, 3277));  // 0.2 in Q15"),
    ("open-loop pitch fast search: of equal odd and even maxima the odd delay wins", "dsp/pitch.cpp",
     "(odd_corr[io] == even_corr[ie] && io < ie)", "(odd_corr[io] == even_corr[ie] && io <= ie)"),
    ("open-loop pitch avx2: a tail value equal to the maximum wins", "dsp/x86/pitch_avx2.cpp",
     "        if (v[i] > max) {", "        if (v[i] >= max) {"),
    ("open-loop pitch avx2: 8 delays a pass read one pair too far", "dsp/x86/pitch_avx2.cpp",
     "const uint32_t* p = pair + (-first - 7 - k0);", "const uint32_t* p = pair + (-first - 6 - k0);"),
    ("LSP first stage: the flag taken as 0 at a last row of exactly 32767^2", "dsp/lsp.h",
     "return last_sum < uint32_t{MAX_16} * MAX_16 ? 0", "return last_sum <= uint32_t{MAX_16} * MAX_16 ? 0"),
    ("LSP second stage: the flag taken as 0 whatever the last row's sum", "dsp/lsp.h",
     "return last_sum < kLspDistanceCap ? 0", "return last_sum <= MAX_32 ? 0"),
    ("G_pitch: gains above 1.0 raised to 1.2", "encoder/g729aen_pitch_a.cpp",
     "    if (sub(gain, 19661) > 0) {", "    if (sub(gain, 16384) > 0) {"),
    ("G_pitch: overflowed energy rescaled by 2 bits, not 4", "encoder/g729aen_pitch_a.cpp",
     "        exp_yy = sub(exp_yy, 4);", "        exp_yy = sub(exp_yy, 2);"),
    ("taming: threshold doubled", "encoder/g729aen_taming.cpp",
     "constexpr Word32 L_THRESH_ERR = 983040000;", "constexpr Word32 L_THRESH_ERR = 1966080000;"),
    ("taming: delays below a subframe grow the error once, not twice", "encoder/g729aen_taming.cpp",
     "        L_temp = grown(L_temp);\n", ""),
    ("gain quantizer: tamed pitch estimate capped at 1.0, not 0.94", "encoder/g729aen_qua_gain.cpp",
     "constexpr Word16 TAMED_BEST_PITCH = 481;", "constexpr Word16 TAMED_BEST_PITCH = 512;"),

    # ---- Shared toolkit ----
    ("Gain_update_erasure: memory lowered by 2 dB, not 4", "common/gainpred.cpp",
     "av_pred_en = sub(av_pred_en, 4096);", "av_pred_en = sub(av_pred_en, 2048);"),
    ("Lsp_stability: minimum spacing 320, not 321", "common/g729a_types.h",
     "constexpr Word16 GAP3 = 321;", "constexpr Word16 GAP3 = 320;"),
    ("Limit_sharp: gains above the limit drop to the floor", "common/excitation.cpp",
     "if (sub(sharp, SHARP_MAX) > 0) sharp = SHARP_MAX;", "if (sub(sharp, SHARP_MAX) > 0) sharp = SHARP_MIN;"),
    ("parity: one bit of the index left out", "common/p_parity.cpp",
     "    for (int i = 0; i <= 5; i++) {", "    for (int i = 0; i <= 4; i++) {"),

    # ---- Decoder ----
    ("concealment: delay no longer held at 143", "decoder/g729ade_dec_ld8a.cpp",
     "            if (sub(old_T0, PIT_MAX) > 0) {", "            if (sub(old_T0, PIT_MAX + 1) > 0) {"),
    ("synthesis: overflow retry scales the history by 1/2", "decoder/g729ade_dec_ld8a.cpp",
     "for (i = 0; i < L_OLD_EXC; i++) old_exc[i] = shr(old_exc[i], 2);",
     "for (i = 0; i < L_OLD_EXC; i++) old_exc[i] = shr(old_exc[i], 1);"),
    ("concealment: signs drawn before positions", "decoder/g729ade_dec_ld8a.cpp",
     "            *p_pos = static_cast<Word16>(Random() & 0x1fff);\n"
     "            *p_sign = static_cast<Word16>(Random() & 0x000f);",
     "            *p_sign = static_cast<Word16>(Random() & 0x000f);\n"
     "            *p_pos = static_cast<Word16>(Random() & 0x1fff);"),
    ("concealment: pitch gain attenuated by 0.95, not 0.9", "decoder/g729ade_dec_gain.cpp",
     "*gain_pit = mult(*gain_pit, 29491);", "*gain_pit = mult(*gain_pit, 31130);"),
    ("Decode: parity errors ignored", "decoder/G729ADecoder.cpp",
     "parm[4] = Check_Parity_Pitch(parm[3], parm[4]);", "parm[4] = 0;"),
    ("Dec_lag3: second-subframe window not held below 143", "decoder/g729ade_dec_lag3.cpp",
     "        if (sub(add(T0_min, 9), pit_max) > 0) {", "        if (sub(add(T0_min, 9), pit_max) > 1) {"),
    ("post-filter: delay window held at 138..144", "decoder/g729ade_postfilt.cpp",
     "            t0_min = sub(PIT_MAX, 6);", "            t0_min = sub(PIT_MAX, 5);"),
    ("agc: silent output keeps the gain memory", "dsp/postfilter.h",
     "        BRENVO_RARE_PATH(AgcSilentOutput);\n        return 0;",
     "        BRENVO_RARE_PATH(AgcSilentOutput);\n        return past_gain;"),

    # ---- Tools and handles ----
    ("tool: a failed run leaves its output behind", "tool/frame_tool.cpp",
     "    if (failed) {\n        output.discard();\n        return 1;\n    }",
     "    if (failed) {\n        output.commit();\n        return 1;\n    }"),
    ("decoder tool: a trailing partial frame is accepted", "tool/Brenvo_decoder.cpp",
     "                                         true, decode,", "                                         false, decode,"),
    ("interface: the encoder call forgets the null samples pointer", "interface/Brenvo.cpp",
     "    if (samples == nullptr || frame == nullptr) return 0;\n    G729AEncoder* const encoder",
     "    if (frame == nullptr) return 0;\n    G729AEncoder* const encoder"),

    # ---- DSP fast versions: filters ----
    ("Syn_filt fast: a step past the cap kept, not made again", "dsp/x86/filters_sse2.cpp",
     "            if (exceeded) break;", "            (void)exceeded;"),
    ("Syn_filt fast: the memory left out of the bound", "dsp/filters.h",
     "    if (mem_max > cap) return {false, 0, 0, 0};", "    (void)mem_max;"),
    ("Residu fast: the bound always holds (fallback never taken)", "dsp/filters.h",
     "    return taps * x_max <= detail::kUndoubledLimit;", "    return taps * x_max >= 0;"),
    ("Pred_lt_3 fast: steps run past the bound", "dsp/x86/filters_sse2.cpp",
     "j + 8 <= L_subfr && s.largest <= s.cap;", "j + 8 <= L_subfr;"),
    ("Syn_filt avx2: a step past the cap kept, not made again", "dsp/x86/filters_avx2.cpp",
     "            if (!_mm256_testz_si256(beyond, beyond)) return false;", "            (void)beyond;"),
    ("Syn_filt avx2: the memory left out of the bound", "dsp/x86/filters_avx2.cpp",
     "    if (largest_magnitude_avx2(mem, M) <= cap) {", "    if (cap >= 0) {"),
    ("Pred_lt_3 avx2: steps run past the bound", "dsp/x86/filters_avx2.cpp",
     "    if (largest_magnitude_avx2(exc - D - 9, last + D + 10) > taps.cap)", "    if (last > 0)"),
    ("Pred_lt_3 avx2: sixteen-output steps from D >= 18 (they read their own outputs)", "dsp/x86/filters_avx2.cpp",
     "    if (D >= 26) {", "    if (D >= 18) {"),
    ("Pred_lt_3 avx2: the last output's rounding never sets the flag", "dsp/x86/filters_avx2.cpp",
     "    return sum >= 0x3fffc000 ? 1 : 0;", "    return 0;"),
    ("Residu avx2: the bound always holds (fallback never taken)", "dsp/x86/filters_avx2.cpp",
     "    if (taps_sum * largest_magnitude_avx2(x - M, lg + M) > detail::kUndoubledLimit)", "    if (taps_sum < 0)"),
    ("Weight_Az fast: gamma -32768 taken as safe", "dsp/filters.cpp",
     "    if (gamma == MIN_16) {", "    if (gamma == MIN_16 && gamma > 0) {"),
    ("high-pass fast: a sum past the window kept (fallback never taken)", "dsp/filters.cpp",
     "    const auto within = [span](int64_t t) { return static_cast<uint64_t>(t) <= span; };",
     "    const auto within = [span](int64_t t) { return static_cast<uint64_t>(t) <= span || span != 0; };"),
    ("high-pass fast: the output's rounding window one too high", "dsp/filters.h",
     "shifts_high = (MAX_32 - 32768) >> k;", "shifts_high = (MAX_32 - 32767) >> k;"),
    ("high-pass avx2: outputs 8-15 of a step taken from the wrong lanes", "dsp/x86/filters_avx2.cpp",
     "_mm256_permute2x128_si256(lo, hi, 0x31)", "_mm256_permute2x128_si256(lo, hi, 0x21)"),
    ("Weight_Az avx2: a gamma with no table of powers taken (fallback never taken)", "dsp/x86/filters_avx2.cpp",
     "    if (powers == nullptr || m != M) {", "    if (m != M) {"),
    ("high-pass fast: the output filter run with the input filter's poles", "dsp/filters.cpp",
     "high_pass_block_shifts<2, 4, OutputPoles>", "high_pass_block_shifts<2, 4, InputPoles>"),
    ("Syn_filt avx2: the last step's inputs taken one sample early", "dsp/x86/filters_avx2.cpp",
     "b < 2 * count ? b + 2 * (8 - count) : -1", "b < 2 * count ? b + 2 * (7 - count) : -1"),
    ("Weight_Az powers table: the rounding of each power dropped", "dsp/filters.h",
     "        fac = (2 * fac * gamma + 32768) >> 16;", "        fac = (2 * fac * gamma) >> 16;"),
    ("Syn_filt avx2: output k fed to the lanes from k + 2 on (index off by one)", "dsp/x86/filters_avx2.cpp",
     "constexpr int32_t feed_index(int k, int m) { return m > k ? k : m; }",
     "constexpr int32_t feed_index(int k, int m) { return m > k + 1 ? k : m; }"),
    ("Syn_filt avx2: a last step's odd output not stored", "dsp/x86/filters_avx2.cpp",
     "                if (count & 1) *out", "                if (count == 1) *out"),
    ("Residu scalar: the oldest sample read one later", "dsp/filters.cpp",
     "a9 * p[1] + a10 * p[0];", "a9 * p[1] + a10 * p[1];"),
    ("Pred_lt_3 scalar: outputs no longer join the largest magnitude (fallback never taken)", "dsp/filters.cpp",
     "        largest = largest > magnitude(exc[j]) ? largest : magnitude(exc[j]);", "        (void)largest;"),
    ("high-pass fast: a run that stops inside a step skips the sample it stopped on", "dsp/filters.cpp",
     "                    i += k;\n", "                    i += k + 1;\n"),
    ("Residu avx2: the pair (a[10], a[9]) taken from the wrong dword", "dsp/x86/filters_avx2.cpp",
     "_mm_shuffle_epi32(high, _MM_SHUFFLE(3, 3, 3, 3))", "_mm_shuffle_epi32(high, _MM_SHUFFLE(2, 2, 2, 2))"),
    ("high-pass: a whole block's input copied one sample short", "dsp/filters.cpp",
     "std::memcpy(in + 2, signal, sizeof(Word16) * kHighPassBlock);",
     "std::memcpy(in + 2, signal, sizeof(Word16) * (kHighPassBlock - 1));"),

    # ---- DSP fast versions: excitation ----
    ("Build_excitation fast: the bound one too high", "dsp/excitation.cpp",
     "    if (bound >= kExcitationBound) {", "    if (bound > kExcitationBound) {"),
    ("filter_memory avx2: the last sum taken unsaturated for the flag", "dsp/x86/excitation_avx2.cpp",
     "    const int32_t last = xn[L_SUBFR - 1] - detail::clamp16(sum);",
     "    const int32_t last = xn[L_SUBFR - 1] - sum;"),
    ("Build_excitation avx2: a -32768 gain taken as safe", "dsp/x86/excitation_avx2.cpp",
     "    if (gain_pit == MIN_16 || gain_code == MIN_16) {", "    if (gain_pit == MIN_16 && gain_code == MIN_16) {"),

    # ---- DSP fast versions: LP analysis ----
    ("LSP roots avx2: the odd lanes' products dropped", "dsp/x86/lpc_avx2.cpp",
     "        return _mm256_blend_epi32(even, odd, 0xaa);", "        return _mm256_blend_epi32(even, odd, 0x00);"),
    ("LSP roots avx2: the final shift wraps instead of saturating", "dsp/x86/lpc_avx2.cpp",
     "    const __m256i v = _mm256_sra_epi32(s, t.shift_down);",
     "    const __m256i v = _mm256_srai_epi32(_mm256_slli_epi32(_mm256_sra_epi32(s, t.shift_down), 16), 16);"),
    ("LSP roots fast path: the grid walk skips a zero product", "dsp/lpc.cpp",
     "static_cast<int32_t>(v[j]) * v[j + 1] > 0) j++;", "static_cast<int32_t>(v[j]) * v[j + 1] >= 0) j++;"),
    ("Chebyshev fast path: x b / 2^16 truncated instead of floored", "dsp/lpc.cpp",
     "        return 2 * static_cast<int32_t>(detail::asr64(p, 16));",
     "        return 2 * static_cast<int32_t>(p / 65536);"),

    # ---- DSP fast versions: LSP ----
    ("Get_lsp_pol fast: coefficients out of range kept (fallback never taken)", "dsp/lsp.cpp",
     "    if (spread >> 30 != 0) {", "    if (spread >> 30 != 0 && spread == 0) {"),
    ("Get_lsp_pol fast: coefficients up to 2^32 taken as safe", "dsp/lsp.cpp",
     "    if (spread >> 30 != 0) {", "    if (spread >> 32 != 0) {"),
    ("LSP weights fast path: extract_h(L_shl()) never saturates", "dsp/lsp.cpp",
     "        return static_cast<Word16>(s > MAX_32 ? MAX_16 : s >> 16);", "        return static_cast<Word16>(s >> 16);"),
    ("LSP weights fast path: the add of 1.0 wraps", "dsp/lsp.cpp",
     "            w = t + 2048 > MAX_16 ? MAX_16 : t + 2048;", "            w = t + 2048;"),
    ("LSP distance fast path: sub's flag kept after mult wrote its own", "dsp/lsp.cpp",
     "        flag = m != tmp ? 1 : 0;", "        flag = (t != buf[j] - rbuf[j] || m != tmp) ? 1 : 0;"),
    ("LSP distance fast path: the L_mac chain wraps instead of saturating", "dsp/lsp.cpp",
     "        total = detail::saturate32(total + detail::doubled_product(tmp2, tmp, flag), flag);",
     "        total = detail::wrap32(total + detail::doubled_product(tmp2, tmp, flag));"),
    ("Lsp_prev_compose fast: predictors whose magnitudes sum to 32768 taken as safe", "dsp/lsp.cpp",
     "        if (total > MAX_16) return false;", "        if (total > MAX_16 + 1) return false;"),
    ("Lsp_prev_compose fast: unbounded predictors kept (fallback never taken)", "dsp/lsp.cpp",
     "    if (!lsp_compose_bounded(predictor, sum))", "    if (!lsp_compose_bounded(predictor, sum) && sum == nullptr)"),
    ("Lsp_Az fast: coefficients out of range kept (fallback never taken)", "dsp/lsp.cpp",
     "    if (spread >= (1u << 30)) return", "    if (spread >= (1u << 30) && spread == 0) return"),
    ("Lsp_Az fast: coefficients past 2^29 taken as safe", "dsp/lsp.cpp",
     "    if (spread >= (1u << 30)) return", "    if (spread >= (1u << 31)) return"),
    ("Int_qlpc avx2: coefficients up to 2^30 taken as safe", "dsp/x86/lsp_avx2.cpp",
     "_mm_set1_epi32(static_cast<int32_t>(0xc0000000u))", "_mm_set1_epi32(static_cast<int32_t>(0x80000000u))"),
    ("Int_qlpc avx2: coefficients out of range kept (fallback never taken)", "dsp/x86/lsp_avx2.cpp",
     "    if (!_mm_testz_si128(spread,", "    if (false && !_mm_testz_si128(spread,"),
    ("LSP decoding fast: Lsf_lsp2's add wraps instead of saturating", "dsp/lsp.cpp",
     "lsp[i] = detail::clamp16(v);",
     "lsp[i] = static_cast<Word16>(v);"),
    ("LSP decoding fast: the expansions skip the last pair", "dsp/lsp.cpp",
     "        for (int j = 1; j < M; j++) {\n            const int32_t t",
     "        for (int j = 1; j < M - 1; j++) {\n            const int32_t t"),
    ("LSP decoding fast: neighbours one apart out of order not exchanged", "dsp/lsp.cpp",
     "if (q[j + 1] < q[j]) {", "if (q[j + 1] < q[j] - 1) {"),
    ("LSP decoding avx2: neighbours 320 apart taken as spaced (limits skipped)", "dsp/x86/lsp_avx2.cpp",
     "_mm_set1_epi16(GAP3), gaps", "_mm_set1_epi16(GAP3 - 1), gaps"),
    ("LSP decoding avx2: a first LSF below the low limit not seen (limits skipped)", "dsp/x86/lsp_avx2.cpp",
     "        lsf[0] < L_LIMIT || lsf[9] > M_LIMIT)", "        lsf[9] > M_LIMIT)"),
    ("LSP decoding fast: sums one step inside the expansion's edge taken as spaced", "dsp/lsp.cpp",
     "if (widest + GAP1 > 1) lsp_decode_expand(buf);", "if (widest + GAP1 > 2) lsp_decode_expand(buf);"),
    ("LSP decoding avx2: sums one step inside the expansion's edge taken as spaced", "dsp/x86/lsp_avx2.cpp",
     "const __m128i edge = _mm_set1_epi16(1 - GAP1);", "const __m128i edge = _mm_set1_epi16(2 - GAP1);"),
    ("LSP decoding avx2: the last pair of sums never looked at", "dsp/x86/lsp_avx2.cpp",
     "_mm_cmpgt_epi16(last_step, edge)) & 3);", "_mm_cmpgt_epi16(last_step, edge)) & 0);"),

    # ---- DSP fast versions: algebraic codebook ----
    ("Cor_h scalar: one element's chain stops a term short", "dsp/acelp.cpp",
     "rr_term(k).last * L_SUBFR + rr_term(k).lag);", "(rr_term(k).last - (k == 300)) * L_SUBFR + rr_term(k).lag);"),
    ("codebook avx2: row 0 left out of the positive-energy check", "dsp/x86/acelp_avx2.cpp",
     "        __m256i smallest = best_alp;", "        __m256i smallest = _mm256_set1_epi32(MAX_32);"),
    ("codebook avx2: the in-order fallback never taken", "dsp/x86/acelp_avx2.cpp",
     "        if (!_mm256_testz_si256(not_positive, not_positive)) return best_in_order(k);",
     "        if (!_mm256_testz_si256(not_positive, not_positive) && k.rows < 0) return best_in_order(k);"),
    ("codebook avx2: equal ratios won by the later candidate", "dsp/x86/acelp_avx2.cpp",
     "_mm256_cmpgt_epi32(order, o_order)));", "_mm256_cmpgt_epi32(o_order, order)));"),
    ("Decod_ACELP fast: the last pulse's track bit dropped", "dsp/acelp.cpp",
     "5 * ((code >> 10) & 7) + 3 + ((code >> 9) & 1), 3);", "5 * ((code >> 10) & 7) + 3, 3);"),
    ("Decod_ACELP fast: every pulse's sign read from bit 0", "dsp/acelp.cpp",
     "(signs & (1u << k)) != 0", "(signs & 1u) != 0"),

    # ---- DSP fast versions: gains ----
    ("gain correlations avx2: chains past the bound kept (fallback never taken)", "dsp/x86/gain_avx2.cpp",
     "    if (!gain_correlations_bound(e[0], e + 1, acc, N)) {", "    if (N < 0) {"),
    ("gain correlations: a start of 2 taken as safe", "dsp/gain.h",
     "if (acc[k] < -1 || acc[k] > 1 ||", "if (acc[k] < -2 || acc[k] > 2 ||"),
    ("Gain_predict fast: the L_mac chain on the memory not saturated", "dsp/gain.cpp",
     "        L_tmp = detail::clamp32(L_tmp + detail::doubled_product(pred[i], past_qua_en[i], unread));",
     "        L_tmp = L_tmp + detail::doubled_product(pred[i], past_qua_en[i], unread);"),
    ("Gain_predict fast: the energy one below the chain's", "dsp/gain.h",
     "return detail::clamp32(2 * sum_of_squares);", "return detail::clamp32(2 * sum_of_squares - 2);"),
    ("Dec_gain fast: the flag left as it came instead of Gain_update's 0", "dsp/gain.h",
     "    past_qua_en[0] = e.qua_en;\n    overflow = 0;", "    past_qua_en[0] = e.qua_en;"),

    # ---- DSP fast versions: post-filter ----
    ("agc fast: g0 up to 3278 taken as safe", "dsp/postfilter.cpp", "g0 > 3277) return agc_scale_reference(",
     "g0 > 3278) return agc_scale_reference("),
    ("agc fast: the flag kept from an earlier sample", "dsp/postfilter.cpp",
     "        saturated = p > (1 << 27) - 1", "        saturated = saturated || p > (1 << 27) - 1"),
    ("tilt correlations avx2: an energy of 2^30 taken as safe", "dsp/x86/postfilter_avx2.cpp",
     "widened_squares(v1)));\n    if (energy > (int64_t{1} << 30) - 1) {",
     "widened_squares(v1)));\n    if (energy > (int64_t{1} << 30)) {"),
    ("tilt correlations avx2: energies past the bound kept (fallback never taken)", "dsp/x86/postfilter_avx2.cpp",
     "widened_squares(v1)));\n    if (energy > (int64_t{1} << 30) - 1) {",
     "widened_squares(v1)));\n    if (energy > (int64_t{1} << 30) - 1 && n < 0) {"),
    ("pitch post-filter fast: a window energy of 2^30 taken as safe", "dsp/postfilter.cpp",
     "constexpr int64_t kMaxEnergy = (int64_t{1} << 30) - 1;", "constexpr int64_t kMaxEnergy = int64_t{1} << 30;"),
    ("pitch post-filter avx2: lanes up to 2^28 taken as safe", "dsp/x86/postfilter_avx2.cpp",
     "~((1 << 27) - 1)", "~((1 << 28) - 1)"),
    ("pitch post-filter avx2: L_sub's saturation never sets the flag", "dsp/x86/postfilter_avx2.cpp",
     "    if (_mm256_movemask_ps(_mm256_castsi256_ps(leaves)) != 0) flag = 1;\n", ""),
    ("pitch post-filter avx2: equal correlations take the longer delay", "dsp/x86/postfilter_avx2.cpp",
     "_mm256_and_si256(_mm256_cmpgt_epi32(doubled, before), searched);",
     "_mm256_and_si256(_mm256_or_si256(_mm256_cmpgt_epi32(doubled, before), _mm256_cmpeq_epi32(doubled, before)), searched);"),
    ("agc energy fast: a doubled sum of 2^31 taken as safe", "dsp/postfilter.cpp",
     "    if (2 * sum > MAX_32) return agc_energy_reference(x, n, overflow);",
     "    if (2 * sum > int64_t{MAX_32} + 1) return agc_energy_reference(x, n, overflow);"),
    ("agc scaling avx2: the flag from the first sample", "dsp/x86/postfilter_avx2.cpp",
     "    const int32_t last = sig[L_SUBFR - 1] * g;", "    const int32_t last = sig[0] * g;"),
    ("preemphasis avx2: the flag from the last sample, not sample 0", "dsp/x86/postfilter_avx2.cpp",
     "    const int32_t first = x[0] - detail::asr(g * mem, 15);", "    const int32_t first = x[39] - detail::asr(g * mem, 15);"),
    ("preemphasis fast: a negative factor taken as safe", "dsp/postfilter.cpp",
     "    if (g < 0) {", "    if (g < -32768) {"),
    ("tilt fast: an energy of 2^30 taken as safe", "dsp/postfilter.cpp",
     "h[i + 1];\n    if (energy > (int64_t{1} << 30) - 1) {", "h[i + 1];\n    if (energy > (int64_t{1} << 30)) {"),
    ("agc avx2: the gains' repeat test inverted (the rest filled before they converge)", "dsp/x86/postfilter_avx2.cpp",
     "        if (gains[i - 1] == gains[i - 2]) break;", "        if (gains[i - 1] != gains[i - 2]) break;"),
    ("pitch post-filter avx2: the delayed windows searched at half scale, not a quarter", "dsp/x86/postfilter_avx2.cpp",
     "__m256i quarter16(const Word16* p) { return _mm256_srai_epi16(load16_avx2(p), 2); }",
     "__m256i quarter16(const Word16* p) { return _mm256_srai_epi16(load16_avx2(p), 1); }"),
    ("pitch post-filter fast weights: a round from 0x7fff8000 taken as unsaturated", "dsp/postfilter.cpp",
     "        if (v > MAX_32) {", "        if (v > int64_t{MAX_32} + 1) {"),
    ("agc fast: E_out/E_in shifted left without saturating", "dsp/postfilter.cpp",
     "exp >= 0 ? ratio >> exp : detail::clamp32(ratio << -exp);", "exp >= 0 ? ratio >> exp : (ratio << -exp);"),
    ("Weight_Az pair avx2: ap[0] left as a product instead of a[0]", "dsp/x86/postfilter_avx2.cpp",
     "_mm_blend_epi16(products, low, 0x01));", "products);"),
    ("Weight_Az pair avx2: the last coefficients read one place early", "dsp/x86/postfilter_avx2.cpp",
     "_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + 7));",
     "_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + 6));"),

    # ---- DSP fast versions: plain arithmetic and math functions ----
    ("G_pitch: the one-pass sums kept after a chain saturated", "encoder/g729aen_pitch_a.cpp",
     "        exact = saturated == 0;", "        exact = true;"),
    ("Gain_predict fast: Pow2's rounding bit dropped", "common/dspfunc.h",
     "    return asr(y, shift) + static_cast<Word32>((static_cast<UWord32>(y) >> (shift - 1)) & 1);",
     "    return asr(y, shift);"),
    ("agc fast: a round past MAX_32 not saturated", "common/plain_arith.h",
     "return static_cast<int32_t>(r > MAX_16 ? MAX_16 : r);", "return static_cast<int32_t>(r);"),
    ("Dec_gain fast: the code gain's shift left not saturated (plain L_shl)", "common/plain_arith.h",
     "return clamp32(int64_t{x} * (int64_t{1} << n));", "return static_cast<Word32>(int64_t{x} * (int64_t{1} << n));"),
]


def run(cmd, cwd=None, timeout=None):
    """Runs cmd; returns (exit status, combined output); a timeout counts as status -1."""
    try:
        p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=timeout, text=True)
        return p.returncode, p.stdout
    except subprocess.TimeoutExpired as e:
        out = e.stdout if isinstance(e.stdout, str) else (e.stdout or b"").decode(errors="replace")
        return -1, out + "\n(timed out)"


def copy_tree(dest):
    files = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "--cached", "--others", "--exclude-standard"], check=True,
                           stdout=subprocess.PIPE).stdout.decode().split("\0")
    for f in files:
        if not f:
            continue
        src = os.path.join(ROOT, f)
        if not os.path.isfile(src):  # deleted in the working tree
            continue
        os.makedirs(os.path.dirname(os.path.join(dest, f)), exist_ok=True)
        shutil.copy2(src, os.path.join(dest, f))


def failed_tests(output):
    names = []
    for line in output.splitlines():
        line = line.strip()
        if " - " in line and line.split(" ", 1)[0].isdigit():  # "12 - Suite.Test (Failed)"
            names.append(line.split(" - ", 1)[1])
    return names


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--only", action="append", default=[], help="run the faults whose name contains this")
    ap.add_argument("--list", action="store_true", help="list the faults and stop")
    ap.add_argument("--jobs", type=int, default=2, help="parallel build and test jobs (default 2)")
    ap.add_argument("--keep", action="store_true", help="keep the scratch directory")
    args = ap.parse_args()

    faults = [f for f in FAULTS if not args.only or any(w in f[0] for w in args.only)]
    if args.list:
        for name, path, _, _ in faults:
            print(f"{path:36} {name}")
        return 0

    scratch = tempfile.mkdtemp(prefix="brenvo-mutants-")
    src, build = os.path.join(scratch, "src"), os.path.join(scratch, "build")
    print(f"scratch copy in {scratch}", flush=True)
    try:
        copy_tree(src)
        jobs = str(args.jobs)
        status, out = run(["cmake", "-S", src, "-B", build, "-DBRENVO_BUILD_BENCH=OFF"])
        if status != 0:
            print(out)
            return 2
        ctest = ["ctest", "--test-dir", build, "-j", jobs, "--timeout", "300"]
        print("baseline: building and running the suite ...", flush=True)
        status, out = run(["cmake", "--build", build, "-j", jobs])
        if status == 0:
            status, out = run(ctest)
        if status != 0:
            print(out[-3000:])
            print("the unchanged tree does not build or pass: no fault can be judged")
            return 2

        results = []
        for name, path, snippet, replacement in faults:
            started = time.time()
            file = os.path.join(src, path)
            with open(file, encoding="utf-8") as f:
                original = f.read()
            count = original.count(snippet)
            if count != 1:
                verdict, detail = "NOT APPLIED", f"snippet found {count} times in {path}: update this fault"
            else:
                with open(file, "w", encoding="utf-8") as f:
                    f.write(original.replace(snippet, replacement))
                status, out = run(["cmake", "--build", build, "-j", jobs])
                if status != 0:
                    verdict, detail = "BUILD FAILED", "the fault does not compile: fix the list"
                else:
                    status, out = run(ctest + ["--stop-on-failure"], timeout=1800)
                    if status == 0:
                        verdict, detail = "MISSED", "the whole suite passed"
                    else:
                        verdict = "CAUGHT"
                        names = failed_tests(out)
                        detail = ", ".join(names[:3]) if names else "(timed out or crashed)"
                with open(file, "w", encoding="utf-8") as f:
                    f.write(original)
            results.append((name, verdict))
            print(f"{verdict:12} {name}  [{detail}; {time.time() - started:.0f} s]", flush=True)

        print()
        for verdict in ("CAUGHT", "MISSED", "BUILD FAILED", "NOT APPLIED"):
            n = sum(1 for _, v in results if v == verdict)
            if n:
                print(f"{verdict:12} {n}")
        bad = [name for name, v in results if v != "CAUGHT"]
        for name in bad:
            print(f"!!! not caught: {name}")
        return 1 if bad else 0
    finally:
        if args.keep:
            print(f"kept {scratch}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
