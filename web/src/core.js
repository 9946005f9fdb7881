// The package's one implementation: the WebAssembly module's loader and the
// codec objects over it (the RTP objects in rtp.js, what they all share in
// instance.js). The entry points (node.js, browser.js, inline.js) only say
// where the module's bytes come from.
//
// Each Codec is one instance of the module with its own memory; the encoders,
// decoders, channels and RTP objects made from it live in that memory.
// Nothing here keeps state between Codecs: the only thing kept at module
// level is the compiled WebAssembly.Module, which is immutable. Nothing here
// needs TextDecoder, atob, Blob or fetch, so a Codec works in an AudioWorklet
// too.
//
// A further stream object of the module is one more class over its
// brenvo_web_* exports and one create method on Codec; the entry points and
// the loader need nothing.
import { Handle, Instance, byteView, cString, describe, fillRandom } from './instance.js';
import { Packetizer, PlayoutBuffer, parseRtp, renderDecision } from './rtp.js';

export const FRAME_SAMPLES = 80;
export const FRAME_BYTES = 10;
export const SID_BYTES = 2;
export const SAMPLE_RATE = 8000;
const CODEC_DELAY = 40;

// A module of one function returning a v128: valid only where the engine has
// 128-bit SIMD.
const SIMD_PROBE = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
]);

/** Whether this engine runs WebAssembly SIMD128 (and so the faster module). */
export function simdSupported() {
  return WebAssembly.validate(SIMD_PROBE);
}

// The imports of the standalone module: its only system calls are writes to
// standard output (the decoder's LSP stability notes), an empty environment,
// random bytes (an RTP packetizer's SSRC, first sequence number and
// timestamp) and the codec's stop on an impossible division.
function moduleImports(state, onMessage) {
  let line = '';
  const view = () => new DataView(state.memory.buffer);
  return {
    env: {
      emscripten_notify_memory_growth() {},
      getentropy(ptr, size) {
        fillRandom(new Uint8Array(state.memory.buffer, ptr, size));
        return 0;
      },
    },
    wasi_snapshot_preview1: {
      fd_write(fd, iovs, count, written) {
        const v = view();
        const bytes = new Uint8Array(state.memory.buffer);
        let n = 0;
        for (let k = 0; k < count; k++) {
          const ptr = v.getUint32(iovs + 8 * k, true), len = v.getUint32(iovs + 8 * k + 4, true);
          for (let i = 0; i < len; i++) {
            const c = bytes[ptr + i];
            if (c === 10) {
              if (onMessage) onMessage(line);
              line = '';
            } else {
              line += String.fromCharCode(c);
            }
          }
          n += len;
        }
        v.setUint32(written, n, true);
        return 0;
      },
      environ_sizes_get(count, size) {
        const v = view();
        v.setUint32(count, 0, true);
        v.setUint32(size, 0, true);
        return 0;
      },
      environ_get() {
        return 0;
      },
      fd_close() {
        return 0;
      },
      fd_seek() {
        return 70; // ESPIPE: standard output is not seekable
      },
      proc_exit(code) {
        throw new Error(`brenvo: the codec stopped (exit status ${code})`);
      },
    },
  };
}

function checkCount(n, what) {
  if (typeof n !== 'number' || !Number.isInteger(n)) {
    throw new TypeError(`${what} must be a whole number of frames, got ${typeof n === 'number' ? n : describe(n)}`);
  }
  if (n < 0) throw new RangeError(`${what} must not be negative, got ${n}`);
}

function frameBytes(data, what) {
  const bytes = byteView(data);
  if (!bytes) throw new TypeError(`${what} takes a Uint8Array of 10-byte frames, got ${describe(data)}`);
  return bytes;
}

class Encoder extends Handle {
  constructor(inst) {
    super(inst, inst.x.brenvo_web_encoder_new(), inst.x.brenvo_web_encoder_delete, 'encoder');
    this._pending = 0;
  }

  /** Samples held back until they make a whole frame (0..79). */
  get pendingSamples() {
    return this._pending;
  }

