// npm pack builds the package from source; the tarball holds what it should,
// stays within its size budget, and a fresh project installs it and codes
// with it in Node through every entry point.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';

import { decodedListing, freshProject, hashListing, root, speechDir, tarball } from './support.mjs';

const KIB = 1024;
const BUDGET = 120 * KIB; // JavaScript and WebAssembly that one way of loading the package brings in, gzipped

describe('the npm package', () => {
  let work, project, installed;
  before(() => {
    work = mkdtempSync(join(tmpdir(), 'brenvo-pack-'));
    const file = tarball(work);
    project = freshProject(join(work, 'fresh'), file);
    installed = join(project, 'node_modules', 'brenvo');
  });
  after(() => rmSync(work, { recursive: true, force: true }));

  test('holds the entry points, both modules, their inlined copies and the types; nothing else', () => {
    const dist = readdirSync(join(installed, 'dist')).sort();
    assert.deepEqual(dist, [
      'LICENSE', 'base64.js', 'brenvo-simd.inline.js', 'brenvo-simd.wasm', 'brenvo.inline.js', 'brenvo.wasm', 'browser.js',
      'core.js', 'index.d.ts', 'inline.d.ts', 'inline.js', 'instance.js', 'node.js', 'rtp.js', 'wav.d.ts', 'wav.js',
      'worklet.d.ts', 'worklet.js',
    ]);
    assert.deepEqual(readdirSync(installed).sort(), ['README.md', 'dist', 'package.json']);
    const pkg = JSON.parse(readFileSync(join(installed, 'package.json'), 'utf8'));
    assert.equal(pkg.sideEffects, false);
    assert.equal(pkg.dependencies, undefined);
    for (const [name, target] of Object.entries(pkg.exports)) {
      for (const file of typeof target === 'string' ? [target] : Object.values(target)) {
        assert.ok(readFileSync(join(installed, file)), `${name}: ${file}`);
      }
    }
  });

  test(`each way of loading it stays within ${BUDGET / KIB} KiB gzipped`, () => {
    const size = (files) => files.reduce((n, f) => n + gzipSync(readFileSync(join(installed, 'dist', f)), { level: 9 }).length, 0);
    const core = ['core.js', 'instance.js', 'rtp.js'];
    const ways = {
      'brenvo (browser, SIMD module)': ['browser.js', ...core, 'wav.js', 'brenvo-simd.wasm'],
      'brenvo (Node, SIMD module)': ['node.js', ...core, 'wav.js', 'brenvo-simd.wasm'],
      'brenvo (without SIMD)': ['browser.js', ...core, 'wav.js', 'brenvo.wasm'],
      'brenvo/inline (SIMD)': ['inline.js', 'base64.js', ...core, 'wav.js', 'brenvo-simd.inline.js'],
      'brenvo/inline (without SIMD)': ['inline.js', 'base64.js', ...core, 'wav.js', 'brenvo.inline.js'],
      'brenvo/worklet': ['worklet.js', 'base64.js', ...core, 'brenvo-simd.inline.js'],
    };
    for (const [way, files] of Object.entries(ways)) {
      const bytes = size(files);
      console.log(`# ${way}: ${(bytes / KIB).toFixed(1)} KiB gzipped`);
      assert.ok(bytes <= BUDGET, `${way}: ${(bytes / KIB).toFixed(1)} KiB`);
    }
  });

  test('its types check a TypeScript user\'s code (tsc --strict)', () => {
    const tsc = join(root, 'web', 'node_modules', 'typescript', 'bin', 'tsc');
    copyFileSync(join(root, 'web', 'test', 'types', 'usage.ts'), join(project, 'usage.ts'));
    execFileSync(process.execPath, [tsc, '--noEmit', '--strict', '--target', 'es2022', '--module', 'nodenext',
      '--moduleResolution', 'nodenext', '--lib', 'es2022,dom', '--skipLibCheck', 'false', 'usage.ts'], { cwd: project, stdio: 'inherit' });
  });

  test('a fresh project codes with it in Node through each entry point', () => {
    const encoded = hashListing('encoder.sha256').get('hts1a');
    const decoded = decodedListing('decoder_roundtrip.txt').get('clean/hts1a').pcmSha;
    const script = `
      import { readFileSync } from 'node:fs';
      import { createHash } from 'node:crypto';
      import * as main from 'brenvo';
      import * as inline from 'brenvo/inline';
      import { loadCodecSync } from 'brenvo/worklet';
      import { readWav, writeWav } from 'brenvo/wav';
      const raw = readFileSync(${JSON.stringify(join(speechDir, 'hts1a.raw'))});
      const pcm = new Int16Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.length));
      const hash = (b) => createHash('sha256').update(b).digest('hex');
      const out = {};
      for (const [name, codec] of [['main', await main.loadCodec()], ['inline', await inline.loadCodec({ simd: false })], ['worklet', loadCodecSync()]]) {
        const frames = codec.createEncoder().encode(pcm);
        out[name] = [hash(frames), hash(codec.createDecoder().decode(frames))];
      }
      out.wav = readWav(writeWav(pcm)).channels[0].length;
      console.log(JSON.stringify(out));`;
    const out = JSON.parse(execFileSync(process.execPath, ['--input-type=module', '-e', script], { cwd: project, encoding: 'utf8' }));
    for (const name of ['main', 'inline', 'worklet']) assert.deepEqual(out[name], [encoded, decoded], name);
    assert.equal(out.wav, 24000);
  });
});
