// Node's entry: the module is read from the package's own folder.
import { readFile } from 'node:fs/promises';
import { makeApi } from './core.js';

export { Codec, FRAME_BYTES, FRAME_SAMPLES, SAMPLE_RATE, SID_BYTES, instantiateSync, simdSupported, toFloat32, toInt16 } from './core.js';
export { readWav, writeWav } from './wav.js';

export const { loadCodec, createEncoder, createDecoder, telephoneChannel, lossPattern } = makeApi(async (simd) =>
  WebAssembly.compile(await readFile(new URL(simd ? './brenvo-simd.wasm' : './brenvo.wasm', import.meta.url))),
);
