/**
 * brenvo: the 8 kbit/s CS-ACELP speech codec in WebAssembly.
 *
 * Speech is 8 kHz mono; every 80 samples (10 ms) become one 10-byte frame
 * and back. All arithmetic is 16/32-bit integer, so every byte and sample is
 * the same as the native library's on any host.
 *
 * ```js
 * import { createEncoder, createDecoder } from 'brenvo';
 * const enc = await createEncoder();
 * const frames = enc.encode(samples);       // Int16Array or Float32Array at 8 kHz
 * const dec = await createDecoder();
 * const speech = dec.decode(frames);        // Int16Array, 40 samples (5 ms) late
 * const gap = dec.decodeLost(3);            // conceal three lost frames
 * enc.close(); dec.close();
 * ```
 *
 * RTP (payload type 18, 10-byte frames and an optional 2-byte SID frame per
 * packet) through the library's RTP layer, compiled into the module:
 *
 * ```js
 * const codec = await loadCodec();
 * const playout = codec.createPlayoutBuffer();         // by arrival, 60 ms delay
 * const decoder = codec.createDecoder();
 * socket.on('message', (packet) => playout.push(packet, performance.now()));
 * setInterval(() => play(decoder.render(playout.pull(performance.now()))), 10);
 * ```
 */

/** Samples per frame: 10 ms at 8 kHz. */
export const FRAME_SAMPLES: 80;
/** Bytes per compressed frame. */
export const FRAME_BYTES: 10;
/** Bytes of a SID (silence description) frame, as RTP payloads may end with one. */
export const SID_BYTES: 2;
/** The codec's sample rate, Hz. */
export const SAMPLE_RATE: 8000;

/** Options for loading the WebAssembly module. */
export interface LoadOptions {
  /**
   * Use the SIMD128 module (true) or the one without SIMD (false). Default:
   * the SIMD module where the engine has WebAssembly SIMD. Both give the
   * same bits; SIMD is faster. true where the engine lacks SIMD: RangeError.
   */
  simd?: boolean;
  /** An already compiled module (either build), e.g. posted from another thread. */
  module?: WebAssembly.Module;
  /**
   * Receives the codec's diagnostic lines (the decoder's
   * "lsp_stability warning ..." on damaged frames). Default: dropped.
   */
  onMessage?: (line: string) => void;
}

/** Losses of the simulated telephone channel, defined exactly as the brenvo tool's --loss, --burst, --seed. */
export interface LossOptions {
  /** Long-run share of lost frames, percent, 0 to 100. Default 0. */
  loss?: number;
  /**
   * Mean length of a run of lost frames (>= 1); 0 (default) loses frames
   * independently. With bursts, loss can be at most 100 * burst / (burst + 1).
   */
  burst?: number;
  /** Seed of the losses, 0 to 2^64 - 1; the same seed loses the same frames. Default: drawn at random (and reported). */
  seed?: number | bigint;
}

export interface ChannelOptions extends LossOptions, LoadOptions {
  /** Rate of the input, Hz. Default: the AudioBuffer's, else 8000. */
  sampleRate?: number;
  /**
   * Take the codec's 40-sample delay out, so the output lines up with the
   * input and is exactly as long (default true); false leaves it 5 ms late.
   */
  align?: boolean;
  /** Run on this Codec instead of loading a new one. */
  codec?: Codec;
}

/** Audio a channel takes: 16-bit mono, float mono, float channels, or an AudioBuffer (down-mixed to their mean). */
export type ChannelInput = Int16Array | Float32Array | Float32Array[] | AudioBufferLike;

/** What telephoneChannel needs of an AudioBuffer. */
export interface AudioBufferLike {
  readonly sampleRate: number;
  readonly numberOfChannels: number;
  getChannelData(channel: number): Float32Array;
}

export interface ChannelResult<T extends Int16Array | Float32Array> {
  /** The coded speech, mono, at sampleRate: Int16Array for Int16Array input, else Float32Array (16-bit value / 32768). */
  samples: T;
  sampleRate: number;
  /** Codec frames sent. */
  frames: number;
  /** Of them, lost in the channel (and concealed by the decoder). */
  lost: number;
  /** The seed used (the one drawn, when none was given). */
  seed: bigint;
}

