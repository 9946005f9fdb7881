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
