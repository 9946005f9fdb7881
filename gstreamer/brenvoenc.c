/**
 * SECTION:element-brenvoenc
 * @title: brenvoenc
 *
 * Encodes 8 kHz mono 16-bit speech into 8 kbit/s CS-ACELP frames with the
 * Brenvo codec: 10 bytes for every 10 ms (80 samples). Input buffers may be
 * of any size; each output buffer holds one frame. At the end of the
 * stream a last partial frame is padded with silence and coded, as the
 * `brenvo encode` tool does, so every input sample is in the output.
 *
 * ## Example pipelines
 * |[
 * gst-launch-1.0 filesrc location=talk.wav ! wavparse ! audioconvert ! audioresample !
 *     brenvoenc ! filesink location=talk.frames
 * gst-launch-1.0 autoaudiosrc ! audioconvert ! audioresample ! brenvoenc !
 *     rtpg729pay min-ptime=20000000 ! udpsink host=127.0.0.1 port=5004
 * ]|
 */
#include "brenvoenc.h"

#include <string.h>

#include "brenvo.h"
#include "brenvo_caps.h"

GST_DEBUG_CATEGORY_STATIC (brenvo_enc_debug);
#define GST_CAT_DEFAULT brenvo_enc_debug

struct _GstBrenvoEnc {
  GstAudioEncoder parent;

  /* The codec stream, from start (or the last flush) to stop; 0 when closed. */
  unsigned long handle;
};