/** One stream of speech to frames. Calls continue the stream. */
export interface Encoder {
  /**
   * Encodes every whole frame of the samples so far (8 kHz mono; floats in
   * [-1, 1) are rounded to 16 bits as the brenvo tool does) and returns the
   * frames, 10 bytes each. Samples that do not fill a frame wait for the
   * next call. TypeError for any other input.
   */
  encode(samples: Int16Array | Float32Array): Uint8Array;
  /** Encodes the samples still waiting, padded with silence to a whole frame (none if none wait). */
  flush(): Uint8Array;
  /** Samples waiting for a whole frame, 0 to 79. */
  readonly pendingSamples: number;
  /** Releases the encoder (also done when it is garbage-collected); later calls throw a TypeError. */
  close(): void;
  readonly closed: boolean;
}

/** One stream of frames to speech. Calls continue the stream. */
export interface Decoder {
  /**
   * Decodes whole 10-byte frames; 80 samples each. Ten zero bytes are a lost
   * frame and are concealed. A trailing 2-byte SID frame (as RTP payloads
   * carry) gives 80 samples of silence. Any other length: RangeError. Any
   * bytes decode: damaged frames are concealed, never an error.
   */
  decode(frames: Uint8Array | ArrayBuffer): Int16Array;
  /** decode() as floats: 16-bit value / 32768, for Web Audio. */
  decodeFloat32(frames: Uint8Array | ArrayBuffer): Float32Array;
  /** Conceals n lost frames (default 1): 80 * n samples. */
  decodeLost(n?: number): Int16Array;
  /**
   * The 80 samples of one playout decision (of any Codec's playout buffer),
   * as the library's render plays them: speech decodes its frame, lost
   * conceals, silence with fade conceals one frame faded linearly to zero
   * over its 10 ms (no click), other silence is zeros and leaves the decoder
   * as it was. Decisions 'not-ready' and 'end' have no samples: RangeError.
   */
  render(decision: PlayoutDecision): Int16Array;
  /** Releases the decoder (also done when it is garbage-collected); later calls throw a TypeError. */
  close(): void;
  readonly closed: boolean;
}

/**
 * One instance of the WebAssembly module. The encoders and decoders made from
 * one Codec share its memory (cheap: use one Codec for many streams); Codecs
 * share nothing. Use objects of one Codec from one thread.
 */
export interface Codec {
  /** The codec library's version, e.g. "0.1.0". */
  readonly version: string;
  createEncoder(): Encoder;
  createDecoder(): Decoder;
  /**
   * Speech at 8 kHz through a telephone channel: encoded, frames lost as the
   * loss model says, lost frames concealed, decoded. Byte for byte what
   * `brenvo roundtrip --loss L --burst B --seed S` gives for an 8 kHz file.
   * Other rates: RangeError (use the package-level telephoneChannel()).
   */
  telephoneChannel<T extends ChannelInput>(
    input: T,
    options?: ChannelOptions,
  ): ChannelResult<T extends Int16Array ? Int16Array : Float32Array>;
  /** Which of `frames` frames the channel loses with these settings: 1 lost, 0 received. */
  lossPattern(frames: number, options?: LossOptions): Uint8Array;
  /**
   * Reads one RTP packet: its header fields and where its frames are. Never
   * throws for what the bytes hold: a packet that is not of this codec's
   * payload, or malformed, says so in `status`. The payload, frames, SID
   * frame and extension data are views of the bytes given (not copies).
   */
  parseRtp(packet: Uint8Array | ArrayBuffer, options?: { payloadType?: number }): RtpPacket;
  /** Frames into RTP packets (one packetizer per stream sent). */
  createPacketizer(options?: PacketizerOptions): Packetizer;
  /** A jitter buffer for one received stream (one per SSRC). */
  createPlayoutBuffer(options?: PlayoutOptions): PlayoutBuffer;
}

