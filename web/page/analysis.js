// Pictures of a signal for the page, made in the Worker: a spectrogram as
// RGBA pixels and a waveform as the least and greatest sample per column.
import FFT from 'fft.js';

const SIZE = 256; // 32 ms at 8 kHz: 31 Hz per bin
const HEIGHT = SIZE / 2;

// Dark blue through red to yellow for -90..0 dB.
function palette() {
  const colours = new Uint8ClampedArray(256 * 3);
  for (let i = 0; i < 256; i++) {
    const t = i / 255;
    colours[3 * i] = 255 * Math.min(1, 2.2 * t);
    colours[3 * i + 1] = 255 * Math.max(0, Math.min(1, 2 * t - 0.7));
    colours[3 * i + 2] = 255 * Math.max(0, Math.min(1, t < 0.35 ? 0.25 + 1.5 * t : 1.5 - 2.5 * t));
  }
  return colours;
}
const PALETTE = palette();

/** Spectrogram of 16-bit samples: width columns, 128 rows (0 Hz at the bottom), RGBA. */
export function spectrogram(samples, width) {
  const fft = new FFT(SIZE);
  const window = Float64Array.from({ length: SIZE }, (_, i) => 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / SIZE));
  const frame = new Array(SIZE).fill(0);
  const out = fft.createComplexArray();
  const pixels = new Uint8ClampedArray(width * HEIGHT * 4);
  const hop = Math.max(1, (samples.length - SIZE) / Math.max(1, width - 1));
  const norm = (SIZE / 4) * 32768; // a full-scale sine's peak bin
  for (let x = 0; x < width; x++) {
    const start = Math.round(x * hop);
    for (let i = 0; i < SIZE; i++) frame[i] = (samples[start + i] ?? 0) * window[i];
    fft.realTransform(out, frame);
    for (let k = 0; k < HEIGHT; k++) {
      const re = out[2 * k], im = out[2 * k + 1];
      const db = 10 * Math.log10((re * re + im * im) / (norm * norm) + 1e-12);
      const c = Math.max(0, Math.min(255, Math.round(((db + 90) / 90) * 255)));
      const at = ((HEIGHT - 1 - k) * width + x) * 4;
      pixels[at] = PALETTE[3 * c];
      pixels[at + 1] = PALETTE[3 * c + 1];
      pixels[at + 2] = PALETTE[3 * c + 2];
      pixels[at + 3] = 255;
    }
  }
  return { width, height: HEIGHT, pixels };
}

/** Least and greatest sample of each of width columns, interleaved. */
export function waveform(samples, width) {
  const out = new Int16Array(2 * width);
  const per = samples.length / width;
  for (let x = 0; x < width; x++) {
    let lo = 0, hi = 0;
    const end = Math.min(samples.length, Math.ceil((x + 1) * per));
    for (let i = Math.floor(x * per); i < end; i++) {
      if (samples[i] < lo) lo = samples[i];
      if (samples[i] > hi) hi = samples[i];
    }
    out[2 * x] = lo;
    out[2 * x + 1] = hi;
  }
  return out;
}
