/* brenvoenc: 8 kHz mono S16LE in, 10-byte Brenvo frames (audio/G729) out. */
#ifndef GST_BRENVO_ENC_H
#define GST_BRENVO_ENC_H

#include <gst/audio/gstaudioencoder.h>

G_BEGIN_DECLS

#define GST_TYPE_BRENVO_ENC (gst_brenvo_enc_get_type ())
G_DECLARE_FINAL_TYPE (GstBrenvoEnc, gst_brenvo_enc, GST, BRENVO_ENC, GstAudioEncoder)

GST_ELEMENT_REGISTER_DECLARE (brenvoenc)

G_END_DECLS

#endif
