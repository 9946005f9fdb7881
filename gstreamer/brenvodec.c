/**
 * SECTION:element-brenvodec
 * @title: brenvodec
 *
 * Decodes 8 kbit/s CS-ACELP frames (audio/G729, 10 bytes per 10 ms) into
 * 8 kHz mono 16-bit speech with the Brenvo codec. A buffer holds one or more
 * whole frames, optionally followed by a 2-byte comfort-noise (SID) frame, as
 * rtpg729depay delivers them; a SID frame comes out as 10 ms of silence.
 *
 * With #GstAudioDecoder:plc set, lost packets are concealed with the codec's
 * own loss concealment for exactly the missing time: the gaps that
 * rtpjitterbuffer reports with `do-lost=true`, and the time skipped before a
 * buffer marked as a discontinuity. Without it, gaps are passed on for the
 * sink to fill with silence.
 *
 * A buffer that is neither whole frames nor whole frames and a SID frame is
 * damaged: a warning is posted and the time it covers is concealed.
 *
 * ## Example pipelines
 * |[
 * gst-launch-1.0 filesrc location=talk.frames ! audio/G729,rate=8000,channels=1 ! brenvodec !
 *     wavenc ! filesink location=talk.wav
 * gst-launch-1.0 udpsrc port=5004 caps="application/x-rtp,media=audio,clock-rate=8000,encoding-name=G729" !
 *     rtpjitterbuffer do-lost=true ! rtpg729depay ! brenvodec plc=true ! audioconvert ! autoaudiosink
 * ]|
 */
#include "brenvodec.h"

#include <string.h>

#include "brenvo.h"
#include "brenvo_caps.h"

GST_DEBUG_CATEGORY_STATIC (brenvo_dec_debug);
#define GST_CAT_DEFAULT brenvo_dec_debug

/* A comfort-noise (SID) frame as rtpg729depay passes it on. */
#define SID_BYTES 2

/* The longest gap concealed at once. Past it the concealed speech has long
 * faded to silence, and a longer jump in time is a new talk spurt or a
 * restarted stream, not loss: the sink fills it. */
#define MAX_CONCEALED_FRAMES 1000

struct _GstBrenvoDec {
  GstAudioDecoder parent;

  /* The codec stream, from start (or the last flushing seek) to stop. */
  unsigned long handle;
  /* Where the next input should start if nothing is lost:
   * GST_CLOCK_TIME_NONE until a timestamped buffer has been seen. */
  GstClockTime next_pts;
  /* The base class's chain function on the sink pad, which ours wraps. */
  GstPadChainFunction base_chain;
  /* A byte stream (a file of frames: a BYTES segment) is cut into whole
   * frames; otherwise every buffer is one packet as it was sent. */
  gboolean bytestream;
};

