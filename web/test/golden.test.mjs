// The WebAssembly build against the native tests' golden files: every
// recording and every synthetic signal encodes to its committed frames'
// hash; every recording decodes, cleanly and through the native round-trip
// test's 5 % loss pattern, to its pinned PCM; every stream of the rare-path
// net (the committed ones and the crafted ones, made here as the native test
// makes them) decodes, cleanly and through its plan of erasures and parity
// errors, to its pinned PCM. Each module is checked.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { describe, test } from 'node:test';

import { loadCodec } from '../dist/node.js';
import { VARIANTS, decodeStream, decodedListing, goldenDir, hashListing, leBytes, mt19937, root, sha256, speech } from './support.mjs';

const encoderHashes = hashListing('encoder.sha256');
const roundtrip = decodedListing('decoder_roundtrip.txt');
const synthetic = decodedListing('synthetic_decoded.txt');
const syntheticBits = hashListing('synthetic.sha256');

// tests/decoder/speech_roundtrip.cpp's Loss::Random5.
function loss5(frames) {
  const next = mt19937(20240601);
  return Array.from({ length: frames }, () => next() % 100 < 5);
}

// tests/support/synthetic_cases.cpp's loss plan: per 100 frames, erasure runs
// of 1, 2, 5 and 20 frames at 5, 20, 40 and 70, and the pitch parity bit
// (byte 3, mask 0x20) flipped at 55, 60 and 95.
function throughLossPlan(bits) {
  const received = Uint8Array.from(bits);
  const lost = [];
  for (let f = 0; f < bits.length / 10; f++) {
    const k = f % 100;
    lost[f] = k === 5 || (k >= 20 && k < 22) || (k >= 40 && k < 45) || (k >= 70 && k < 90);
    if (k === 55 || k === 60 || k === 95) received[10 * f + 3] ^= 0x20;
  }
  return { received, lost };
}

// The crafted streams of tests/support/synthetic_cases.cpp, made the same way.

