/*
 * brenvo_rtp.h - RTP for Brenvo's 8 kbit/s frames: a packetizer, a
 * depacketizer and a playout (jitter) buffer with per-stream statistics,
 * as a C interface callable from C and C++. Library brenvo_rtp; it needs
 * nothing beyond the standard library and the codec library.
 *
 * Copyright (c) The Brenvo authors. BSD 2-Clause licence (see LICENSE).
 *
 * THE PAYLOAD (RFC 3551 sections 4.5.6 and 6). Static payload type 18
 * (BRENVO_RTP_PAYLOAD_TYPE), 8000 Hz clock, mono; the encoding name in SDP
 * is G729. A payload is zero or more 10-byte speech frames, oldest first,
 * followed by zero or one 2-byte comfort-noise (SID) frame. With L the
 * payload length: L % 10 == 0 is L/10 speech frames, L % 10 == 2 is L/10
 * speech frames and then a SID frame, any other remainder is malformed. The
 * RTP timestamp is that of the first sample of the first frame, and every
 * frame (a SID frame too) stands for 10 ms, 80 timestamp units. Receivers
 * accept up to 200 ms (20 frames) in a packet; more is refused here as
 * BRENVO_RTP_TOO_MANY_FRAMES.
 *
 * SILENCE. A sender may end a talkspurt with a SID frame and then send
 * nothing (discontinuous transmission, DTX) until speech resumes: the next
 * packet has the next sequence number, a later timestamp and usually the
 * marker bit. That gap is silence, not loss; a gap in the sequence numbers
 * is loss. The content of a SID frame (the comfort noise's level and
 * spectrum) is defined by an annex that this library does not implement: a
 * SID frame and the gap after it play as silence, reached by a short fade
 * from the last speech (Brenvo_rtp_render), are counted, and are never an
 * error.
 *
 * HANDLES AND CHECKS. The packetizer and the playout buffer are objects
 * behind handles (unsigned long, 0 never valid), made by an init call and
 * destroyed by a release call, kept in a registry as the codec's handles
 * are (see brenvo.h): a null pointer, the null handle, a handle of the
 * other kind, one already released or any other integer makes a call
 * return an error status having changed nothing, and no check reads freed
 * memory. One handle must not be used by two threads at the same time;
 * distinct handles are independent. No function throws a C++ exception or
 * ends the process; nothing is allocated per packet or per frame (each
 * object takes its memory, a few kilobytes, when it is made).
 *
 * STATUS. Every function returns a status: BRENVO_RTP_OK (0), an error that
 * refused the call (1-19: nothing changed), the malformed case a packet was
 * found to be (20-39, each a distinct code), or what became of a
 * well-formed packet or a pull (40-59). Brenvo_rtp_status_text names each.
 * Note: the codec's own functions (brenvo.h) return 1 for success instead.
 */
#ifndef BRENVO_RTP_H
#define BRENVO_RTP_H

#include <stddef.h>
#include <stdint.h>

#include "brenvo.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BRENVO_RTP_PAYLOAD_TYPE 18       /* the static payload type */
#define BRENVO_RTP_CLOCK_RATE 8000       /* timestamp units per second */
#define BRENVO_RTP_FRAME_TICKS 80        /* timestamp units per 10 ms frame */
#define BRENVO_RTP_SID_BYTES 2           /* bytes of a comfort-noise (SID) frame */
#define BRENVO_RTP_HEADER_BYTES 12       /* the fixed header */
#define BRENVO_RTP_MAX_FRAMES 20         /* frames in one packet at most: 200 ms */
/* The largest packet the packetizer writes: header and 20 speech frames. */
#define BRENVO_RTP_MAX_PACKET_BYTES (BRENVO_RTP_HEADER_BYTES + BRENVO_RTP_MAX_FRAMES * BRENVO_FRAME_BYTES)

/* ---- Status ---- */
enum {
    BRENVO_RTP_OK = 0,

