// brenvo/inline: the same API, with both WebAssembly modules inside the
// JavaScript (nothing to fetch), and a synchronous loader.
export * from './index.js';
import type { Codec, LoadOptions } from './index.js';

/**
 * A Codec at once: compiles the inlined module synchronously and
 * instantiates it. For AudioWorklets, Workers and Node; a page's main thread
 * refuses synchronous compilation of a module this large (use loadCodec()).
 */
export function loadCodecSync(options?: LoadOptions): Codec;
