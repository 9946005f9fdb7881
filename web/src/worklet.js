// The entry for AudioWorklets (and anywhere a Codec is wanted at once): the
// SIMD module inside this JavaScript, compiled and instantiated
// synchronously, with nothing fetched and no atob, TextDecoder or Blob.
// Every engine with AudioWorklet and WebAssembly SIMD runs it; elsewhere pass
// a module compiled from brenvo.wasm as options.module.
import { fromBase64 } from './base64.js';
import { instantiateSync, simdSupported } from './core.js';
import simd from './brenvo-simd.inline.js';

export { Codec, FRAME_BYTES, FRAME_SAMPLES, SAMPLE_RATE, SID_BYTES, instantiateSync, simdSupported, toFloat32, toInt16 } from './core.js';

/** A Codec at once (synchronous compilation: AudioWorklets, Workers, Node; not a page's main thread). */
export function loadCodecSync(options = {}) {
  if (options.module) return instantiateSync(options.module, options);
  if (!simdSupported()) {
    throw new RangeError('brenvo/worklet: this engine has no WebAssembly SIMD; pass { module } compiled from brenvo.wasm');
  }
  return instantiateSync(new WebAssembly.Module(fromBase64(simd)), options);
}