    /* Refused calls (nothing changed). */
    BRENVO_RTP_ERR_ARGUMENT = 1, /* a null pointer, or an argument out of range */
    BRENVO_RTP_ERR_HANDLE = 2,   /* not a live handle of this kind */
    BRENVO_RTP_ERR_CONFIG = 3,   /* a setting out of range (see the config structs) */
    BRENVO_RTP_ERR_MEMORY = 4,   /* memory ran out */
    BRENVO_RTP_ERR_RANDOM = 5,   /* no random source for the SSRC, sequence number or timestamp */
    BRENVO_RTP_ERR_ROOM = 6,     /* the output buffer is too small for the packet */
    BRENVO_RTP_ERR_FINISHED = 7, /* a packet pushed after Brenvo_rtp_playout_finish */

    /* Malformed packets: counted as such by the playout buffer, which never
     * reads them further; their sequence numbers go missing, so they count
     * as lost. */
    BRENVO_RTP_SHORT_HEADER = 20,      /* fewer than the 12 bytes of the fixed header */
    BRENVO_RTP_BAD_VERSION = 21,       /* V is not 2 */
    BRENVO_RTP_SHORT_CSRC_LIST = 22,   /* the CC contributing sources run past the end */
    BRENVO_RTP_SHORT_EXTENSION = 23,   /* X, but the 4-byte extension header runs past the end */
    BRENVO_RTP_EXTENSION_OVERRUN = 24, /* the extension's length runs past the end */
    BRENVO_RTP_ZERO_PADDING = 25,      /* P, but the padding count (the last byte) is 0 */
    BRENVO_RTP_PADDING_OVERRUN = 26,   /* P, and the padding count is larger than the payload */
    BRENVO_RTP_BAD_PAYLOAD_LENGTH = 27, /* L % 10 is neither 0 nor 2 */
    BRENVO_RTP_TOO_MANY_FRAMES = 28,   /* more than 20 frames (200 ms) in one packet */

    /* Well-formed packets the playout buffer does not play, and pulls. */
    BRENVO_RTP_RTCP = 40,               /* an RTCP packet (second byte 192-223, RFC 5761) */
    BRENVO_RTP_OTHER_PAYLOAD_TYPE = 41, /* RTP of another payload type: ignored, but its sequence numbers count */
    BRENVO_RTP_DUPLICATE = 42,          /* a sequence number already received: dropped */
    BRENVO_RTP_LATE = 43,               /* frames that came after their playout: played as lost */
    BRENVO_RTP_SEQUENCE_JUMP = 44,      /* a large sequence jump, held back until the next packet confirms it */
    BRENVO_RTP_OVERFLOW = 45,           /* frames beyond what the buffer holds (pull is not being called) */
    BRENVO_RTP_NOT_READY = 50,          /* pull by timestamp: the next frame is not known yet; push more */
    BRENVO_RTP_END = 51                 /* pull after finish: every frame has been played */
};
/* Whether a status is one of the malformed-packet codes. */
#define BRENVO_RTP_IS_MALFORMED(status) ((status) >= 20 && (status) < 40)

/* A short English text for a status ("the extension's length runs past the
 * end of the packet"), static, never freed; "unknown status" for others. */
BRENVO_API const char* Brenvo_rtp_status_text(int status);

/* Frame kinds: the packetizer's input and the playout buffer's decisions. */
enum {
    BRENVO_RTP_SPEECH = 1,  /* a 10-byte speech frame */
    BRENVO_RTP_LOST = 2,    /* a decision only: a frame that should be there and is not; conceal it */
    BRENVO_RTP_SILENCE = 3, /* nothing sent for 10 ms (DTX) / a decision to play silence */
    BRENVO_RTP_SID = 4      /* a 2-byte comfort-noise frame (packetizer input) */
};

/* ---- Depacketizer ---- */

/* One packet's header fields and where its frames are. Offsets count bytes
 * from the start of the packet: speech frame i (0 <= i < speech_frames) is
 * at data + payload_offset + 10 * i, the SID frame (when sid is 1) at
 * data + payload_offset + 10 * speech_frames. */
typedef struct BrenvoRtpPacket {
    int marker;             /* M: 1 on the first packet of a talkspurt */
    int payload_type;       /* PT, 0-127 */
    uint16_t sequence;
    uint32_t timestamp;
    uint32_t ssrc;
    int csrc_count;         /* CC, 0-15 */
    uint32_t csrc[15];      /* the contributing sources, csrc_count of them */
    int extension;          /* X: 1 when a header extension follows the CSRCs */
    uint16_t extension_profile; /* X: its first 16 bits, which the profile defines */
    size_t extension_offset;    /* X: where its data start (after its 4-byte header) */
    size_t extension_size;      /* X: its data's length in bytes */
    size_t padding_size;    /* P: the padding removed from the end, count byte included */
    size_t payload_offset;
    size_t payload_size;    /* L, without the padding */
    int speech_frames;      /* the packet's payload type only: L / 10 */
    int sid;                /* the packet's payload type only: 1 when a SID frame ends the payload */
} BrenvoRtpPacket;

