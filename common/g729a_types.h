// Fixed-width types and frame geometry shared by every part of the codec.
#ifndef BRENVO_G729A_TYPES_H
#define BRENVO_G729A_TYPES_H

#include <cstdint>

namespace brenvo {

typedef int16_t Word16;
typedef int32_t Word32;
typedef uint32_t UWord32;

constexpr Word16 MAX_16 = 32767;
constexpr Word16 MIN_16 = -32768;
constexpr Word32 MAX_32 = 2147483647;
constexpr Word32 MIN_32 = -2147483647 - 1;

// Frame geometry (samples at 8 kHz).
constexpr int L_FRAME = 80;      // one frame, 10 ms
constexpr int L_SUBFR = 40;      // one subframe
constexpr int L_WINDOW = 240;    // LP analysis window
constexpr int L_NEXT = 40;       // look-ahead of the analysis window
constexpr int M = 10;            // LP order
constexpr int MP1 = M + 1;
constexpr int PIT_MIN = 20;      // shortest pitch delay
constexpr int PIT_MAX = 143;     // longest pitch delay
constexpr int L_INTERPOL = 10 + 1;  // reach of the fractional-delay filter
constexpr int L_EXC_PAST = PIT_MAX + L_INTERPOL;  // 154: excitation history kept
constexpr int PRM_SIZE = 11;     // coded parameters per frame
constexpr int FRAME_BYTES = 10;  // compressed frame size
constexpr int GAMMA1 = 24576;    // perceptual weighting factor, 0.75 in Q15
constexpr Word16 GAMMA2_PST = 18022;  // 0.55 Q15, post-filter numerator weighting
constexpr Word16 GAMMA1_PST = 22938;  // 0.70 Q15, post-filter denominator weighting

// Stream start and limits shared by encoder and decoder.
constexpr Word16 PAST_QUA_EN_INIT = -14336;  // Q10, -14 dB: gain predictor memory start and floor
constexpr Word16 SHARP_MIN = 3277;           // Q14, 0.2: sharpening gain floor and start
constexpr Word16 SHARP_MAX = 13017;          // Q14, about 0.8
constexpr Word16 GAP1 = 10;                  // Q13 minimum LSP distances of the expansion passes
constexpr Word16 GAP2 = 5;
constexpr Word16 L_LIMIT = 40;     // lowest first LSF after the stability limits, Q13
constexpr Word16 M_LIMIT = 25681;  // highest last LSF, Q13
constexpr Word16 GAP3 = 321;       // minimum spacing of the final LSF vector, Q13

// LSP quantizer geometry.
constexpr int MA_NP = 4;         // MA predictor order (past frames)
constexpr int NC0 = 128;         // first-stage codebook size
constexpr int NC1 = 32;          // second-stage codebook size
constexpr int NC = M / 2;        // split point of the second stage
constexpr int GRID_POINTS = 50;  // intervals of the LSP root-search grid

// Gain quantizer geometry.
constexpr int NCODE1 = 8;
constexpr int NCODE2 = 16;
constexpr int NCAN1 = 4;
constexpr int NCAN2 = 8;

// Algebraic codebook correlation matrix size.
constexpr int RR_SIZE = 616;

}  // namespace brenvo

#endif