G_DEFINE_TYPE (GstBrenvoDec, gst_brenvo_dec, GST_TYPE_AUDIO_DECODER)
GST_ELEMENT_REGISTER_DEFINE (brenvodec, "brenvodec", GST_RANK_PRIMARY, GST_TYPE_BRENVO_DEC)

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE ("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS (GST_BRENVO_FRAME_CAPS));

static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE ("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS (GST_BRENVO_RAW_CAPS));

static gboolean
open_stream (GstBrenvoDec * self)
{
  self->handle = Brenvo_init_decoder ();
  self->next_pts = GST_CLOCK_TIME_NONE;
  if (self->handle == 0) {
    GST_ELEMENT_ERROR (self, RESOURCE, FAILED, ("Out of memory for a Brenvo decoder."), (NULL));
    return FALSE;
  }
  return TRUE;
}

static void
close_stream (GstBrenvoDec * self)
{
  if (self->handle != 0)
    Brenvo_release_decoder (self->handle);
  self->handle = 0;
}

static gboolean
gst_brenvo_dec_start (GstAudioDecoder * dec)
{
  /* Said here: the base class forgets it when it resets for a start. */
  gst_audio_decoder_set_plc_aware (dec, TRUE);
  return open_stream (GST_BRENVO_DEC (dec));
}

static gboolean
gst_brenvo_dec_stop (GstAudioDecoder * dec)
{
  close_stream (GST_BRENVO_DEC (dec));
  return TRUE;
}

/* A flushing seek starts a new stream. A discontinuity keeps the stream:
 * its state is what conceals the loss. */
static void
gst_brenvo_dec_flush (GstAudioDecoder * dec, gboolean hard)
{
  GstBrenvoDec *self = GST_BRENVO_DEC (dec);

  if (hard) {
    close_stream (self);
    open_stream (self);
  }
}

/* A file of frames comes in a BYTES segment, which the base class cannot
 * time; at 8 kbit/s a byte is exactly a millisecond, so it becomes the
 * same segment in TIME. */
static GstEvent *
time_segment_of_bytes (const GstSegment * bytes)
{
  GstSegment time;

  gst_segment_init (&time, GST_FORMAT_TIME);
  time.rate = bytes->rate;
  time.applied_rate = bytes->applied_rate;
  time.flags = bytes->flags;
  time.start = bytes->start * GST_MSECOND;
  time.time = bytes->time * GST_MSECOND;
  time.position = bytes->position * GST_MSECOND;
  if (bytes->stop != (guint64) - 1)
    time.stop = bytes->stop * GST_MSECOND;
  if (bytes->duration != (guint64) - 1)
    time.duration = bytes->duration * GST_MSECOND;
  return gst_event_new_segment (&time);
}

static gboolean
gst_brenvo_dec_sink_event (GstAudioDecoder * dec, GstEvent * event)
{
  GstBrenvoDec *self = GST_BRENVO_DEC (dec);

  if (GST_EVENT_TYPE (event) == GST_EVENT_SEGMENT) {
    const GstSegment *segment;
    gst_event_parse_segment (event, &segment);
    self->bytestream = segment->format == GST_FORMAT_BYTES;
    if (self->bytestream) {
      GstEvent *time = time_segment_of_bytes (segment);
      gst_event_set_seqnum (time, gst_event_get_seqnum (event));
      gst_event_unref (event);
      event = time;
    }
  }
  return GST_AUDIO_DECODER_CLASS (gst_brenvo_dec_parent_class)->sink_event (dec, event);
}

/* A packet is decoded whole, as it came; a byte stream in runs of whole
 * frames, the rest waiting for the next buffer. */
static GstFlowReturn
gst_brenvo_dec_parse (GstAudioDecoder * dec, GstAdapter * adapter, gint * offset, gint * length)
{
  GstBrenvoDec *self = GST_BRENVO_DEC (dec);
  gsize available = gst_adapter_available (adapter);

  *offset = 0;
  if (self->bytestream && available >= BRENVO_FRAME_BYTES) {
    available -= available % BRENVO_FRAME_BYTES;
  } else if (self->bytestream) {
    gboolean sync, eos;
    gst_audio_decoder_get_parse_state (dec, &sync, &eos);
    if (!eos)
      return GST_FLOW_EOS;      /* not a whole frame yet */
    /* The stream ends in a partial frame: handled as a damaged buffer. */
  }
  *length = (gint) available;
  return GST_FLOW_OK;
}

static gboolean
gst_brenvo_dec_set_format (GstAudioDecoder * dec, GstCaps * caps)
{
  GstAudioInfo info;

  (void) caps;                  /* the sink template allows one format only */
  gst_audio_info_set_format (&info, GST_AUDIO_FORMAT_S16LE, 8000, 1, NULL);
  return gst_audio_decoder_set_output_format (dec, &info);
}

/* Whole frames in a stretch of time, to the nearest (timestamps from a
 * jitter buffer wander by a few milliseconds), at most MAX_CONCEALED_FRAMES. */
static guint
frames_in (GstClockTime duration)
{
  guint64 frames = (duration + GST_BRENVO_FRAME_DURATION / 2) / GST_BRENVO_FRAME_DURATION;
  return (guint) MIN (frames, MAX_CONCEALED_FRAMES);
}

/* Little-endian output whatever the host's order. */
static void
put_frame (guint8 * out, const short *pcm)
{
  int i;
  for (i = 0; i < BRENVO_FRAME_SAMPLES; i++) {
    guint16 le = GUINT16_TO_LE ((guint16) pcm[i]);
    memcpy (out + 2 * i, &le, 2);
  }
}

/* What one input turns into, in order: frames concealed for a gap (an
 * empty buffer), frames decoded, one SID frame of silence, or frames
 * concealed in place of a damaged buffer. */
typedef struct {
  guint gap;
  guint decoded;
  guint sid;
  guint damaged;
} Plan;

/* The samples of a plan, or NULL when it has none (or memory ran out). */
static GstBuffer *
render_plan (GstBrenvoDec * self, const Plan * plan, const guint8 * frames)
{
  guint total = plan->gap + plan->decoded + plan->sid + plan->damaged, f;
  short pcm[BRENVO_FRAME_SAMPLES];
  GstBuffer *outbuf;
  GstMapInfo out;
  guint8 *at;

  if (total == 0)
    return NULL;
  outbuf = gst_audio_decoder_allocate_output_buffer (GST_AUDIO_DECODER (self),
      (gsize) total * BRENVO_FRAME_SAMPLES * 2);
  if (outbuf == NULL || !gst_buffer_map (outbuf, &out, GST_MAP_WRITE)) {
    if (outbuf != NULL)
      gst_buffer_unref (outbuf);
    return NULL;
  }
  at = out.data;
  for (f = 0; f < plan->gap; f++, at += 2 * BRENVO_FRAME_SAMPLES) {
    Brenvo_decoder_lost (self->handle, pcm);
    put_frame (at, pcm);
  }
  for (f = 0; f < plan->decoded; f++, at += 2 * BRENVO_FRAME_SAMPLES) {
    Brenvo_decoder (self->handle, frames + f * BRENVO_FRAME_BYTES, pcm);
    put_frame (at, pcm);
  }
  if (plan->sid) {
    memset (at, 0, 2 * BRENVO_FRAME_SAMPLES);
    at += 2 * BRENVO_FRAME_SAMPLES;
  }
  for (f = 0; f < plan->damaged; f++, at += 2 * BRENVO_FRAME_SAMPLES) {
    Brenvo_decoder_lost (self->handle, pcm);
    put_frame (at, pcm);
  }
  gst_buffer_unmap (outbuf, &out);
  return outbuf;
}

/* The base class's loss concealment (plc on): an empty buffer whose
 * timestamp and duration give the gap. Time already covered is not
 * concealed again. */
static GstFlowReturn
conceal_gap (GstBrenvoDec * self, GstBuffer * buffer)
{
  Plan plan = { 0, 0, 0, 0 };
  GstClockTime pts = GST_BUFFER_PTS (buffer), duration = GST_BUFFER_DURATION (buffer);

  if (gst_audio_decoder_get_plc (GST_AUDIO_DECODER (self)) && GST_CLOCK_TIME_IS_VALID (duration)) {
    GstClockTime start = pts, end = pts + duration;
    if (!GST_CLOCK_TIME_IS_VALID (pts)) {
      start = 0;
      end = duration;
    } else if (GST_CLOCK_TIME_IS_VALID (self->next_pts) && self->next_pts > start) {
      start = MIN (self->next_pts, end);
    }
    plan.gap = frames_in (end - start);
    if (GST_CLOCK_TIME_IS_VALID (pts))
      self->next_pts = end;
  }
  GST_DEBUG_OBJECT (self, "gap at %" GST_TIME_FORMAT " of %" GST_TIME_FORMAT ": %u frames concealed",
      GST_TIME_ARGS (pts), GST_TIME_ARGS (duration), plan.gap);
  return gst_audio_decoder_finish_frame (GST_AUDIO_DECODER (self), render_plan (self, &plan, NULL), 1);
}

static GstFlowReturn
gst_brenvo_dec_handle_frame (GstAudioDecoder * dec, GstBuffer * buffer)
{
  GstBrenvoDec *self = GST_BRENVO_DEC (dec);
  Plan plan = { 0, 0, 0, 0 };
  GstBuffer *outbuf;
  GstClockTime pts;
  GstMapInfo in;
  GstFlowReturn ret = GST_FLOW_OK;

  if (buffer == NULL)           /* drain: the codec holds no frame back */
    return GST_FLOW_OK;
  if (self->handle == 0)
    return GST_FLOW_ERROR;      /* the flush could not reopen it: already reported */
  if (gst_buffer_get_size (buffer) == 0)
    return conceal_gap (self, buffer);

  pts = GST_BUFFER_PTS (buffer);
  if (!gst_buffer_map (buffer, &in, GST_MAP_READ))
    return GST_FLOW_ERROR;
  plan.decoded = (guint) (in.size / BRENVO_FRAME_BYTES);
  if (in.size % BRENVO_FRAME_BYTES == SID_BYTES) {
    plan.sid = 1;
  } else if (in.size % BRENVO_FRAME_BYTES != 0) {
    /* No frame boundary in it can be trusted: the whole buffer is lost. */
    plan.damaged = plan.decoded + 1;
    plan.decoded = 0;
    GST_ELEMENT_WARNING (self, STREAM, DECODE, ("Damaged frames concealed."),
        ("a buffer of %" G_GSIZE_FORMAT " bytes is not whole %d-byte frames", in.size, BRENVO_FRAME_BYTES));
    GST_AUDIO_DECODER_ERROR (self, 1, STREAM, DECODE, (NULL),
        ("a buffer of %" G_GSIZE_FORMAT " bytes", in.size), ret);
  }
  if (GST_CLOCK_TIME_IS_VALID (pts))
    self->next_pts = pts + (plan.decoded + plan.sid + plan.damaged) * GST_BRENVO_FRAME_DURATION;
  GST_LOG_OBJECT (self, "%" G_GSIZE_FORMAT " bytes at %" GST_TIME_FORMAT ": %u decoded, %u SID, %u damaged",
      in.size, GST_TIME_ARGS (pts), plan.decoded, plan.sid, plan.damaged);

  outbuf = ret == GST_FLOW_OK ? render_plan (self, &plan, in.data) : NULL;
  /* finish_frame releases the input buffer. */
  gst_buffer_unmap (buffer, &in);
  if (ret != GST_FLOW_OK)
    return ret;
  return gst_audio_decoder_finish_frame (dec, outbuf, 1);
}

/* A buffer marked as a discontinuity whose timestamp skips time (packets
 * lost that no jitter buffer reported) gets, with plc on, the same gap the
 * jitter buffer would have reported, handed to the base class before the
 * buffer so that the concealment is timed where the loss was. */
static GstFlowReturn
gst_brenvo_dec_chain (GstPad * pad, GstObject * parent, GstBuffer * buffer)
{
  GstBrenvoDec *self = GST_BRENVO_DEC (parent);
  GstAudioDecoder *dec = GST_AUDIO_DECODER (parent);
  GstClockTime pts = GST_BUFFER_PTS (buffer);

  if (GST_BUFFER_IS_DISCONT (buffer) && gst_audio_decoder_get_plc (dec) && GST_CLOCK_TIME_IS_VALID (pts)
      && GST_CLOCK_TIME_IS_VALID (self->next_pts) && pts >= self->next_pts + GST_BRENVO_FRAME_DURATION / 2) {
    GstClockTime skipped = pts - self->next_pts;
    if (skipped <= MAX_CONCEALED_FRAMES * GST_BRENVO_FRAME_DURATION) {
      GST_DEBUG_OBJECT (self, "discontinuity skips %" GST_TIME_FORMAT, GST_TIME_ARGS (skipped));
      GST_AUDIO_DECODER_CLASS (gst_brenvo_dec_parent_class)->sink_event (dec,
          gst_event_new_gap (self->next_pts, skipped));
    }
  }
  return self->base_chain (pad, parent, buffer);
}

static void
gst_brenvo_dec_class_init (GstBrenvoDecClass * klass)
{
  GstElementClass *element_class = GST_ELEMENT_CLASS (klass);
  GstAudioDecoderClass *decoder_class = GST_AUDIO_DECODER_CLASS (klass);

  decoder_class->start = GST_DEBUG_FUNCPTR (gst_brenvo_dec_start);
  decoder_class->stop = GST_DEBUG_FUNCPTR (gst_brenvo_dec_stop);
  decoder_class->flush = GST_DEBUG_FUNCPTR (gst_brenvo_dec_flush);
  decoder_class->set_format = GST_DEBUG_FUNCPTR (gst_brenvo_dec_set_format);
  decoder_class->sink_event = GST_DEBUG_FUNCPTR (gst_brenvo_dec_sink_event);
  decoder_class->parse = GST_DEBUG_FUNCPTR (gst_brenvo_dec_parse);
  decoder_class->handle_frame = GST_DEBUG_FUNCPTR (gst_brenvo_dec_handle_frame);

  gst_element_class_add_static_pad_template (element_class, &sink_template);
  gst_element_class_add_static_pad_template (element_class, &src_template);
  gst_element_class_set_static_metadata (element_class, "Brenvo speech decoder", "Codec/Decoder/Audio",
      "Decodes 8 kbit/s CS-ACELP frames into 8 kHz speech, concealing lost packets", GST_BRENVO_AUTHOR);

  GST_DEBUG_CATEGORY_INIT (brenvo_dec_debug, "brenvodec", 0, "Brenvo speech decoder");
}

static void
gst_brenvo_dec_init (GstBrenvoDec * self)
{
  GstAudioDecoder *dec = GST_AUDIO_DECODER (self);
  GstPad *sink = GST_AUDIO_DECODER_SINK_PAD (dec);

  gst_audio_decoder_set_use_default_pad_acceptcaps (dec, TRUE);
  GST_PAD_SET_ACCEPT_TEMPLATE (sink);
  self->base_chain = GST_PAD_CHAINFUNC (sink);
  gst_pad_set_chain_function (sink, GST_DEBUG_FUNCPTR (gst_brenvo_dec_chain));
  self->handle = 0;
  self->next_pts = GST_CLOCK_TIME_NONE;
  self->bytestream = FALSE;
}
