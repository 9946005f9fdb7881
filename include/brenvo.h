/*
 * brenvo.h - Brenvo, an 8 kbit/s CS-ACELP speech codec for 8 kHz telephone
 * speech, as a C interface callable from C and C++.
 *
 * Copyright (c) The Brenvo authors. BSD 2-Clause licence (see LICENSE).
 *
 * SAMPLES. Speech is 16-bit signed linear PCM at 8000 samples per second,
 * one channel, as `short` values in the host's byte order. A frame is
 * BRENVO_FRAME_SAMPLES (80) samples, 10 ms.
 *
 * FRAMES. Each speech frame codes into one compressed frame of
 * BRENVO_FRAME_BYTES (10) bytes, 80 bits: 8 kbit/s. The bytes are a bit
 * string, most significant bit of byte 0 first, with no byte order of its
 * own (store and send them as they are). The string holds 11 parameters in
 * this order, each most significant bit first:
 *
 *     bits   width  parameter
 *      0-7     8    LSP predictor switch (1) and first-stage index (7)
 *      8-17   10    LSP second-stage indices (5 + 5)
 *     18-25    8    pitch delay, subframe 1
 *       26     1    parity of the 6 high bits of the pitch delay above
 *     27-39   13    fixed-codebook pulse positions, subframe 1
 *     40-43    4    fixed-codebook pulse signs, subframe 1
 *     44-50    7    gain indices, subframe 1 (3 + 4)
 *     51-55    5    pitch delay relative to subframe 1, subframe 2
 *     56-68   13    fixed-codebook pulse positions, subframe 2
 *     69-72    4    fixed-codebook pulse signs, subframe 2
 *     73-79    7    gain indices, subframe 2 (3 + 4)
 *
 * The frame of ten zero bytes never comes out of the encoder (the parity bit
 * is 1 whenever the bits it covers are all 0); it marks a lost frame (see
 * Brenvo_decoder).
 *
 * DELAY. The encoder looks 40 samples (5 ms) ahead, so decoded speech lags
 * the encoder's input by 40 samples: the first 40 output samples of a stream
 * come before any input. To line output up with input, drop its first 40
 * samples.
 *
 * STREAMS AND HANDLES. A handle (an unsigned long, the address of an object
 * the library allocated) is one coding stream: consecutive calls on it code
 * consecutive frames. A handle is valid from the init call that returns it to
 * the release call that takes it; 0 is never a valid handle. Results are
 * bit-exact: the same input on a fresh handle gives the same bytes on every
 * host, compiler and optimisation level.
 *
 * THREADS. Distinct handles share no state except read-only tables: any
 * number of streams may be coded at once on any threads. One handle must not
 * be used by two threads at the same time. The init and release functions
 * may be called from any thread at any time.
 *
 * RETURN VALUES AND CHECKS. Every function that takes a handle returns 1 on
 * success and 0 when it refuses the call; a refused call writes nothing and
 * leaves the stream as it was. A call is refused for:
 *   - a null sample or frame pointer;
 *   - the null handle 0, and any integer that is not aligned as the
 *     library's objects are;
 *   - any handle that is not a live handle of this kind: a decoder handle
 *     passed to an encoder function or the other way round, a handle already
 *     released (so a second release returns 0), and any integer that no init
 *     call of this process returned. Live handles are kept in a registry, so
 *     these checks never read freed memory.
 * Not detected:
 *   - a released handle whose address the library has since reused for a
 *     new object of the same kind: it names that new stream;
 *   - buffers shorter than 80 samples or 10 bytes, or pointers that are not
 *     null but invalid;
 *   - a handle released by one thread while another thread is using it.
 * The registry lookup costs a shared lock and a hash look-up per call (tens
 * of nanoseconds), against tens of microseconds for coding a frame.
 *
 * MEMORY. Init allocates one object; nothing is allocated per frame. No
 * function throws a C++ exception or ends the process.
 */
#ifndef BRENVO_H
#define BRENVO_H

#if defined(_WIN32)
#define BRENVO_API __declspec(dllexport)
#else
#define BRENVO_API __attribute__((visibility("default")))
#endif

/* BRENVO_VERSION_MAJOR, _MINOR, _PATCH and BRENVO_VERSION_STRING: the version
 * of these headers; Brenvo_version() gives that of the library linked. */
#include "brenvo_version.h"

#define BRENVO_FRAME_SAMPLES 80 /* samples per frame: 10 ms at 8 kHz */
#define BRENVO_FRAME_BYTES 10   /* bytes per compressed frame */

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version, "MAJOR.MINOR.PATCH": a static string, never freed. */
BRENVO_API const char* Brenvo_version(void);

/* ---- Encoder ---- */

/* Creates an encoder ready for the first frame of a stream. Returns its
 * handle, or 0 when memory runs out. */
BRENVO_API unsigned long Brenvo_init_encoder(void);

/* Encodes the next frame of the stream: reads BRENVO_FRAME_SAMPLES samples
 * and writes BRENVO_FRAME_BYTES bytes to frame. Returns 1, or 0 for a refused
 * call (see RETURN VALUES AND CHECKS). */
BRENVO_API int Brenvo_encoder(unsigned long handle, const short* samples, unsigned char* frame);

/* Destroys the encoder. Returns 1, or 0 (and does nothing) when the handle is
 * not a live encoder handle. The handle is invalid afterwards. */
BRENVO_API int Brenvo_release_encoder(unsigned long handle);

/* ---- Decoder ---- */

/* Creates a decoder ready for the first frame of a stream. Returns its
 * handle, or 0 when memory runs out. */
BRENVO_API unsigned long Brenvo_init_decoder(void);

/* Decodes the next frame of the stream: reads BRENVO_FRAME_BYTES bytes from
 * frame (only read, never changed) and writes BRENVO_FRAME_SAMPLES samples.
 * A frame of ten zero bytes is a lost frame and is concealed exactly as
 * Brenvo_decoder_lost does. Any other bytes are decoded as they are; a
 * parity error on the first pitch delay makes the decoder reuse the last
 * good delay instead.
 * Returns 1, or 0 for a refused call. */
BRENVO_API int Brenvo_decoder(unsigned long handle, const unsigned char* frame, short* samples);

/* Conceals one lost frame: writes BRENVO_FRAME_SAMPLES samples that continue
 * the stream from what it last decoded, its gains decaying over a run of
 * losses.
 * Call it once per missing frame, in order, so that the stream keeps its
 * timing. Returns 1, or 0 for a refused call. */
BRENVO_API int Brenvo_decoder_lost(unsigned long handle, short* samples);

/* Destroys the decoder. Returns 1, or 0 (and does nothing) when the handle is
 * not a live decoder handle. The handle is invalid afterwards. */
BRENVO_API int Brenvo_release_decoder(unsigned long handle);

#ifdef __cplusplus
}
#endif

#endif
