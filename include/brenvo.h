/*
 * Brenvo: an 8 kbit/s CS-ACELP speech codec for 8 kHz telephone speech.
 *
 * Handle interface, callable from C and C++. One handle is one stream:
 * 80 samples of 16-bit linear PCM (10 ms) become one 10-byte frame, and back.
 * Handles are independent of each other; a single handle must not be used
 * from two threads at once. Every function taking a handle returns 1 on
 * success and 0 for the null handle (0), in which case nothing is touched.
 */
#ifndef BRENVO_H
#define BRENVO_H

#if defined(_WIN32)
#define BRENVO_API __declspec(dllexport)
#else
#define BRENVO_API __attribute__((visibility("default")))
#endif

#include "brenvo_version.h"

#define BRENVO_FRAME_SAMPLES 80
#define BRENVO_FRAME_BYTES 10

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version, "MAJOR.MINOR.PATCH"; a static string. */
BRENVO_API const char* Brenvo_version(void);

/* Creates an encoder ready for the first frame of a stream; never returns 0. */
BRENVO_API unsigned long Brenvo_init_encoder(void);

/* Encodes 80 samples into one 10-byte frame. */
BRENVO_API int Brenvo_encoder(unsigned long handle, const short* samples, unsigned char* frame);

/* Destroys the encoder; the handle must not be used afterwards. */
BRENVO_API int Brenvo_release_encoder(unsigned long handle);

/* Creates a decoder ready for the first frame of a stream; never returns 0. */
BRENVO_API unsigned long Brenvo_init_decoder(void);

/* Decodes one 10-byte frame into 80 samples. The frame is only read; ten zero
 * bytes mean a lost frame, which is concealed. */
BRENVO_API int Brenvo_decoder(unsigned long handle, const unsigned char* frame, short* samples);

/* Conceals one lost frame: writes 80 samples continuing the stream. */
BRENVO_API int Brenvo_decoder_lost(unsigned long handle, short* samples);

/* Destroys the decoder; the handle must not be used afterwards. */
BRENVO_API int Brenvo_release_decoder(unsigned long handle);

#ifdef __cplusplus
}
#endif

#endif