/* Reads the RTP packet data[0..size) into *packet, never reading outside
 * it, and checks it in this order: the fixed header, the version, RTCP, the
 * CSRC list, the header extension, the padding (RFC 3550 section 5.1), and
 * for the payload type given (0-127, usually BRENVO_RTP_PAYLOAD_TYPE, or the
 * dynamic one that SDP announced) the payload's length. Returns
 * BRENVO_RTP_OK; BRENVO_RTP_OTHER_PAYLOAD_TYPE for a well-formed packet of
 * another payload type (header fields and payload filled in, frames 0);
 * BRENVO_RTP_RTCP (nothing filled in past the first byte's fields); a
 * malformed code (the fields read before the fault are filled in); or
 * BRENVO_RTP_ERR_ARGUMENT for a null packet, null data with a size, or a
 * payload type out of range.
 * A zero-length payload is well-formed: no frames. */
BRENVO_API int Brenvo_rtp_parse(const unsigned char* data, size_t size, int payload_type, BrenvoRtpPacket* packet);

/* ---- Packetizer ---- */

#define BRENVO_RTP_GIVEN_SSRC 1u      /* use config.ssrc instead of a random one */
#define BRENVO_RTP_GIVEN_SEQUENCE 2u  /* use config.first_sequence */
#define BRENVO_RTP_GIVEN_TIMESTAMP 4u /* use config.first_timestamp */

typedef struct BrenvoRtpPacketizerConfig {
    unsigned ptime_ms;        /* frames per packet x 10 ms: 10-200, a multiple of 10; default 20 */
    int payload_type;         /* 0-127; default 18 */
    unsigned given;           /* BRENVO_RTP_GIVEN_* flags: which of the next three to use; default 0 */
    uint32_t ssrc;            /* otherwise random (RFC 3550 section 8) */
    uint16_t first_sequence;  /* otherwise random (section 5.1) */
    uint32_t first_timestamp; /* otherwise random (section 5.1) */
} BrenvoRtpPacketizerConfig;

/* What a packetizer has done, and what its next packet will carry. */
typedef struct BrenvoRtpPacketizerInfo {
    uint32_t ssrc;
    uint16_t first_sequence;
    uint32_t first_timestamp;
    uint16_t next_sequence;   /* of the next packet */
    uint32_t next_timestamp;  /* of the next frame given */
    uint64_t packets;         /* packets written */
    uint64_t payload_bytes;   /* payload bytes written (for an RTCP sender report) */
} BrenvoRtpPacketizerInfo;

/* Fills *config with the defaults (ptime 20 ms, payload type 18, random
 * SSRC, sequence number and timestamp). */
BRENVO_API void Brenvo_rtp_packetizer_defaults(BrenvoRtpPacketizerConfig* config);

/* Makes a packetizer; *handle receives it (0 on any error). Random values
 * come from the system's random source, drawn here once. */
BRENVO_API int Brenvo_rtp_init_packetizer(const BrenvoRtpPacketizerConfig* config, unsigned long* handle);

/* Gives the packetizer the next 10 ms, one call per frame time in order:
 *   BRENVO_RTP_SPEECH   frame is a 10-byte speech frame;
 *   BRENVO_RTP_SID      frame is a 2-byte SID frame: it ends the packet;
 *   BRENVO_RTP_SILENCE  nothing is sent for these 10 ms (frame unused, may be
 *                       NULL): the frames waiting are sent first.
 * A packet is written to packet[0..capacity) when it is complete (ptime
 * reached, a SID frame, or silence after frames), and *size receives its
 * length, else 0: at most one packet per call. The timestamp advances by 80
 * per call; the sequence number by 1 per packet; the marker bit is set on
 * the first packet with speech and on the first with speech after a SID
 * frame or silence. BRENVO_RTP_ERR_ROOM (nothing changed) when the packet
 * does not fit: BRENVO_RTP_MAX_PACKET_BYTES always does. */
