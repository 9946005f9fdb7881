// The JavaScript API: streams in any chunking, float input, the SID frame,
// concealment, the loss model's settings and errors, closing, independence
// of Codecs, and the entry points agreeing.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import * as inline from '../dist/inline.js';
import { loadCodecSync } from '../dist/worklet.js';
import {
  createDecoder, createEncoder, loadCodec, lossPattern, readWav, telephoneChannel, toFloat32, toInt16, writeWav,
} from '../dist/node.js';
import { root, sha256, speech } from './support.mjs';

// Three seconds of speech; a made-up signal where the recordings are missing.
const pcm =
  speech('hts1a') ?? Int16Array.from({ length: 24000 }, (_, i) => Math.round(8000 * Math.sin(i / 7) * Math.sin(i / 900)));
const codec = await loadCodec();

function concat(parts, Type) {
  const out = new Type(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) (out.set(p, at), (at += p.length));
  return out;
}

describe('encoder', () => {
  const whole = codec.createEncoder().encode(pcm);

  test('any chunking gives the frames of one call; samples short of a frame wait', () => {
    for (const size of [1, 37, 128, 80, 4097]) {
      const enc = codec.createEncoder();
      const parts = [];
      for (let at = 0; at < pcm.length; at += size) {
        parts.push(enc.encode(pcm.subarray(at, at + size)));
        assert.equal(enc.pendingSamples, Math.min(at + size, pcm.length) % 80);
      }
      assert.deepEqual(concat(parts, Uint8Array), whole, `chunks of ${size}`);
      assert.equal(enc.flush().length, 0);
      enc.close();
    }
  });

  test('flush codes what waits, padded with silence', () => {
    const enc = codec.createEncoder();
    const head = enc.encode(pcm.subarray(0, 8030));
    assert.equal(head.length, 1000);
    const tail = enc.flush();
    const padded = new Int16Array(8080);
    padded.set(pcm.subarray(0, 8030));
    assert.deepEqual(concat([head, tail], Uint8Array), codec.createEncoder().encode(padded));
    assert.equal(enc.pendingSamples, 0);
  });

  test('float samples are rounded to 16 bits as the tool rounds them', () => {
    assert.deepEqual(codec.createEncoder().encode(toFloat32(pcm)), whole);
    const edges = Float32Array.of(0.5 / 32768, -0.5 / 32768, 1.49 / 32768, 2, -2, NaN, 32767.5 / 32768, -1);
    assert.deepEqual(toInt16(edges), Int16Array.of(1, -1, 1, 32767, -32768, -32768, 32767, -32768));
    const frame = Float32Array.from({ length: 80 }, (_, i) => (i % 3 ? 3.5 : -2.5) / 32768);
    const asInt = Int16Array.from({ length: 80 }, (_, i) => (i % 3 ? 4 : -3));
    assert.deepEqual(codec.createEncoder().encode(frame), codec.createEncoder().encode(asInt));
  });

  test('anything but Int16Array or Float32Array is a TypeError', () => {
    const enc = codec.createEncoder();
    for (const bad of [[1, 2, 3], new Uint8Array(80), 'pcm', null, new Float64Array(80)]) {
      assert.throws(() => enc.encode(bad), { name: 'TypeError', message: /Int16Array or a Float32Array/ });
    }
  });
});

describe('decoder', () => {
  const bits = codec.createEncoder().encode(pcm.subarray(0, 8000));
  const speechOut = codec.createDecoder().decode(bits);

  test('a trailing SID frame gives a frame of silence and the stream goes on', () => {
    const dec = codec.createDecoder();
    const first = dec.decode(concat([bits.subarray(0, 500), Uint8Array.of(0x12, 0x34)], Uint8Array));
    assert.equal(first.length, 50 * 80 + 80);
    assert.deepEqual(first.subarray(0, 4000), speechOut.subarray(0, 4000));
    assert.ok(first.subarray(4000).every((v) => v === 0));
    assert.equal(dec.decode(Uint8Array.of(1, 2)).length, 80);
    assert.equal(dec.decode(new Uint8Array(0)).length, 0);
  });

  test('decodeLost(n) conceals as n frames of ten zero bytes do', () => {
    const a = codec.createDecoder(), b = codec.createDecoder();
    a.decode(bits.subarray(0, 300));
    b.decode(bits.subarray(0, 300));
    assert.deepEqual(a.decodeLost(7), b.decode(new Uint8Array(70)));
    assert.deepEqual(a.decodeLost(), b.decodeLost(1));
    assert.equal(a.decodeLost(0).length, 0);
    assert.deepEqual(a.decode(bits.subarray(300)), b.decode(bits.subarray(300)));
  });

  test('floats are the samples / 32768; ArrayBuffer and Int8Array views are frames too', () => {
    assert.deepEqual(codec.createDecoder().decodeFloat32(bits), toFloat32(speechOut));
    const copy = bits.slice();
    assert.deepEqual(codec.createDecoder().decode(copy.buffer), speechOut);
    assert.deepEqual(codec.createDecoder().decode(new Int8Array(copy.buffer)), speechOut);
  });

  test('errors name the problem', () => {
    const dec = codec.createDecoder();
    assert.throws(() => dec.decode(new Uint8Array(25)), { name: 'RangeError', message: /25 bytes are not whole 10-byte frames/ });
    assert.throws(() => dec.decode([1, 2, 3]), { name: 'TypeError', message: /Uint8Array of 10-byte frames, got Array/ });
    assert.throws(() => dec.decode(new Int16Array(5)), TypeError);
    assert.throws(() => dec.decodeLost(-1), { name: 'RangeError', message: /must not be negative/ });
    assert.throws(() => dec.decodeLost(1.5), { name: 'TypeError', message: /whole number/ });
    assert.throws(() => dec.decodeLost('2'), TypeError);
  });
});