  encode(samples) {
    const e = this._live('encode');
    const x = this._inst.x;
    let bytes;
    if (samples instanceof Int16Array) {
      bytes = x.brenvo_web_encoder_push(e, this._inst.input(samples), samples.length);
    } else if (samples instanceof Float32Array) {
      bytes = x.brenvo_web_encoder_push_float(e, this._inst.input(samples), samples.length);
    } else {
      throw new TypeError(`encoder.encode() takes an Int16Array or a Float32Array of 8 kHz samples, got ${describe(samples)}`);
    }
    this._pending = (this._pending + samples.length) % FRAME_SAMPLES;
    return this._inst.output(Uint8Array, x.brenvo_web_encoder_output(e), bytes);
  }

  flush() {
    const e = this._live('flush');
    const x = this._inst.x;
    const bytes = x.brenvo_web_encoder_finish(e);
    this._pending = 0;
    return this._inst.output(Uint8Array, x.brenvo_web_encoder_output(e), bytes);
  }
}

class Decoder extends Handle {
  constructor(inst) {
    super(inst, inst.x.brenvo_web_decoder_new(), inst.x.brenvo_web_decoder_delete, 'decoder');
  }

  decode(frames) {
    const d = this._live('decode');
    const bytes = frameBytes(frames, 'decoder.decode()');
    const sid = bytes.length % FRAME_BYTES === SID_BYTES;
    if (bytes.length % FRAME_BYTES !== 0 && !sid) {
      throw new RangeError(
        `decoder.decode(): ${bytes.length} bytes are not whole 10-byte frames ` +
          '(optionally followed by one 2-byte SID frame)',
      );
    }
    const count = Math.floor(bytes.length / FRAME_BYTES);
    const x = this._inst.x;
    let made = 0;
    if (count > 0) made = x.brenvo_web_decoder_decode(d, this._inst.input(bytes.subarray(0, count * FRAME_BYTES)), count);
    const out = new Int16Array(made + (sid ? FRAME_SAMPLES : 0));
    if (made) out.set(new Int16Array(this._inst.buffer, x.brenvo_web_decoder_output(d), made));
    return out; // a SID frame's 80 samples stay silent
  }

  decodeFloat32(frames) {
    return toFloat32(this.decode(frames));
  }

  decodeLost(n = 1) {
    const d = this._live('decodeLost');
    checkCount(n, 'decoder.decodeLost(n): n');
    const x = this._inst.x;
    const made = x.brenvo_web_decoder_lost(d, n);
    return this._inst.output(Int16Array, x.brenvo_web_decoder_output(d), made);
  }

  render(decision) {
    return renderDecision(this._inst, this._live('render'), decision);
  }
}

/** 16-bit samples as floats in [-1, 1): s / 32768, exact both ways. */
export function toFloat32(samples) {
  const out = new Float32Array(samples.length);
  for (let i = 0; i < samples.length; i++) out[i] = samples[i] / 32768;
  return out;
}

/** Floats to 16-bit samples as the codec's input side does: x * 32768 rounded (halves away from zero), clipped. */
export function toInt16(samples) {
  const out = new Int16Array(samples.length);
  for (let i = 0; i < samples.length; i++) {
    const v = samples[i] * 32768;
    const r = v < 0 ? -Math.round(-v) : Math.round(v);
    out[i] = r > 32767 ? 32767 : r > -32768 ? r : -32768; // NaN too: -32768
  }
  return out;
}

function randomSeed() {
  const words = fillRandom(new Uint32Array(2));
  return (BigInt(words[1]) << 32n) | BigInt(words[0]);
}

// A seed as the two 32-bit halves of a 64-bit unsigned integer.
function seedHalves(seed) {
  let big;
  if (typeof seed === 'bigint') {
    big = seed;
  } else if (typeof seed === 'number' && Number.isSafeInteger(seed)) {
    big = BigInt(seed);
  } else {
    throw new TypeError(`seed must be a whole number or a BigInt from 0 to 2^64 - 1, got ${typeof seed === 'number' ? seed : describe(seed)}`);
  }
  if (big < 0n || big >= 1n << 64n) throw new RangeError(`seed must be from 0 to 2^64 - 1, got ${big}`);
  return [Number(big & 0xffffffffn), Number(big >> 32n), big];
}

function lossNumber(value, name) {
  if (value === undefined) return 0;
  if (typeof value !== 'number') throw new TypeError(`${name} must be a number, got ${describe(value)}`);
  return value;
}