/**
 * What became of a packet. 'ok': read (parseRtp) or buffered (push). The
 * malformed cases, each its own status (the packet is never read further):
 * - 'short-header': fewer than the 12 bytes of the fixed header;
 * - 'bad-version': the version is not 2;
 * - 'short-csrc-list': the CSRC count runs past the end;
 * - 'short-extension': the extension's 4-byte header runs past the end;
 * - 'extension-overrun': the extension's length runs past the end;
 * - 'zero-padding': the padding count (the last byte) is 0;
 * - 'padding-overrun': the padding count is larger than the payload;
 * - 'bad-payload-length': the payload is neither 10 n nor 10 n + 2 bytes;
 * - 'too-many-frames': more than 200 ms (20 frames, a SID frame counting as one).
 * Well-formed packets that are not played:
 * - 'rtcp': RTCP on the same port (second byte 192-223);
 * - 'other-payload-type': RTP of another payload type (telephone events...);
 * and from push only: 'duplicate' (dropped), 'late' (came after its
 * playout: played as lost), 'sequence-jump' (a large jump in sequence
 * numbers, held back until the next packet confirms it), 'overflow'
 * (frames beyond what the buffer holds: pull is not being called).
 * None of them is an error.
 */
export type RtpStatus =
  | 'ok'
  | 'short-header'
  | 'bad-version'
  | 'short-csrc-list'
  | 'short-extension'
  | 'extension-overrun'
  | 'zero-padding'
  | 'padding-overrun'
  | 'bad-payload-length'
  | 'too-many-frames'
  | 'rtcp'
  | 'other-payload-type'
  | 'duplicate'
  | 'late'
  | 'sequence-jump'
  | 'overflow';

/** One packet as parseRtp reads it. For a malformed packet, the fields read before the fault; the rest 0, null or empty. */
export interface RtpPacket {
  status: Exclude<RtpStatus, 'duplicate' | 'late' | 'sequence-jump' | 'overflow'>;
  /** M: set on the first packet of a talkspurt. */
  marker: boolean;
  payloadType: number;
  /** 0 to 65535. */
  sequence: number;
  /** In 8 kHz units: that of the first sample of the first frame. */
  timestamp: number;
  ssrc: number;
  /** The contributing sources (0 to 15 of them). */
  csrc: number[];
  /** The header extension: its profile-defined first 16 bits and its data (a view). */
  extension: { profile: number; data: Uint8Array } | null;
  /** Bytes of padding removed from the end, the count byte included. */
  padding: number;
  /** The payload without padding (a view): speech frames and maybe a SID frame, which decoder.decode() takes as it is. */
  payload: Uint8Array;
  /** The 10-byte speech frames, oldest first (views); none unless 'ok'. */
  frames: Uint8Array[];
  /** The 2-byte SID (comfort noise) frame that ends the payload (a view), or null. */
  sid: Uint8Array | null;
}

export interface PacketizerOptions {
  /** Milliseconds of frames per packet: 10 to 200, a multiple of 10. Default 20. */
  ptimeMs?: number;
  /** 0 to 127. Default 18. */
  payloadType?: number;
  /**
   * The SSRC (0 to 2^32 - 1), first sequence number (0 to 65535) and first
   * timestamp (0 to 2^32 - 1); each one not given is drawn at random, with
   * the platform's crypto.getRandomValues where it has one, else (an
   * AudioWorklet, Node 18) with Math.random.
   */
  ssrc?: number;
  sequence?: number;
  timestamp?: number;
}

/**
 * Frames into RTP packets: each call takes the next 10 ms frame times and
 * returns the packets they complete (copies, ready to send). V=2, no CSRCs,
 * extension or padding; the sequence number goes up by one per packet, the
 * timestamp by 80 per frame time; the marker bit is set on the first packet
 * with speech and on the first with speech after a SID frame or silence.
 */
