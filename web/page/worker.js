// The page's Worker: everything heavy happens here, so the page stays
// responsive. Messages in: { run: { channels, sampleRate, loss, burst, seed,
// width } } and { bench: { simd, seconds } }; out: the coded speech, its
// frames and loss pattern (for the AudioWorklet), pictures, speed, and the
// SHA-256 of the coded samples (16-bit little-endian, as the tests hash).
import { loadCodec, simdSupported, toInt16 } from 'brenvo/inline';
import { spectrogram, waveform } from './analysis.js';

const CODEC_DELAY = 40;

async function sha256(samples) {
  const bytes = new Uint8Array(samples.length * 2);
  const view = new DataView(bytes.buffer);
  for (let i = 0; i < samples.length; i++) view.setInt16(2 * i, samples[i], true);
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// The codec's input as the channel sees it: 16-bit mono (16-bit mono files
// as they are; others down-mixed to the mean and rounded).
function monoInt16(channels) {
  if (channels.length === 1 && channels[0] instanceof Int16Array) return channels[0];
  const planes = channels.map((c) => (c instanceof Int16Array ? Float32Array.from(c, (v) => v / 32768) : c));
  const mean = new Float32Array(planes[0].length);
  for (const p of planes) for (let i = 0; i < p.length; i++) mean[i] += p[i] / planes.length;
  return toInt16(mean);
}

const codecs = new Map();
async function codecFor(simd) {
  if (!codecs.has(simd)) codecs.set(simd, await loadCodec({ simd }));
  return codecs.get(simd);
}

async function run({ channels, loss, burst, seed, width }) {
  const simd = simdSupported();
  const codec = await codecFor(simd);
  const input = channels.length === 1 && channels[0] instanceof Int16Array ? channels[0] : channels.map((c) =>
    c instanceof Int16Array ? Float32Array.from(c, (v) => v / 32768) : c);
  const options = { loss, burst, seed: BigInt(seed) };
  const started = performance.now();
  const result = codec.telephoneChannel(input, options);
  const seconds = (performance.now() - started) / 1000;
  const coded = result.samples instanceof Int16Array ? result.samples : toInt16(result.samples);
  const original = monoInt16(channels);
  const difference = coded.map((v, i) => Math.max(-32768, Math.min(32767, v - original[i])));

  // The same channel as frames and a loss pattern, for the AudioWorklet
  // decoder: the encoder's input padded as the aligned channel pads it.
  const encoder = codec.createEncoder();
  const padded = new Int16Array(original.length + CODEC_DELAY);
  padded.set(original);
  const head = encoder.encode(padded), tail = encoder.flush();
  const frames = new Uint8Array(head.length + tail.length);
  frames.set(head);
  frames.set(tail, head.length);
  encoder.close();
  const lost = codec.lossPattern(frames.length / 10, options);

  const tracks = { original, coded, difference };
  const pictures = {};
  for (const [name, samples] of Object.entries(tracks)) {
    pictures[name] = { spectrogram: spectrogram(samples, width), waveform: waveform(samples, width) };
  }
  return {
    tracks, pictures, frames, lost,
    frameCount: result.frames, lostCount: result.lost,
    speed: original.length / 8000 / seconds,
    simd,
    codedSha256: await sha256(coded),
  };
}

// Real-time multiples of encoding and of decoding the input, repeated for at
// least `seconds` each.
async function bench({ channels, simd, seconds }) {
  const codec = await codecFor(simd);
  const input = monoInt16(channels);
  const audio = input.length / 8000;
  const time = (work) => {
    let runs = 0;
    const start = performance.now();
    do {
      work();
      runs++;
    } while (performance.now() - start < seconds * 1000);
    return (runs * audio) / ((performance.now() - start) / 1000);
  };
  const frames = codec.createEncoder().encode(input);
  const encode = time(() => codec.createEncoder().encode(input));
  const decode = time(() => codec.createDecoder().decode(frames));
  return { simd, encode, decode };
}

self.onmessage = async ({ data }) => {
  try {
    if (data.run) {
      const out = await run(data.run);
      const transfer = [out.frames.buffer, out.lost.buffer];
      for (const p of Object.values(out.pictures)) transfer.push(p.spectrogram.pixels.buffer, p.waveform.buffer);
      self.postMessage({ id: data.id, result: out }, transfer);
    } else if (data.bench) {
      self.postMessage({ id: data.id, result: await bench(data.bench) });
    }
  } catch (e) {
    self.postMessage({ id: data.id, error: `${e.name}: ${e.message}` });
  }
};