// The input of a channel as 16-bit mono or interleaved float, with its
// channel count and length in frames (samples per channel).
function channelInput(input) {
  if (input instanceof Int16Array) return { int16: input, channels: 1, length: input.length, float: false };
  if (input instanceof Float32Array) return { interleaved: input, channels: 1, length: input.length, float: true };
  let planes = input;
  if (input && typeof input.getChannelData === 'function' && typeof input.numberOfChannels === 'number') {
    planes = [];
    for (let c = 0; c < input.numberOfChannels; c++) planes.push(input.getChannelData(c));
  }
  if (Array.isArray(planes) && planes.length > 0 && planes.every((p) => p instanceof Float32Array)) {
    const length = planes[0].length;
    if (!planes.every((p) => p.length === length)) throw new RangeError('every channel must have the same length');
    const interleaved = new Float32Array(length * planes.length);
    for (let c = 0; c < planes.length; c++) {
      const p = planes[c];
      for (let i = 0; i < length; i++) interleaved[i * planes.length + c] = p[i];
    }
    return { interleaved, channels: planes.length, length, float: true };
  }
  throw new TypeError(
    `telephoneChannel() takes an Int16Array, a Float32Array, an array of Float32Array channels or an AudioBuffer, got ${describe(input)}`,
  );
}

/** One instance of the codec module; see index.d.ts. */
export class Codec {
  constructor(instance, state) {
    this._inst = new Instance(instance, state);
  }

  /** The codec library's version, e.g. "0.1.0". */
  get version() {
    return cString(this._inst.x.memory, this._inst.x.brenvo_web_version());
  }

  createEncoder() {
    return new Encoder(this._inst);
  }

  createDecoder() {
    return new Decoder(this._inst);
  }

  parseRtp(packet, options = {}) {
    return parseRtp(this._inst, packet, options);
  }

  createPacketizer(options = {}) {
    return new Packetizer(this._inst, options);
  }

  createPlayoutBuffer(options = {}) {
    return new PlayoutBuffer(this._inst, options);
  }

  // Checks loss settings as the tool does; returns the values to use.
  _lossSettings(options) {
    const loss = lossNumber(options.loss, 'loss');
    const burst = lossNumber(options.burst, 'burst');
    const problem = cString(this._inst.x.memory, this._inst.x.brenvo_web_loss_problem(loss, burst));
    if (problem) throw new RangeError(problem);
    const [low, high, seed] = seedHalves(options.seed === undefined ? randomSeed() : options.seed);
    return { loss, burst, low, high, seed };
  }

  lossPattern(frames, options = {}) {
    checkCount(frames, 'lossPattern(frames): frames');
    const s = this._lossSettings(options);
    const x = this._inst.x;
    const lost = new Uint8Array(frames);
    const ptr = this._inst.input(lost);
    if (!x.brenvo_web_loss_pattern(s.loss, s.burst, s.low, s.high, ptr, frames)) throw new RangeError('refused loss settings');
    lost.set(new Uint8Array(this._inst.buffer, ptr, frames));
    return lost;
  }

  telephoneChannel(input, options = {}) {
    const rate = options.sampleRate ?? input?.sampleRate ?? SAMPLE_RATE;
    if (rate !== SAMPLE_RATE) {
      throw new RangeError(
        `telephoneChannel(): a Codec takes 8000 Hz input, got sampleRate ${rate}; ` +
          'the package-level telephoneChannel() resamples other rates where the platform can',
      );
    }
    const s = this._lossSettings(options);
    const source = channelInput(input);
    const align = options.align ?? true;
    const x = this._inst.x;
    const c = x.brenvo_web_channel_new(s.loss, s.burst, s.low, s.high, align ? 1 : 0);
    if (!c) throw new RangeError('brenvo: out of memory for a channel');
    try {
      // At most the input and one frame more come out (the padding at the end).
      const out = new Int16Array(source.length + CODEC_DELAY + FRAME_SAMPLES);
      let filled = 0;
      const take = (n) => {
        out.set(new Int16Array(this._inst.buffer, x.brenvo_web_channel_output(c), n), filled);
        filled += n;
      };
      const block = 4096;
      for (let at = 0; at < source.length; at += block) {
        const n = Math.min(block, source.length - at);
        if (source.int16) {
          take(x.brenvo_web_channel_push(c, this._inst.input(source.int16.subarray(at, at + n)), n));
        } else {
          const part = source.interleaved.subarray(at * source.channels, (at + n) * source.channels);
          take(x.brenvo_web_channel_push_float(c, this._inst.input(part), n, source.channels));
        }
      }
      take(x.brenvo_web_channel_finish(c));
      const samples = out.slice(0, filled);
      return {
        samples: source.float ? toFloat32(samples) : samples,
        sampleRate: SAMPLE_RATE,
        frames: x.brenvo_web_channel_frames(c),
        lost: x.brenvo_web_channel_lost(c),
        seed: s.seed,
      };
    } finally {
      x.brenvo_web_channel_delete(c);
    }
  }
}

