// The codec's constant tables and initial-value arrays, shared read-only by
// every encoder and decoder object. Multi-dimensional tables are stored row
// after row. Values: tab_ld8a_generated.cpp (made by scripts/gen_tables.py)
// and tab_ld8a_codebooks.cpp (the trained codebooks).
#ifndef BRENVO_TAB_LD8A_H
#define BRENVO_TAB_LD8A_H

#include "g729a_types.h"

namespace brenvo {

// ---- Tables with a closed-form definition (generated) ----
extern const Word16 hamwindow[L_WINDOW];  // Q15 LP analysis window
extern const Word16 lag_h[M];             // lag window, upper halves (split Q31)
extern const Word16 lag_l[M];             // lag window, lower parts
extern const Word16 table[65];            // Q15 cos(i*pi/64)
extern const Word16 slope[64];            // arc-cosine slope over table
extern const Word16 table2[64];           // Q15, first 64 entries of table
extern const Word16 slope_cos[64];        // cosine slope over table2
extern const Word16 slope_acos[64];       // arc-cosine slope over table2
extern const Word16 grid[GRID_POINTS + 1];  // Q15 root-search grid
extern const Word16 pred[4];              // Q13 MA gain prediction coefficients
extern const Word16 tabpow[33];           // Q14 2^(i/32)
extern const Word16 tablog[33];           // Q15 log2(1 + i/32)
extern const Word16 tabsqr[49];           // Q14 1/sqrt((16+i)/64)
extern const Word16 tab_zone[153];        // pitch delay -> 40-sample zone
extern const Word16 bitsno[PRM_SIZE];     // width of each coded parameter
extern const Word16 b140[3];              // Q12 input high-pass numerator (includes 1/2)
extern const Word16 a140[3];              // Q12 input high-pass denominator
extern const Word16 b100[3];              // Q13 output high-pass numerator
extern const Word16 a100[3];              // Q13 output high-pass denominator

// ---- Trained codebooks (no closed form) ----
extern const Word16 lspcb1[NC0][M];       // Q13 first-stage LSP codebook
extern const Word16 lspcb2[NC1][M];       // Q13 second-stage LSP codebook
extern const Word16 fg[2][MA_NP][M];      // Q15 MA predictor per mode
extern const Word16 fg_sum[2][M];         // Q15 1 - sum of fg per mode
extern const Word16 fg_sum_inv[2][M];     // Q12 inverse of fg_sum
extern const Word16 inter_3l[31];         // Q15 1/3-sample interpolation filter
extern const Word16 gbk1[NCODE1][2];      // gain codebook 1: Q14 pitch part, Q13 code part
extern const Word16 gbk2[NCODE2][2];      // gain codebook 2
extern const Word16 map1[NCODE1];         // gbk1 row -> transmitted code
extern const Word16 map2[NCODE2];         // gbk2 row -> transmitted code
extern const Word16 imap1[NCODE1];        // transmitted code -> gbk1 row
extern const Word16 imap2[NCODE2];        // transmitted code -> gbk2 row
extern const Word16 coef[2][2];           // gain pre-selection coefficients
extern const Word32 L_coef[2][2];         // the same at 32-bit precision
extern const Word16 thr1[NCODE1 - NCAN1];  // pre-selection thresholds, stage 1
extern const Word16 thr2[NCODE2 - NCAN2];  // pre-selection thresholds, stage 2

// ---- Initial-value arrays ----
extern const Word16 g_en_lsp_old[M];          // Q15 encoder start LSPs
extern const Word16 g_en_old_A[MP1];          // Q12 A(z) = 1
extern const Word16 g_de_lsp_old[M];          // Q15 decoder start LSPs
extern const Word16 g_de_freq_prev_reset[M];  // Q13 decoder LSF predictor reset vector
extern const Word16 freq_prev_reset[M];       // Q13 encoder LSF predictor reset vector

}  // namespace brenvo

#endif
