// The browser's entry (pages and Workers): the module is fetched from beside
// this file, which bundlers that understand new URL(..., import.meta.url) copy
// along. For bundlers that do not, and for AudioWorklets, use brenvo/inline.
import { makeApi } from './core.js';

export { Codec, FRAME_BYTES, FRAME_SAMPLES, SAMPLE_RATE, SID_BYTES, instantiateSync, simdSupported, toFloat32, toInt16 } from './core.js';
export { readWav, writeWav } from './wav.js';

async function compileFrom(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`brenvo: cannot load ${url}: HTTP ${response.status}`);
  // Streaming compilation needs the server to say application/wasm.
  if (WebAssembly.compileStreaming && response.headers.get('content-type')?.startsWith('application/wasm')) {
    return WebAssembly.compileStreaming(response);
  }
  return WebAssembly.compile(await response.arrayBuffer());
}

export const { loadCodec, createEncoder, createDecoder, telephoneChannel, lossPattern } = makeApi((simd) =>
  compileFrom(new URL(simd ? './brenvo-simd.wasm' : './brenvo.wasm', import.meta.url)),
);
