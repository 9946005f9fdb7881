// Brenvo_rtp_render: one playout decision into 80 samples through a decoder
// handle of the codec library's C API.
#include <algorithm>

#include "brenvo_rtp.h"

extern "C" int Brenvo_rtp_render(unsigned long decoder, const BrenvoRtpDecision* decision, short* samples) {
    if (decision == nullptr || samples == nullptr) return BRENVO_RTP_ERR_ARGUMENT;
    switch (decision->kind) {
        case BRENVO_RTP_SPEECH:
            return Brenvo_decoder(decoder, decision->frame, samples) ? BRENVO_RTP_OK : BRENVO_RTP_ERR_HANDLE;
        case BRENVO_RTP_LOST:
            return Brenvo_decoder_lost(decoder, samples) ? BRENVO_RTP_OK : BRENVO_RTP_ERR_HANDLE;
        case BRENVO_RTP_SILENCE:
            if (!decision->fade) {
                std::fill(samples, samples + BRENVO_FRAME_SAMPLES, static_cast<short>(0));
                return BRENVO_RTP_OK;
            }
            // The speech continued by one concealed frame, faded from full
            // level at sample 0 to 1/80 at sample 79: the waveform ends at
            // zero instead of stopping wherever it was (a click).
            if (!Brenvo_decoder_lost(decoder, samples)) return BRENVO_RTP_ERR_HANDLE;
            for (int i = 0; i < BRENVO_FRAME_SAMPLES; i++)
                samples[i] = static_cast<short>(samples[i] * (BRENVO_FRAME_SAMPLES - i) / BRENVO_FRAME_SAMPLES);
            return BRENVO_RTP_OK;
        default:
            return BRENVO_RTP_ERR_ARGUMENT;
    }
}
