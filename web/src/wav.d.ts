// brenvo/wav: the WAV helpers alone, without the codec.
export { readWav, writeWav, WavData } from './index.js';