export interface Packetizer {
  /** Any number of 10-byte speech frames (an encoder's output), one frame time each. Other lengths: RangeError. */
  speech(frames: Uint8Array): Uint8Array[];
  /** A 2-byte SID frame, one frame time: it ends the packet (so exactly one packet comes back). */
  sid(frame: Uint8Array): Uint8Array[];
  /** n frame times (default 1) with nothing sent (DTX): the frames waiting go out first. */
  silence(n?: number): Uint8Array[];
  /** The frames waiting as a shorter packet, at the end of a stream (none if none wait). */
  flush(): Uint8Array[];
  info(): PacketizerInfo;
  close(): void;
  readonly closed: boolean;
}

export interface PacketizerInfo {
  ssrc: number;
  firstSequence: number;
  firstTimestamp: number;
  /** Of the next packet. */
  nextSequence: number;
  /** Of the next frame time. */
  nextTimestamp: number;
  /** Packets and payload bytes written (for an RTCP sender report). */
  packets: number;
  payloadBytes: number;
}

export interface PlayoutOptions {
  /**
   * 'arrival' (default): what a phone would have played. push each packet as
   * it arrives and pull every 10 ms of the same clock; a talkspurt's first
   * frame plays at the first pull at or after its arrival plus the delay,
   * and the frames after it one per pull. 'timestamp': what was sent (for
   * captures): frames come out in timestamp order whatever the arrival
   * order; push a packet, then pull until 'not-ready'.
   */
  mode?: 'arrival' | 'timestamp';
  /** The payload type to play, 0 to 127. Default 18. */
  payloadType?: number;
  /**
   * By arrival: how long after its arrival a talkspurt's first frame plays
   * (default 60), the first talkspurt's when adaptive. By timestamp: how far
   * behind the newest frame a reordered packet may come and still play
   * (default 1000). 0 to 5000.
   */
  delayMs?: number;
  /**
   * By arrival: move the delay at each talkspurt start to what the last 500
   * packets' transit times need, between minDelayMs (default 20) and
   * maxDelayMs (default 500, at most 5000). Default false.
   */
  adaptive?: boolean;
  minDelayMs?: number;
  maxDelayMs?: number;
  /** A timestamp jump longer than this starts a new timeline and plays as silence: 100 to 600000. Default 3000. */
  maxGapMs?: number;
  /** The longest run of lost frames to conceal, then silence: 0 to 600000. Default 200 by arrival, 3000 by timestamp. */
  maxConcealMs?: number;
}

/**
 * One 10 ms decision of a playout buffer. timestamp: the frame time's RTP
 * timestamp (speech, lost; by timestamp also silence). fade: on the first
 * silent frame after speech or a lost frame (render fades there). sid: the
 * SID frame's 2 bytes when the frame time held one. 'not-ready' (by
 * timestamp: push more) and 'end' (after finish: all played) are not frame
 * times.
 */
export type PlayoutDecision =
  | { kind: 'speech'; timestamp: number; fade: false; frame: Uint8Array; sid: null }
  | { kind: 'lost'; timestamp: number; fade: false; frame: null; sid: null }
  | { kind: 'silence'; timestamp: number; fade: boolean; frame: null; sid: Uint8Array | null }
  | { kind: 'not-ready' | 'end'; timestamp: 0; fade: false; frame: null; sid: null };

/** A jitter buffer for one stream: packets in, one decision per 10 ms out; decoder.render() plays it. */
export interface PlayoutBuffer {
  readonly mode: 'arrival' | 'timestamp';
  /**
   * One packet as received, with its arrival time in milliseconds on a clock
   * that does not jump (performance.now(), a capture's times). Returns what
   * became of it; a packet pushed after finish() is a TypeError.
   */
  push(packet: Uint8Array | ArrayBuffer, arrivalMs: number): RtpStatus;
  /**
   * The next decision. By arrival: call it every 10 ms with the time now
   * (same clock as the arrivals); it always decides. By timestamp: nowMs is
   * not needed; 'not-ready' until enough is known. After finish(): what is
   * left, then 'end'.
   */
  pull(nowMs?: number): PlayoutDecision;
  /** No more packets will come: what is buffered plays out at once, then pulls give 'end'. */
  finish(): void;
  stats(): PlayoutStats;
  close(): void;
  readonly closed: boolean;
}

