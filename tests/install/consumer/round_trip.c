/* A C program as a user of the installed library writes it: one second of a
 * tone through an encoder and a decoder, checking every call. Exit status 0
 * when all is well. Built as strict C99. */
#include <stdio.h>
#include <string.h>

#include "brenvo.h"

int main(void) {
    short in[BRENVO_FRAME_SAMPLES], out[BRENVO_FRAME_SAMPLES];
    unsigned char frame[BRENVO_FRAME_BYTES];
    unsigned long enc, dec;
    long energy = 0;
    int f, i;

    if (strcmp(Brenvo_version(), BRENVO_VERSION_STRING) != 0) {
        fprintf(stderr, "library %s, headers %s\n", Brenvo_version(), BRENVO_VERSION_STRING);
        return 1;
    }
    enc = Brenvo_init_encoder();
    dec = Brenvo_init_decoder();
    if (enc == 0 || dec == 0) return 1;
    for (f = 0; f < 100; f++) {
        for (i = 0; i < BRENVO_FRAME_SAMPLES; i++) /* a 500 Hz square wave */
            in[i] = (short)(((f * BRENVO_FRAME_SAMPLES + i) / 8) % 2 ? 4000 : -4000);
        if (Brenvo_encoder(enc, in, frame) != 1 || Brenvo_decoder(dec, frame, out) != 1) return 1;
        for (i = 0; i < BRENVO_FRAME_SAMPLES; i++) energy += out[i] < 0 ? -out[i] : out[i];
    }
    if (Brenvo_decoder(enc, frame, out) != 0) return 1; /* wrong kind: refused */
    if (Brenvo_release_encoder(enc) != 1 || Brenvo_release_decoder(dec) != 1) return 1;
    if (Brenvo_release_encoder(enc) != 0) return 1; /* released: refused */
    printf("brenvo %s: 100 frames, mean |sample| %ld\n", Brenvo_version(), energy / (100 * BRENVO_FRAME_SAMPLES));
    return energy > 0 ? 0 : 1;
}
