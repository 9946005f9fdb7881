/* brenvodec: 10-byte Brenvo frames (audio/G729) in, 8 kHz mono S16LE out. */
#ifndef GST_BRENVO_DEC_H
#define GST_BRENVO_DEC_H

#include <gst/audio/gstaudiodecoder.h>

G_BEGIN_DECLS

#define GST_TYPE_BRENVO_DEC (gst_brenvo_dec_get_type ())
G_DECLARE_FINAL_TYPE (GstBrenvoDec, gst_brenvo_dec, GST, BRENVO_DEC, GstAudioDecoder)

GST_ELEMENT_REGISTER_DECLARE (brenvodec)

G_END_DECLS

#endif
