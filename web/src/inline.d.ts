// brenvo/inline: the same API, with the WebAssembly modules inside the
// JavaScript (nothing to fetch); the one feature detection picks is loaded.
export * from './index.js';