/** A stream's statistics; sequence numbers, loss and jitter as RFC 3550 appendix A.1, A.3 and A.8 define them. */
export interface PlayoutStats {
  /** The current source (0 before the first packet). */
  ssrc: number;
  /** Well-formed packets of the payload type pushed. */
  packets: number;
  /** Extended highest sequence number - base + 1. */
  expected: number;
  /** Packets counted (duplicates and late ones too; not the first, on probation). */
  received: number;
  /** expected - received: negative when duplicates outnumber losses. */
  lost: number;
  extendedMaxSequence: number;
  /** Interarrival jitter of the current source, in timestamp units (1/8 ms); its largest and its mean value. */
  jitter: number;
  maxJitter: number;
  meanJitter: number;
  malformed: number;
  rtcp: number;
  otherPayloadType: number;
  duplicates: number;
  reordered: number;
  late: number;
  sequenceJumps: number;
  overflow: number;
  /** Packets with no frames at all. */
  empty: number;
  ssrcChanges: number;
  /** Packets with speech that start a talkspurt. */
  talkspurts: number;
  speechFrames: number;
  sidFrames: number;
  /** The most frequent number of speech frames in a packet with speech, and the most. */
  framesPerPacket: number;
  maxFramesPerPacket: number;
  /** The longest time between two packets' arrivals. */
  maxDeltaMs: number;
  /** Decisions taken, 10 ms each. */
  playedSpeech: number;
  playedLost: number;
  playedSilence: number;
  /** By arrival: the current talkspurt's delay. */
  delayMs: number;
}

/** Loads a new instance of the module (compiled once per build, then reused). */
export function loadCodec(options?: LoadOptions): Promise<Codec>;
/** A new encoder on a Codec of its own. For many streams, use one Codec's createEncoder(). */
export function createEncoder(options?: LoadOptions): Promise<Encoder>;
/** A new decoder on a Codec of its own. For many streams, use one Codec's createDecoder(). */
export function createDecoder(options?: LoadOptions): Promise<Decoder>;
/**
 * The telephone channel at any rate. At 8 kHz it is Codec.telephoneChannel.
 * Other rates are resampled to 8 kHz and back with the platform's own
 * resampler (Web Audio's OfflineAudioContext), so they are NOT byte-identical
 * to the brenvo tool, which resamples with libsoxr; where the platform has no
 * OfflineAudioContext (Node), other rates are a RangeError.
 */
export function telephoneChannel<T extends ChannelInput>(
  input: T,
  options?: ChannelOptions,
): Promise<ChannelResult<T extends Int16Array ? Int16Array : Float32Array>>;
/** Codec.lossPattern on a new Codec (or options.codec). */
export function lossPattern(frames: number, options?: LossOptions & LoadOptions & { codec?: Codec }): Promise<Uint8Array>;

/** Instantiates a compiled module synchronously (Workers, AudioWorklets). */
export function instantiateSync(module: WebAssembly.Module, options?: { onMessage?: (line: string) => void }): Codec;
/** Whether this engine has WebAssembly SIMD128. */
export function simdSupported(): boolean;
/** 16-bit samples as floats: s / 32768 (exact both ways). */
export function toFloat32(samples: Int16Array): Float32Array;
/** Floats to 16-bit samples: x * 32768 rounded (halves away from zero) and clipped, as the codec's input side does. */
export function toInt16(samples: Float32Array): Int16Array;

/** A WAV file's samples: Int16Array channels for 16-bit files (exact), Float32Array in [-1, 1) otherwise. */
export interface WavData {
  sampleRate: number;
  channels: Int16Array[] | Float32Array[];
}
/** Reads a WAV file (8/16/24/32-bit PCM, 32-bit float, any channel count). RangeError for anything else. */
export function readWav(bytes: Uint8Array | ArrayBuffer): WavData;
/** A 16-bit PCM mono WAV file of the samples. */
export function writeWav(samples: Int16Array, sampleRate?: number): Uint8Array;
