/* A C program using the installed RTP layer: half a second of a tone
 * encoded, packetized (20 ms), every fourth packet dropped, played by
 * timestamp and rendered through a decoder, checking every call. Exit
 * status 0 when all is well. Built as strict C99. */
#include <stdio.h>

#include "brenvo_rtp.h"

/* Renders every decision the playout buffer has; adds up |samples|. */
static int play(unsigned long playout, unsigned long dec, int* decisions, long* energy) {
    BrenvoRtpDecision d;
    short out[BRENVO_FRAME_SAMPLES];
    int i;
    while (Brenvo_rtp_playout_pull(playout, 0, &d) == BRENVO_RTP_OK) {
        if (Brenvo_rtp_render(dec, &d, out) != BRENVO_RTP_OK) return 0;
        for (i = 0; i < BRENVO_FRAME_SAMPLES; i++) *energy += out[i] < 0 ? -out[i] : out[i];
        (*decisions)++;
    }
    return 1;
}

int main(void) {
    short in[BRENVO_FRAME_SAMPLES];
    unsigned char frame[BRENVO_FRAME_BYTES], packet[BRENVO_RTP_MAX_PACKET_BYTES];
    unsigned long enc = Brenvo_init_encoder(), dec = Brenvo_init_decoder(), packetizer, playout;
    BrenvoRtpPacketizerConfig pc;
    BrenvoRtpPlayoutConfig oc;
    BrenvoRtpStats stats;
    size_t size;
    int f, i, packets = 0, decisions = 0;
    long energy = 0;

    Brenvo_rtp_packetizer_defaults(&pc);
    Brenvo_rtp_playout_defaults(&oc, BRENVO_RTP_BY_TIMESTAMP);
    if (enc == 0 || dec == 0 || Brenvo_rtp_init_packetizer(&pc, &packetizer) != BRENVO_RTP_OK ||
        Brenvo_rtp_init_playout(&oc, &playout) != BRENVO_RTP_OK)
        return 1;
    for (f = 0; f < 50; f++) {
        for (i = 0; i < BRENVO_FRAME_SAMPLES; i++) in[i] = (short)(((f * BRENVO_FRAME_SAMPLES + i) / 8) % 2 ? 4000 : -4000);
        if (Brenvo_encoder(enc, in, frame) != 1) return 1;
        if (Brenvo_rtp_packetize(packetizer, BRENVO_RTP_SPEECH, frame, packet, sizeof packet, &size) != BRENVO_RTP_OK)
            return 1;
        if (size == 0 || packets++ % 4 == 2) continue;
        if (Brenvo_rtp_playout_push(playout, packet, size, 20000L * packets) != BRENVO_RTP_OK) return 1;
        if (!play(playout, dec, &decisions, &energy)) return 1;
    }
    if (Brenvo_rtp_playout_finish(playout) != BRENVO_RTP_OK || !play(playout, dec, &decisions, &energy)) return 1;
    if (Brenvo_rtp_playout_stats(playout, &stats) != BRENVO_RTP_OK) return 1;
    if (Brenvo_rtp_release_playout(playout) != BRENVO_RTP_OK || Brenvo_rtp_release_packetizer(packetizer) != BRENVO_RTP_OK ||
        Brenvo_rtp_release_playout(playout) != BRENVO_RTP_ERR_HANDLE)
        return 1;
    Brenvo_release_encoder(enc);
    Brenvo_release_decoder(dec);
    printf("brenvo_rtp: %d packets sent, %llu lost, %d frame times played, mean |sample| %ld\n", packets,
           (unsigned long long)stats.lost, decisions, energy / (decisions * BRENVO_FRAME_SAMPLES));
    return decisions == 50 && stats.lost == 6 && stats.played_lost == 12 && energy > 0 ? 0 : 1;
}