describe('closing', () => {
  test('a closed object says so on every call; closing again is harmless', async () => {
    const enc = await createEncoder(), dec = await createDecoder();
    enc.close();
    dec.close();
    enc.close();
    assert.equal(enc.closed, true);
    assert.throws(() => enc.encode(pcm), { name: 'TypeError', message: 'encoder.encode(): the encoder is closed' });
    assert.throws(() => enc.flush(), TypeError);
    assert.throws(() => dec.decode(new Uint8Array(10)), { name: 'TypeError', message: /decoder is closed/ });
    assert.throws(() => dec.decodeLost(1), TypeError);
  });

  test('objects dropped without close() are released when collected', () => {
    // In a child with --expose-gc: 40 rounds of 100 dropped encoders on one
    // Codec; without the release each would keep its state for good.
    const script = `
      import { loadCodec } from ${JSON.stringify(join(root, 'web', 'dist', 'node.js'))};
      const codec = await loadCodec();
      const size = () => codec._inst.buffer.byteLength;
      for (let k = 0; k < 100; k++) codec.createEncoder();
      const start = size();
      for (let round = 0; round < 40; round++) {
        for (let k = 0; k < 100; k++) codec.createEncoder().encode(new Int16Array(80));
        globalThis.gc();
        await new Promise((r) => setTimeout(r, 5));
      }
      console.log(JSON.stringify({ start, end: size() }));`;
    const out = execFileSync(process.execPath, ['--expose-gc', '--input-type=module', '-e', script], { encoding: 'utf8' });
    const { start, end } = JSON.parse(out);
    assert.ok(end <= 2 * start, `memory grew from ${start} to ${end} bytes`);
  });
});

describe('loss model and telephone channel', () => {
  test('the README\'s example: 20 % with seed 42 loses frames 2, 5, 17, 19, 22 and 25 of the first 30', async () => {
    const lost = await lossPattern(30, { loss: 20, seed: 42, codec });
    assert.deepEqual([...lost.keys()].filter((f) => lost[f]).map((f) => f + 1), [2, 5, 17, 19, 22, 25]);
  });

  test('the channel loses the frames lossPattern names', () => {
    const options = { loss: 15, burst: 2.5, seed: 77n };
    const out = codec.telephoneChannel(pcm, options);
    const pattern = codec.lossPattern(out.frames, options);
    assert.equal(out.lost, pattern.reduce((n, v) => n + v, 0));
    assert.ok(out.lost > 0);
  });

  test('settings the tool refuses are RangeErrors with its messages; a bad seed is a TypeError or RangeError', () => {
    const cases = [
      [{ loss: 150 }, RangeError, 'frame loss must be between 0 and 100 percent'],
      [{ loss: -1 }, RangeError, 'frame loss must be between 0 and 100 percent'],
      [{ loss: 10, burst: 0.5 }, RangeError, 'mean burst length must be at least 1 frame'],
      [{ loss: 80, burst: 2 }, RangeError, 'with a mean burst length of 2 frames, frame loss can be at most 66.6667 percent'],
      [{ loss: '5' }, TypeError, 'loss must be a number, got string'],
      [{ seed: -1 }, RangeError, 'seed must be from 0 to 2^64 - 1, got -1'],
      [{ seed: 2n ** 64n }, RangeError, /seed must be from 0 to 2\^64 - 1/],
      [{ seed: 1.5 }, TypeError, /seed must be a whole number or a BigInt/],
    ];
    for (const [options, type, message] of cases) {
      assert.throws(() => codec.telephoneChannel(pcm, { seed: 1, ...options }), { name: type.name, message }, JSON.stringify(String(options.seed)));
      assert.throws(() => codec.lossPattern(10, { seed: 1, ...options }), type);
    }
  });

  test('without a seed one is drawn and reported, and giving it repeats the run', () => {
    const a = codec.telephoneChannel(pcm, { loss: 30 });
    assert.equal(typeof a.seed, 'bigint');
    assert.deepEqual(codec.telephoneChannel(pcm, { loss: 30, seed: a.seed }).samples, a.samples);
  });

  test('aligned output is as long as the input; unaligned is the same speech 40 samples late', () => {
    const input = pcm.subarray(0, 8003);
    const aligned = codec.telephoneChannel(input, { loss: 10, seed: 5 });
    const late = codec.telephoneChannel(input, { loss: 10, seed: 5, align: false });
    assert.equal(aligned.samples.length, 8003);
    assert.equal(late.samples.length, 8003);
    assert.deepEqual(late.samples.subarray(40), aligned.samples.subarray(0, 8003 - 40));
  });

  test('float input gives float output; other rates need a platform resampler, which Node has not', async () => {
    const f = codec.telephoneChannel(toFloat32(pcm), { seed: 9 });
    assert.ok(f.samples instanceof Float32Array);
    assert.deepEqual(toInt16(f.samples), codec.telephoneChannel(pcm, { seed: 9 }).samples);
    await assert.rejects(telephoneChannel(toFloat32(pcm), { sampleRate: 44100, seed: 1, codec }), {
      name: 'RangeError', message: /44100 Hz needs resampling, and this platform has no OfflineAudioContext/,
    });
    assert.throws(() => codec.telephoneChannel(pcm, { sampleRate: 16000 }), { name: 'RangeError', message: /8000 Hz input, got sampleRate 16000/ });
    assert.throws(() => codec.telephoneChannel('speech'), { name: 'TypeError', message: /takes an Int16Array/ });
    assert.throws(() => codec.telephoneChannel([new Float32Array(5), new Float32Array(4)]), { name: 'RangeError', message: /same length/ });
  });
});