BRENVO_API int Brenvo_rtp_packetize(unsigned long handle, int kind, const unsigned char* frame, unsigned char* packet,
                                    size_t capacity, size_t* size);

/* Writes the frames waiting, if any, as a shorter packet (at the end of a
 * stream); *size 0 when there were none. */
BRENVO_API int Brenvo_rtp_packetizer_flush(unsigned long handle, unsigned char* packet, size_t capacity, size_t* size);

BRENVO_API int Brenvo_rtp_packetizer_info(unsigned long handle, BrenvoRtpPacketizerInfo* info);

BRENVO_API int Brenvo_rtp_release_packetizer(unsigned long handle);

/* ---- Playout buffer ---- */

/* Playout modes. */
enum {
    /* What a phone would have played: packets pushed as they arrive, one
     * pull every 10 ms of the caller's clock. */
    BRENVO_RTP_BY_ARRIVAL = 1,
    /* What was sent: frames come out in timestamp order, each as soon as
     * it is known, whatever the arrival times (for captures). */
    BRENVO_RTP_BY_TIMESTAMP = 2
};

typedef struct BrenvoRtpPlayoutConfig {
    int mode;                 /* BRENVO_RTP_BY_ARRIVAL or BRENVO_RTP_BY_TIMESTAMP */
    int payload_type;         /* the payload type to play, 0-127; default 18 */
    int adaptive;             /* by arrival: 0 fixed delay, 1 adaptive; default 0 */
    /* By arrival: how long after its arrival the first frame of a talkspurt
     * plays (fixed), or the first talkspurt's delay (adaptive). By
     * timestamp: how far behind the newest frame a reordered packet may
     * come and still be played. 0-5000; default 60 by arrival, 1000 by
     * timestamp. */
    unsigned delay_ms;
    unsigned min_delay_ms;    /* adaptive: the bounds, min <= delay <= max <= 5000; default 20 and 500 */
    unsigned max_delay_ms;
    /* A timestamp jump (forward or back) longer than this starts a new
     * timeline and plays as silence: 100-600000; default 3000. */
    unsigned max_gap_ms;
    /* The longest run of lost frames to conceal; after it, silence until
     * the next frame: 0-600000; default 200 by arrival (a phone stops
     * concealing soon: a lost SID frame would otherwise conceal the whole
     * DTX gap), 3000 by timestamp (a gap in a capture is concealed up to
     * a few seconds). */
    unsigned max_conceal_ms;
} BrenvoRtpPlayoutConfig;

/* One 10 ms decision. */
typedef struct BrenvoRtpDecision {
    int kind;                 /* BRENVO_RTP_SPEECH, BRENVO_RTP_LOST or BRENVO_RTP_SILENCE */
    int fade;                 /* SILENCE: 1 on the first silent frame after speech or a lost frame */
    int sid;                  /* SILENCE: 1 when the frame time held a SID frame (its 2 bytes in frame) */
    uint32_t timestamp;       /* the RTP timestamp of the frame time (SPEECH, LOST; by timestamp also SILENCE) */
    unsigned char frame[BRENVO_FRAME_BYTES]; /* SPEECH: the frame to decode */
} BrenvoRtpDecision;

/* A stream's statistics. Sequence numbers, loss and jitter follow RFC 3550
 * appendix A.1 (probation of 2 packets, MAX_DROPOUT 3000, MAX_MISORDER 100,
 * 16-bit wrap cycles, restart after two sequential packets), A.3 and A.8;
 * totals are summed over the stream's sources (SSRCs) in turn. */
