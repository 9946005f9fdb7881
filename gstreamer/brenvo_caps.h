/* The two stream formats the Brenvo elements speak: 8 kHz mono 16-bit PCM on
 * one side, 10-byte compressed frames (audio/G729, what rtpg729pay and
 * rtpg729depay carry) on the other. */
#ifndef GST_BRENVO_CAPS_H
#define GST_BRENVO_CAPS_H

#include <gst/gst.h>

#include "brenvo.h"

/* Little-endian whatever the host: the byte order of the element's pads. */
#define GST_BRENVO_RAW_CAPS \
  "audio/x-raw, format = (string) S16LE, layout = (string) interleaved, " \
  "rate = (int) 8000, channels = (int) 1"

#define GST_BRENVO_FRAME_CAPS "audio/G729, rate = (int) 8000, channels = (int) 1"

/* One frame: BRENVO_FRAME_SAMPLES samples, 10 ms. */
#define GST_BRENVO_FRAME_DURATION (10 * GST_MSECOND)

/* The package fields gst-inspect-1.0 shows for both elements. */
#define GST_BRENVO_AUTHOR "The Brenvo authors"

#endif
