// brenvo/worklet: a Codec at once, for AudioWorklets.
export {
  Codec, Decoder, Encoder, FRAME_BYTES, FRAME_SAMPLES, Packetizer, PlayoutBuffer, PlayoutDecision, PlayoutStats, RtpPacket,
  RtpStatus, SAMPLE_RATE, SID_BYTES, instantiateSync, simdSupported, toFloat32, toInt16,
} from './index.js';
import type { Codec } from './index.js';

/**
 * Compiles the SIMD module inside this file and instantiates it, at once.
 * For AudioWorklets, Workers and Node; a page's main thread refuses
 * synchronous compilation of a module this large (use loadCodec() there).
 * Where the engine lacks WebAssembly SIMD, pass a module compiled from
 * brenvo.wasm (RangeError otherwise).
 */
export function loadCodecSync(options?: { module?: WebAssembly.Module; onMessage?: (line: string) => void }): Codec;