typedef struct BrenvoRtpStats {
    uint32_t ssrc;            /* the current source (0 before the first packet) */
    uint64_t packets;         /* well-formed packets of the payload type pushed, all of them */
    /* RFC 3550 */
    uint64_t expected;        /* A.3: extended highest sequence number - base + 1 */
    uint64_t received;        /* A.1: packets counted (duplicates and late ones too; the probation packet not) */
    int64_t lost;             /* A.3: expected - received; negative when duplicates outnumber losses */
    uint32_t extended_max_sequence; /* A.1, current source: cycles + highest sequence number */
    double jitter;            /* A.8, current source, in timestamp units */
    double max_jitter;        /* the largest and the mean of the estimate after each update */
    double mean_jitter;
    /* more */
    uint64_t malformed;       /* packets refused with a malformed code */
    uint64_t rtcp;            /* RTCP packets */
    uint64_t other_payload_type; /* RTP packets of another payload type; the current source's count in its sequence */
    uint64_t duplicates;      /* packets whose sequence number had been received */
    uint64_t reordered;       /* packets with a sequence number below the highest (A.1's misorder range), not duplicates */
    uint64_t late;            /* packets with a frame that came after its playout */
    uint64_t sequence_jumps;  /* packets held back as an unconfirmed sequence jump */
    uint64_t overflow;        /* packets with frames beyond the buffer */
    uint64_t empty;           /* packets with no frames at all */
    uint64_t ssrc_changes;    /* times the source changed */
    uint64_t talkspurts;      /* packets with speech that begin a talkspurt (see the README) */
    uint64_t speech_frames;   /* speech frames received (duplicates not) */
    uint64_t sid_frames;      /* SID frames received (duplicates not) */
    int frames_per_packet;    /* the most frequent number of speech frames in a packet with speech */
    int max_frames_per_packet;
    double max_delta_ms;      /* the longest time between the arrivals of two packets in a row */
    /* playout */
    uint64_t played_speech;   /* decisions, 10 ms each */
    uint64_t played_lost;
    uint64_t played_silence;
    unsigned delay_ms;        /* by arrival: the current talkspurt's delay */
} BrenvoRtpStats;

/* Fills *config with the defaults of the mode. */
BRENVO_API void Brenvo_rtp_playout_defaults(BrenvoRtpPlayoutConfig* config, int mode);

/* Makes a playout buffer; *handle receives it (0 on any error). */
BRENVO_API int Brenvo_rtp_init_playout(const BrenvoRtpPlayoutConfig* config, unsigned long* handle);

/* Gives the buffer one packet as received, with its arrival time in
 * microseconds on any clock that does not jump (a capture's times, a
 * monotonic clock; times beyond +-2^60 are taken as those). Returns BRENVO_RTP_OK when its frames are in the
 * buffer, else what became of it (a malformed code, BRENVO_RTP_RTCP,
 * BRENVO_RTP_OTHER_PAYLOAD_TYPE, BRENVO_RTP_DUPLICATE, BRENVO_RTP_LATE,
 * BRENVO_RTP_SEQUENCE_JUMP, BRENVO_RTP_OVERFLOW: counted, never an error),
 * or a refusal. The buffer follows a change of SSRC (counted), reading the
 * new source's first packet as the start of a new timeline. */
BRENVO_API int Brenvo_rtp_playout_push(unsigned long handle, const unsigned char* data, size_t size,
                                       int64_t arrival_us);

/* Takes the next 10 ms decision into *decision. By arrival: call it every
 * 10 ms with the time now (the same clock as the arrivals); it always
 * decides. By timestamp: now is unused; BRENVO_RTP_NOT_READY until enough
 * is known, so push a packet and pull until that. After finish: the frames
 * left, then BRENVO_RTP_END. */
BRENVO_API int Brenvo_rtp_playout_pull(unsigned long handle, int64_t now_us, BrenvoRtpDecision* decision);

/* No more packets will come: what is buffered plays out, then pulls return
 * BRENVO_RTP_END. */
BRENVO_API int Brenvo_rtp_playout_finish(unsigned long handle);

BRENVO_API int Brenvo_rtp_playout_stats(unsigned long handle, BrenvoRtpStats* stats);

BRENVO_API int Brenvo_rtp_release_playout(unsigned long handle);

/* ---- Playing a decision ---- */

/* Writes the decision's 80 samples through a decoder handle of brenvo.h:
 * SPEECH decodes the frame, LOST conceals (Brenvo_decoder_lost), SILENCE
 * with fade conceals one frame and fades it linearly to zero over the 10 ms
 * (no click), other SILENCE writes zeros and leaves the decoder as it was.
 * BRENVO_RTP_ERR_HANDLE when the decoder refuses the call. */
BRENVO_API int Brenvo_rtp_render(unsigned long decoder, const BrenvoRtpDecision* decision, short* samples);

#ifdef __cplusplus
}
#endif

#endif