describe('instances and entry points', () => {
  test('Codecs and streams share nothing: interleaved streams code as they do alone', async () => {
    const other = await loadCodec();
    const a = codec.createEncoder(), b = codec.createEncoder(), c = other.createEncoder();
    const parts = { a: [], b: [], c: [] };
    for (let at = 0; at < pcm.length; at += 800) {
      parts.a.push(a.encode(pcm.subarray(at, at + 800)));
      parts.b.push(b.encode(pcm.subarray(pcm.length - at - 800, pcm.length - at).slice().reverse()));
      parts.c.push(c.encode(pcm.subarray(at, at + 800)));
    }
    const alone = codec.createEncoder().encode(pcm);
    assert.deepEqual(concat(parts.a, Uint8Array), alone);
    assert.deepEqual(concat(parts.c, Uint8Array), alone);
    assert.deepEqual(concat(parts.b, Uint8Array), codec.createEncoder().encode(pcm.slice().reverse()));
  });

  test('the inline and worklet entries and both modules give the same bits', async () => {
    const want = sha256(codec.createEncoder().encode(pcm));
    assert.equal(sha256(loadCodecSync().createEncoder().encode(pcm)), want);
    const plain = await WebAssembly.compile(readFileSync(join(root, 'web', 'dist', 'brenvo.wasm')));
    assert.equal(sha256(loadCodecSync({ module: plain }).createEncoder().encode(pcm)), want);
    for (const simd of [true, false]) {
      assert.equal(sha256((await inline.createEncoder({ simd })).encode(pcm)), want);
      assert.equal(sha256((await createEncoder({ simd })).encode(pcm)), want);
    }
  });

  test('the version is the library\'s, which is the package\'s', () => {
    const pkg = JSON.parse(readFileSync(join(root, 'web', 'package.json'), 'utf8'));
    assert.equal(codec.version, pkg.version);
    const cmake = readFileSync(join(root, 'CMakeLists.txt'), 'utf8');
    assert.match(cmake, new RegExp(`project\\(brenvo VERSION ${pkg.version.replaceAll('.', '\\.')} `));
  });
});

describe('WAV files', () => {
  test('16-bit WAV round trip is exact; broken files are RangeErrors', () => {
    const file = writeWav(pcm.subarray(0, 1000), 8000);
    const back = readWav(file);
    assert.equal(back.sampleRate, 8000);
    assert.deepEqual(back.channels[0], pcm.subarray(0, 1000));
    assert.throws(() => readWav(new Uint8Array(50)), { name: 'RangeError', message: /not a WAV file/ });
    const odd = file.slice();
    odd[20] = 7; // format tag
    assert.throws(() => readWav(odd), { name: 'RangeError', message: /unsupported format \(format tag 7/ });
    assert.throws(() => readWav(file.subarray(0, 30)), RangeError);
  });
});
