// The WebAssembly build against the native tools of a build folder
// (BRENVO_BUILD_DIR, default build/): hostile frames decode to the same
// samples as brenvo_decoder's, and the telephone channel gives the same
// samples as `brenvo roundtrip` for the same loss settings and seed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';

import { loadCodec, readWav, toFloat32, writeWav } from '../dist/node.js';
import { VARIANTS, nativeTool, speech } from './support.mjs';

const work = mkdtempSync(join(tmpdir(), 'brenvo-web-'));
after(() => rmSync(work, { recursive: true, force: true }));

function lcgBytes(n, state) {
  const out = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    out[i] = state >>> 24;
  }
  return out;
}

// Frames a damaged link or an attacker could send, back to back in one stream.
function hostileFrames() {
  const parts = [];
  const frame = (bytes) => parts.push(Uint8Array.from(bytes));
  for (let k = 0; k < 20; k++) frame(new Array(10).fill(0xff)); // every index at its largest
  for (let k = 0; k < 20; k++) frame(new Array(10).fill(0x00)); // lost frames
  for (let k = 0; k < 20; k++) frame([0x80, 1, 0x80, 1, 0x80, 1, 0x80, 1, 0x80, 1]); // no zero word
  for (let k = 0; k < 20; k++) frame([0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff]); // one zero word: erased
  for (let k = 0; k < 40; k++) frame(k % 2 ? new Array(10).fill(0) : lcgBytes(10, 7 + k)); // every other lost
  parts.push(lcgBytes(10 * 400, 99)); // noise
  for (let k = 0; k < 30; k++) frame([0x7f, 0xff, 0xc0, 0x00, 0x00, 0x0f, 0xfe, 0x0f, 0xff, 0xfe]); // loud gains
  // Found by search: LSP indices whose decoded LSFs the decoder must repair
  // (its "Low" and its "High" note).
  for (let k = 0; k < 5; k++) frame([105, 132, 72, 174, 86, 216, 109, 110, 94, 14]);
  for (let k = 0; k < 5; k++) frame([249, 130, 195, 74, 8, 134, 60, 25, 139, 182]);
  const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) (all.set(p, at), (at += p.length));
  return all;
}

// A 32-bit float WAV of interleaved channels.
function floatWav(planes, rate) {
  const n = planes[0].length, ch = planes.length;
  const out = Buffer.alloc(44 + 4 * n * ch);
  out.write('RIFF', 0);
  out.writeUInt32LE(36 + 4 * n * ch, 4);
  out.write('WAVEfmt ', 8);
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(3, 20);
  out.writeUInt16LE(ch, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate * 4 * ch, 28);
  out.writeUInt16LE(4 * ch, 32);
  out.writeUInt16LE(32, 34);
  out.write('data', 36);
  out.writeUInt32LE(4 * n * ch, 40);
  for (let i = 0; i < n; i++) for (let c = 0; c < ch; c++) out.writeFloatLE(planes[c][i], 44 + 4 * (i * ch + c));
  return out;
}

function roundtripNative(input, args) {
  const out = join(work, 'out.wav');
  rmSync(out, { force: true });
  execFileSync(nativeTool('brenvo'), ['roundtrip', '-q', ...args, input, out]);
  return readWav(readFileSync(out)).channels[0];
}

for (const variant of VARIANTS) {
  describe(`against the native tools, ${variant.name} module`, async () => {
    const codec = await loadCodec({ simd: variant.simd });

    test('hostile frames decode to the samples brenvo_decoder makes of them', async (t) => {
      const tool = nativeTool('brenvo_decoder');
      if (!tool) return t.skip('no native build');
      const frames = hostileFrames();
      writeFileSync(join(work, 'hostile.frames'), frames);
      const said = execFileSync(tool, [join(work, 'hostile.frames'), join(work, 'hostile.raw')], { encoding: 'latin1' });
      const native = readFileSync(join(work, 'hostile.raw'));
      const lines = [];
      const dec = (await loadCodec({ simd: variant.simd, onMessage: (line) => lines.push(line) })).createDecoder();
      const got = dec.decode(frames);
      assert.equal(got.length * 2, native.length);
      assert.deepEqual(Buffer.from(got.buffer), native); // x86 and wasm are both little-endian
      // The decoder's notes on repaired LSPs reach onMessage, as many as the tool prints.
      const warnings = said.match(/lsp_stability warning (Low|High) /g) ?? [];
      assert.ok(warnings.length > 0);
      assert.deepEqual(lines, warnings);
    });

    test('a partial frame is refused as the native tool refuses it', (t) => {
      const tool = nativeTool('brenvo_decoder');
      if (!tool) return t.skip('no native build');
      writeFileSync(join(work, 'partial.frames'), new Uint8Array(25));
      assert.throws(() => execFileSync(tool, [join(work, 'partial.frames'), join(work, 'partial.raw')], { stdio: 'ignore' }));
      assert.throws(() => codec.createDecoder().decode(new Uint8Array(25)), RangeError);
    });

    const cases = [
      { name: 'no loss', args: ['--seed', '1'], options: { seed: 1 } },
      { name: '10 % independent', args: ['--loss', '10', '--seed', '42'], options: { loss: 10, seed: 42 } },
      { name: '20 % in bursts of 3, the largest seed', args: ['--loss', '20', '--burst', '3', '--seed', '18446744073709551615'],
        options: { loss: 20, burst: 3, seed: 18446744073709551615n } },
    ];
    for (const c of cases) {
      test(`the telephone channel gives brenvo roundtrip's samples: ${c.name}`, (t) => {
        if (!nativeTool('brenvo')) return t.skip('no native build');
        const pcm = speech('hts1a');
        if (!pcm) return t.skip('no speech recordings');
        const odd = pcm.subarray(0, pcm.length - 37); // not whole frames: the padding and the cut to length
        writeFileSync(join(work, 'in.wav'), writeWav(odd, 8000));
        const native = roundtripNative(join(work, 'in.wav'), c.args);
        const got = codec.telephoneChannel(odd, c.options);
        assert.equal(got.samples.length, odd.length);
        assert.deepEqual(got.samples, native);
        assert.equal(got.frames, Math.ceil((odd.length + 40) / 80));
        assert.equal(got.seed, BigInt(c.options.seed));
      });
    }

    test('stereo float input is down-mixed and rounded as brenvo roundtrip does', (t) => {
      if (!nativeTool('brenvo')) return t.skip('no native build');
      const pcm = speech('hts1a');
      if (!pcm) return t.skip('no speech recordings');
      const left = toFloat32(pcm);
      const right = left.map((v, i) => Math.fround(0.3 * v + 1e-5 * Math.sin(i)));
      writeFileSync(join(work, 'stereo.wav'), floatWav([left, right], 8000));
      const native = roundtripNative(join(work, 'stereo.wav'), ['--loss', '5', '--seed', '3']);
      const got = codec.telephoneChannel([left, right], { loss: 5, seed: 3 });
      assert.deepEqual(got.samples, native);
    });
  });
}