G_DEFINE_TYPE (GstBrenvoEnc, gst_brenvo_enc, GST_TYPE_AUDIO_ENCODER)
GST_ELEMENT_REGISTER_DEFINE (brenvoenc, "brenvoenc", GST_RANK_SECONDARY, GST_TYPE_BRENVO_ENC)

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE ("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS (GST_BRENVO_RAW_CAPS));

static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE ("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS (GST_BRENVO_FRAME_CAPS));

static gboolean
open_stream (GstBrenvoEnc * self)
{
  self->handle = Brenvo_init_encoder ();
  if (self->handle == 0) {
    GST_ELEMENT_ERROR (self, RESOURCE, FAILED, ("Out of memory for a Brenvo encoder."), (NULL));
    return FALSE;
  }
  return TRUE;
}

static void
close_stream (GstBrenvoEnc * self)
{
  if (self->handle != 0)
    Brenvo_release_encoder (self->handle);
  self->handle = 0;
}

static gboolean
gst_brenvo_enc_start (GstAudioEncoder * enc)
{
  return open_stream (GST_BRENVO_ENC (enc));
}

static gboolean
gst_brenvo_enc_stop (GstAudioEncoder * enc)
{
  close_stream (GST_BRENVO_ENC (enc));
  return TRUE;
}

/* A flush (a seek) starts a new stream: nothing coded before it may shape
 * what comes after. */
static void
gst_brenvo_enc_flush (GstAudioEncoder * enc)
{
  GstBrenvoEnc *self = GST_BRENVO_ENC (enc);

  close_stream (self);
  open_stream (self);
}

static gboolean
gst_brenvo_enc_set_format (GstAudioEncoder * enc, GstAudioInfo * info)
{
  GstCaps *caps;
  GstTagList *tags;
  gboolean ok;

  (void) info;                  /* the sink template allows one format only */
  caps = gst_caps_from_string (GST_BRENVO_FRAME_CAPS);
  ok = gst_audio_encoder_set_output_format (enc, caps);
  gst_caps_unref (caps);

  /* One frame a buffer, as GStreamer's frame-based encoders give them:
   * payloaders gather frames into packets by their ptime settings. The
   * base class hands over the last partial frame at the end of the stream. */
  gst_audio_encoder_set_frame_samples_min (enc, BRENVO_FRAME_SAMPLES);
  gst_audio_encoder_set_frame_samples_max (enc, BRENVO_FRAME_SAMPLES);
  gst_audio_encoder_set_frame_max (enc, 1);
  gst_audio_encoder_set_latency (enc, GST_BRENVO_FRAME_DURATION, GST_BRENVO_FRAME_DURATION);

  tags = gst_tag_list_new (GST_TAG_NOMINAL_BITRATE, 8000, GST_TAG_MINIMUM_BITRATE, 8000,
      GST_TAG_MAXIMUM_BITRATE, 8000, NULL);
  gst_audio_encoder_merge_tags (enc, tags, GST_TAG_MERGE_REPLACE);
  gst_tag_list_unref (tags);
  return ok;
}

static GstFlowReturn
gst_brenvo_enc_handle_frame (GstAudioEncoder * enc, GstBuffer * buffer)
{
  GstBrenvoEnc *self = GST_BRENVO_ENC (enc);
  GstMapInfo in, out;
  GstBuffer *outbuf;
  gsize samples, frames, f;

  if (buffer == NULL)           /* drain: the codec holds no frame back */
    return GST_FLOW_OK;
  if (self->handle == 0)
    return GST_FLOW_ERROR;      /* the flush could not reopen it: already reported */

  if (!gst_buffer_map (buffer, &in, GST_MAP_READ))
    return GST_FLOW_ERROR;
  samples = in.size / 2;
  frames = (samples + BRENVO_FRAME_SAMPLES - 1) / BRENVO_FRAME_SAMPLES;
  outbuf = gst_audio_encoder_allocate_output_buffer (enc, frames * BRENVO_FRAME_BYTES);
  if (outbuf == NULL || !gst_buffer_map (outbuf, &out, GST_MAP_WRITE)) {
    gst_buffer_unmap (buffer, &in);
    if (outbuf != NULL)
      gst_buffer_unref (outbuf);
    return GST_FLOW_ERROR;
  }

  for (f = 0; f < frames; f++) {
    /* Copied out sample by sample: the input may sit at any address, and
     * the codec takes host-order samples. A partial frame (only the last
     * of a stream) is padded with silence. */
    short pcm[BRENVO_FRAME_SAMPLES];
    gsize first = f * BRENVO_FRAME_SAMPLES, i;
    for (i = 0; i < BRENVO_FRAME_SAMPLES; i++) {
      guint16 le = 0;
      if (first + i < samples)
        memcpy (&le, in.data + 2 * (first + i), 2);
      pcm[i] = (short) GUINT16_FROM_LE (le);
    }
    Brenvo_encoder (self->handle, pcm, out.data + f * BRENVO_FRAME_BYTES);
  }

  gst_buffer_unmap (outbuf, &out);
  gst_buffer_unmap (buffer, &in);
  GST_LOG_OBJECT (self, "%" G_GSIZE_FORMAT " samples into %" G_GSIZE_FORMAT " frames", samples, frames);
  /* The output stands for the samples taken, so the last padded frame's
   * timestamp and duration are the input's. */
  return gst_audio_encoder_finish_frame (enc, outbuf, (gint) samples);
}

static void
gst_brenvo_enc_class_init (GstBrenvoEncClass * klass)
{
  GstElementClass *element_class = GST_ELEMENT_CLASS (klass);
  GstAudioEncoderClass *encoder_class = GST_AUDIO_ENCODER_CLASS (klass);

  encoder_class->start = GST_DEBUG_FUNCPTR (gst_brenvo_enc_start);
  encoder_class->stop = GST_DEBUG_FUNCPTR (gst_brenvo_enc_stop);
  encoder_class->flush = GST_DEBUG_FUNCPTR (gst_brenvo_enc_flush);
  encoder_class->set_format = GST_DEBUG_FUNCPTR (gst_brenvo_enc_set_format);
  encoder_class->handle_frame = GST_DEBUG_FUNCPTR (gst_brenvo_enc_handle_frame);

  gst_element_class_add_static_pad_template (element_class, &sink_template);
  gst_element_class_add_static_pad_template (element_class, &src_template);
  gst_element_class_set_static_metadata (element_class, "Brenvo speech encoder", "Codec/Encoder/Audio",
      "Encodes 8 kHz speech into 8 kbit/s CS-ACELP frames, 10 bytes per 10 ms", GST_BRENVO_AUTHOR);

  GST_DEBUG_CATEGORY_INIT (brenvo_enc_debug, "brenvoenc", 0, "Brenvo speech encoder");
}

static void
gst_brenvo_enc_init (GstBrenvoEnc * self)
{
  GST_PAD_SET_ACCEPT_TEMPLATE (GST_AUDIO_ENCODER_SINK_PAD (self));
  self->handle = 0;
}
