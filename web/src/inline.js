// The self-contained entry: both modules inside this JavaScript as base64, for
// bundlers that cannot load a .wasm file, for file:// pages and for
// AudioWorklets (nothing fetched, no atob or TextDecoder). loadCodecSync()
// compiles and instantiates at once where the platform allows synchronous
// compilation (Workers, AudioWorklets, Node; not a page's main thread).
import { instantiateSync, makeApi, simdSupported } from './core.js';
import plain from './brenvo.inline.js';
import simd from './brenvo-simd.inline.js';

export { Codec, FRAME_BYTES, FRAME_SAMPLES, SAMPLE_RATE, SID_BYTES, instantiateSync, simdSupported, toFloat32, toInt16 } from './core.js';
export { readWav, writeWav } from './wav.js';

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

function fromBase64(text) {
  const value = new Uint8Array(128);
  for (let i = 0; i < 64; i++) value[ALPHABET.charCodeAt(i)] = i;
  let end = text.length;
  while (text[end - 1] === '=') end--;
  const out = new Uint8Array((end * 3) >> 2);
  let bits = 0, count = 0, at = 0;
  for (let i = 0; i < end; i++) {
    bits = ((bits << 6) | value[text.charCodeAt(i)]) & 0xffffff;
    count += 6;
    if (count >= 8) {
      count -= 8;
      out[at++] = (bits >> count) & 0xff;
    }
  }
  return out;
}

function bytes(useSimd) {
  return fromBase64(useSimd ? simd : plain);
}

export const { loadCodec, createEncoder, createDecoder, telephoneChannel, lossPattern } = makeApi((useSimd) =>
  WebAssembly.compile(bytes(useSimd)),
);

/** A Codec at once, compiled synchronously: for AudioWorklets and Workers. */
export function loadCodecSync(options = {}) {
  const module = options.module ?? new WebAssembly.Module(bytes(options.simd ?? simdSupported()));
  return instantiateSync(module, options);
}
