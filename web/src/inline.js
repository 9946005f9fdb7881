// The entry for bundlers that cannot load a .wasm file, and for file://
// pages: both modules inside JavaScript as base64, each in a file of its own
// that is imported only when feature detection picks it, so a page loads one.
import { fromBase64 } from './base64.js';
import { makeApi } from './core.js';

export { Codec, FRAME_BYTES, FRAME_SAMPLES, SAMPLE_RATE, SID_BYTES, instantiateSync, simdSupported, toFloat32, toInt16 } from './core.js';
export { readWav, writeWav } from './wav.js';

export const { loadCodec, createEncoder, createDecoder, telephoneChannel, lossPattern } = makeApi(async (simd) => {
  const { default: base64 } = await (simd ? import('./brenvo-simd.inline.js') : import('./brenvo.inline.js'));
  return WebAssembly.compile(fromBase64(base64));
});