// n bytes of its linear congruential generator from state.
function randomBytes(n, state) {
  const bytes = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

// The 11 parameters packed most significant bit first.
function pack(params) {
  const widths = [8, 10, 8, 1, 13, 4, 7, 5, 13, 4, 7];
  const frame = new Uint8Array(10);
  let bit = 0;
  params.forEach((p, i) => {
    for (let b = widths[i] - 1; b >= 0; b--, bit++) if ((p >> b) & 1) frame[bit >> 3] |= 0x80 >> (bit & 7);
  });
  return frame;
}

function parityOf(p1) {
  let ones = 0;
  for (let b = 2; b < 8; b++) ones += (p1 >> b) & 1;
  return (ones + 1) & 1;
}

// A codebook of tables/tab_ld8a_codebooks.cpp as rows of numbers.
function codebook(name) {
  const source = readFileSync(join(goldenDir, '..', '..', 'tables', 'tab_ld8a_codebooks.cpp'), 'utf8');
  const body = source.slice(source.indexOf(`${name}[`), source.indexOf('};', source.indexOf(`${name}[`)));
  return [...body.matchAll(/\{([-0-9, ]+)\}/g)].map((m) => m[1].split(',').map(Number));
}

// The first row whose entry j is the largest (sign 1) or the smallest (-1).
function extremeRow(cb, j, sign) {
  let best = 0;
  for (let r = 1; r < cb.length; r++) if (sign * cb[r][j] > sign * cb[best][j]) best = r;
  return best;
}

function concat(parts) {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  parts.reduce((at, p) => (out.set(p, at), at + p.length), 0);
  return out;
}

// Runs of LSP indices that need each of the decoder's LSP repairs.
function lspExtremes() {
  const cb1 = codebook('lspcb1'), cb2 = codebook('lspcb2');
  assert.equal(cb1.length, 128);
  assert.equal(cb2.length, 32);
  const runs = [
    [extremeRow(cb1, 9, 1), extremeRow(cb2, 9, 1), 5],
    [extremeRow(cb1, 0, -1), extremeRow(cb2, 0, -1) << 5, 5],
    [69, 722, 4], [188, 859, 1], [133, 844, 4], [249, 241, 1],
  ];
  const frames = [];
  for (const [first, second, count] of runs) {
    for (let k = 0; k < count; k++) {
      const frame = randomBytes(10, 10 * frames.length + 1);
      frame[0] = first;
      frame[1] = second >> 2;
      frame[2] = ((second & 3) << 6) | (frame[2] & 0x3f);
      frames.push(frame);
    }
  }
  return concat(frames);
}

// Frames whose excitation saturates while their synthesis does not.
function saturatingExcitation() {
  const frames = [];
  for (const row of [56, 48]) for (let k = 0; k < 30; k++) frames.push(pack([row, 0, 2, parityOf(2), 0, 5, 5, 2, 0, 5, 5]));
  return concat(frames);
}

// The native tests' synthetic signals, from their own generator built as a
// module by the package's CMake build (target brenvo_test_signals).
function syntheticSignals() {
  const dir = join(resolve(process.env.BRENVO_WEB_BUILD_DIR ?? join(root, 'build-web')), 'brenvo');
  execFileSync('cmake', ['--build', dir, '--target', 'brenvo_test_signals'], { stdio: 'ignore' });
  const instance = new WebAssembly.Instance(new WebAssembly.Module(readFileSync(join(dir, 'web', 'brenvo_test_signals.wasm'))), {
    env: { emscripten_notify_memory_growth() {} },
    wasi_snapshot_preview1: { proc_exit(code) { throw new Error(`exit ${code}`); } },
  });
  const x = instance.exports;
  x._initialize();
  const signals = new Map();
  for (let k = 0; k < x.brenvo_test_signal_count(); k++) {
    const bytes = new Uint8Array(x.memory.buffer);
    let name = '';
    for (let p = x.brenvo_test_signal_name(k); bytes[p]; p++) name += String.fromCharCode(bytes[p]);
    signals.set(name, new Int16Array(x.memory.buffer, x.brenvo_test_signal_samples(k), x.brenvo_test_signal_length(k)).slice());
  }
  return signals;
}
const signalHashes = hashListing('synthetic_signals.sha256');

for (const variant of VARIANTS) {
  describe(`golden files, ${variant.name} module`, async () => {
    const codec = await loadCodec({ simd: variant.simd });

    test('every recording encodes to its golden frames and decodes to its golden PCM, clean and with 5 % loss', (t) => {
      let checked = 0;
      for (const [name, hash] of encoderHashes) {
        const pcm = speech(name);
        if (!pcm) continue;
        const enc = codec.createEncoder();
        const bits = enc.encode(pcm);
        enc.close();
        assert.equal(sha256(bits), hash, `encoder/${name}.frames`);
        const clean = codec.createDecoder();
        assert.equal(sha256(leBytes(clean.decode(bits))), roundtrip.get(`clean/${name}`).pcmSha, `clean/${name}`);
        clean.close();
        const lossy = decodeStream(codec, bits, loss5(bits.length / 10));
        assert.equal(sha256(leBytes(lossy)), roundtrip.get(`loss5/${name}`).pcmSha, `loss5/${name}`);
        checked++;
      }
      if (checked === 0) t.skip('no speech recordings (apt-get install codec2-examples)');
      else assert.equal(checked, encoderHashes.size);
    });

    test('the rare-path streams decode to their golden PCM, clean and through erasures and parity errors', () => {
      const streams = [...syntheticBits.keys()].map((name) => [name, readFileSync(join(goldenDir, 'synthetic', `${name}.frames`))]);
      streams.push(['random_frames', randomBytes(10000, 2024)], ['lsp_extremes', lspExtremes()],
        ['saturating_excitation', saturatingExcitation()]);
      const pinned = [...synthetic.keys()].filter((k) => k.startsWith('clean/')).map((k) => k.slice(6));
      assert.deepEqual(streams.map(([name]) => name).sort(), pinned.sort(), 'every stream of the net');
      for (const [name, bits] of streams) {
        const frames = new Uint8Array(bits.buffer, bits.byteOffset, bits.length);
        assert.equal(sha256(frames), synthetic.get(`clean/${name}`).bitsSha, `${name}: the committed frames`);
        assert.equal(sha256(leBytes(decodeStream(codec, frames))), synthetic.get(`clean/${name}`).pcmSha, `clean/${name}`);
        const { received, lost } = throughLossPlan(frames);
        assert.equal(sha256(leBytes(decodeStream(codec, received, lost))), synthetic.get(`lossy/${name}`).pcmSha, `lossy/${name}`);
      }
    });

    test('the synthetic signals encode to the rare-path net\'s golden frames', () => {
      const signals = syntheticSignals();
      assert.deepEqual([...signals.keys()].sort(), [...signalHashes.keys()].sort());
      for (const [name, samples] of signals) {
        assert.equal(sha256(leBytes(samples)), signalHashes.get(name), `${name}: the generator's signal`);
        const enc = codec.createEncoder();
        assert.equal(sha256(enc.encode(samples)), syntheticBits.get(name), `${name}: the frames`);
        enc.close();
      }
    });

    test('hts1a at 1/16 and 16 times louder encodes to the rare-path net\'s golden frames', (t) => {
      const pcm = speech('hts1a');
      if (!pcm) return t.skip('no speech recordings');
      const quiet = pcm.map((v) => (v >= 0 ? Math.trunc((v + 8) / 16) : -Math.trunc((-v + 8) / 16)));
      const loud = pcm.map((v) => Math.max(-32768, Math.min(32767, 16 * v)));
      for (const [name, input] of [['hts1a_div16', quiet], ['hts1a_x16', loud]]) {
        const enc = codec.createEncoder();
        assert.equal(sha256(enc.encode(input)), syntheticBits.get(name), name);
        enc.close();
      }
    });
  });
}