/** Instantiates a compiled module synchronously (an AudioWorklet's way). */
export function instantiateSync(module, options = {}) {
  const state = {};
  const instance = new WebAssembly.Instance(module, moduleImports(state, options.onMessage));
  state.memory = instance.exports.memory;
  instance.exports._initialize();
  return new Codec(instance, state);
}

async function instantiate(module, options) {
  const state = {};
  const instance = await WebAssembly.instantiate(module, moduleImports(state, options.onMessage));
  state.memory = instance.exports.memory;
  instance.exports._initialize();
  return new Codec(instance, state);
}

// Resamples mono float audio with the platform's own resampler (Web Audio's
// OfflineAudioContext), to length samples at rate `to`.
async function resample(samples, from, to, length) {
  const Offline = globalThis.OfflineAudioContext;
  const ctx = new Offline(1, length, to);
  const buffer = ctx.createBuffer(1, samples.length, from);
  buffer.copyToChannel(samples, 0);
  const node = ctx.createBufferSource();
  node.buffer = buffer;
  node.connect(ctx.destination);
  node.start();
  return (await ctx.startRendering()).getChannelData(0);
}

function mono(source) {
  if (!source.float) return toFloat32(source.int16);
  if (source.channels === 1) return source.interleaved;
  const out = new Float32Array(source.length);
  const scale = 1 / source.channels;
  for (let i = 0; i < source.length; i++) {
    let sum = 0;
    for (let c = 0; c < source.channels; c++) sum += source.interleaved[i * source.channels + c];
    out[i] = sum * scale;
  }
  return out;
}

/**
 * The package-level API for an entry point, given how it obtains the compiled
 * module: compile(simd) -> Promise<WebAssembly.Module>.
 */
export function makeApi(compile) {
  const compiled = new Map();
  function moduleFor(options) {
    if (options.module instanceof WebAssembly.Module) return Promise.resolve(options.module);
    const simd = options.simd ?? simdSupported();
    if (simd && !simdSupported()) throw new RangeError('simd: true, but this engine has no WebAssembly SIMD');
    let p = compiled.get(simd);
    if (!p) {
      p = compile(simd);
      compiled.set(simd, p);
      p.catch(() => compiled.delete(simd));
    }
    return p;
  }

  async function loadCodec(options = {}) {
    return instantiate(await moduleFor(options), options);
  }

  async function createEncoder(options = {}) {
    return (await loadCodec(options)).createEncoder();
  }

  async function createDecoder(options = {}) {
    return (await loadCodec(options)).createDecoder();
  }

  async function telephoneChannel(input, options = {}) {
    const codec = options.codec ?? (await loadCodec(options));
    const rate = options.sampleRate ?? input?.sampleRate ?? SAMPLE_RATE;
    if (rate === SAMPLE_RATE) return codec.telephoneChannel(input, { ...options, sampleRate: SAMPLE_RATE });
    if (typeof rate !== 'number' || !(rate > 0)) throw new RangeError(`sampleRate must be a positive number of Hz, got ${rate}`);
    if (typeof globalThis.OfflineAudioContext !== 'function') {
      throw new RangeError(
        `telephoneChannel(): input at ${rate} Hz needs resampling, and this platform has no OfflineAudioContext; ` +
          'resample to 8000 Hz first',
      );
    }
    const source = channelInput(input);
    const x = mono(source);
    const narrow = await resample(x, rate, SAMPLE_RATE, Math.ceil((x.length * SAMPLE_RATE) / rate));
    const coded = codec.telephoneChannel(narrow, { ...options, sampleRate: SAMPLE_RATE });
    const wide = await resample(coded.samples, SAMPLE_RATE, rate, x.length);
    const out = source.float ? wide : toInt16(wide);
    return { ...coded, samples: out, sampleRate: rate };
  }

  async function lossPattern(frames, options = {}) {
    return (options.codec ?? (await loadCodec(options))).lossPattern(frames, options);
  }

  return { loadCodec, createEncoder, createDecoder, telephoneChannel, lossPattern };
}
