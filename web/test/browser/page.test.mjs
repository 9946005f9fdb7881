// The listening page in headless Chromium: served from loopback, a WAV is
// uploaded and sent through the channel with a fixed seed in the Worker; the
// coded samples' hash must equal that of `brenvo roundtrip` with the same
// settings, and the AudioWorklet decoder must give the same samples. The
// page also works from file://. A screenshot of the page with its
// spectrograms is kept (BRENVO_WEB_BUILD_DIR/page-screenshot.png). And the
// packed package, installed into a fresh project, codes in a page and in a
// module Worker through its default entry (the .wasm fetched beside it).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { readWav } from '../../dist/node.js';
import { decodedListing, freshProject, hashListing, leBytes, nativeTool, root, sha256, speechDir, tarball } from '../support.mjs';
import { chromiumPath, launch, serve } from './chromium.mjs';

const buildDir = resolve(process.env.BRENVO_WEB_BUILD_DIR ?? join(root, 'build-web'));
const pageDir = join(buildDir, 'page');
const wav = '/usr/share/codec2/wav/hts1a.wav';
const settings = { loss: '10', burst: '2', seed: '42' };
const skip = !chromiumPath() ? 'no chromium on PATH (apt-get install chromium)' : !existsSync(pageDir) ? 'no page built (npm run build:page)' : false;
if (skip && process.env.CI) throw new Error(skip);

// What `brenvo roundtrip` makes of the WAV with the settings: the hash of its samples.
function nativeHash() {
  const tool = nativeTool('brenvo');
  if (!tool || !existsSync(wav)) return null;
  const dir = mkdtempSync(join(tmpdir(), 'brenvo-page-'));
  try {
    execFileSync(tool, ['roundtrip', '-q', '--loss', settings.loss, '--burst', settings.burst, '--seed', settings.seed, wav, join(dir, 'out.wav')]);
    return sha256(leBytes(readWav(readFileSync(join(dir, 'out.wav'))).channels[0]));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function runPage(page) {
  await page.setInputFiles('#file', wav);
  await page.waitForSelector('#status[data-state=done]', { timeout: 60000 });
  for (const [id, value] of Object.entries(settings)) await page.fill(`#${id}`, value);
  await page.click('#run');
  await page.waitForSelector('#status[data-state=running]', { timeout: 10000 }).catch(() => {});
  await page.waitForSelector('#status[data-state=done]', { timeout: 60000 });
  await page.waitForSelector('#worklet[data-match]', { timeout: 60000 });
  return page.evaluate(() => ({
    coded: document.querySelector('#status').dataset.codedSha256,
    frames: Number(document.querySelector('#status').dataset.frames),
    lost: Number(document.querySelector('#status').dataset.lost),
    worklet: document.querySelector('#worklet').dataset.sha256,
    status: document.querySelector('#status').textContent,
  }));
}

// A user's page: the package by its name through an import map, both
// modules; and a module Worker importing it by path (import maps do not
// reach Workers). Each reports [sha256(frames), sha256(decoded samples),
// sha256(the frames' samples through RTP: packetizer, playout buffer by
// timestamp, render)].
const FRESH_CODE = `
  const hex = async (b) => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', b)), (x) => x.toString(16).padStart(2, '0')).join('');
  function throughRtp(codec, frames) {
    const tx = codec.createPacketizer(), rx = codec.createPlayoutBuffer({ mode: 'timestamp' }), decoder = codec.createDecoder();
    const played = new Int16Array(8 * frames.length);
    let at = 0;
    const take = () => {
      for (let d = rx.pull(); d.kind !== 'not-ready' && d.kind !== 'end'; d = rx.pull(), at += 80) played.set(decoder.render(d), at);
    };
    [...tx.speech(frames), ...tx.flush()].forEach((p, i) => (rx.push(p, 20 * i), take()));
    rx.finish();
    take();
    return played.subarray(0, at);
  }
  async function code(loadCodec, simd) {
    const raw = new Int16Array(await (await fetch('/speech/hts1a.raw')).arrayBuffer());
    const codec = await loadCodec({ simd });
    const frames = codec.createEncoder().encode(raw.subarray(0, Math.floor(raw.length / 80) * 80));
    return [await hex(frames), await hex(codec.createDecoder().decode(frames).buffer), await hex(throughRtp(codec, frames).slice().buffer)];
  }`;
const FRESH_PAGE = `<!doctype html><html><head><link rel="icon" href="data:,">
<script type="importmap">{ "imports": { "brenvo": "./node_modules/brenvo/dist/browser.js" } }</script></head><body>
<script type="module">
  import { loadCodec, telephoneChannel } from 'brenvo';
  ${FRESH_CODE}
  const worker = new Worker('./worker.js', { type: 'module' });
  const fromWorker = new Promise((r) => (worker.onmessage = (e) => r(e.data)));
  // Another rate goes through the platform's resampler: as long as the input, at its rate.
  const wide = Float32Array.from({ length: 16000 }, (_, i) => 0.3 * Math.sin(i / 5) * Math.sin(i / 2000));
  const other = await telephoneChannel(wide, { sampleRate: 16000, loss: 10, seed: 3 });
  const rate = [other.samples.length, other.sampleRate, other.frames, other.samples instanceof Float32Array];
  document.body.dataset.result = JSON.stringify({ simd: await code(loadCodec, true), plain: await code(loadCodec, false), worker: await fromWorker, rate });
</script></body></html>`;
const FRESH_WORKER = `import { loadCodec } from './node_modules/brenvo/dist/browser.js';
  ${FRESH_CODE}
  self.postMessage(await code(loadCodec, undefined));`;

describe('listening page in Chromium', { skip }, () => {
  let browser, server;
  const errors = [];
  let work;
  before(async () => {
    work = mkdtempSync(join(tmpdir(), 'brenvo-fresh-'));
    const project = freshProject(join(work, 'fresh'), tarball(work));
    writeFileSync(join(project, 'index.html'), FRESH_PAGE);
    writeFileSync(join(project, 'worker.js'), FRESH_WORKER);
    browser = await launch();
    server = await serve({ '/page/': pageDir, '/fresh/': project, '/speech/': speechDir });
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  function watch(page) {
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    return page;
  }

  test('from a local server: the channel in the Worker gives brenvo roundtrip\'s samples, and so does the AudioWorklet', async () => {
    const page = watch(await browser.context.newPage());
    await page.setViewportSize({ width: 1100, height: 1000 });
    await page.goto(`${server.url}/page/`);
    const got = await runPage(page);
    const want = nativeHash();
    if (want) assert.equal(got.coded, want, 'the page against brenvo roundtrip');
    assert.equal(got.worklet, got.coded, 'the AudioWorklet decoder against the Worker');
    assert.equal(got.frames, 301);
    assert.ok(got.lost > 0, got.status);
    assert.match(got.status, /\d+× real time/);

    // Playing, then switching the track: the new one goes on from the same position.
    await page.click('#play');
    assert.equal(await page.textContent('#play'), 'Pause');
    await page.waitForTimeout(600);
    await page.keyboard.press('1');
    const at = await page.evaluate(() => Number.parseFloat(document.querySelector('#position').textContent));
    await page.waitForTimeout(300);
    const later = await page.evaluate(() => Number.parseFloat(document.querySelector('#position').textContent));
    assert.ok(at > 0.3 && later > at, `position ${at} s, then ${later} s`);
    await page.click('#play');
    assert.equal(await page.textContent('#play'), 'Play');

    // Keyboard: the track keys switch the highlighted view.
    await page.keyboard.press('3');
    assert.equal(await page.$eval('figure.active', (f) => f.dataset.track), 'difference');
    assert.equal(await page.$eval('input[value=difference]', (r) => r.checked), true);

    await page.keyboard.press('2');
    const shot = join(buildDir, 'page-screenshot.png');
    await page.screenshot({ path: shot, fullPage: true });
    console.log(`# screenshot: ${shot}`);
    assert.deepEqual(errors, []);
  });

  test('a recording from the microphone and a 16 kHz file are coded too (resampled by the browser)', async () => {
    const page = watch(await browser.context.newPage());
    await page.goto(`${server.url}/page/`);
    await page.setInputFiles('#file', '/usr/share/codec2/wav/wia_16kHz.wav');
    await page.waitForSelector('#status[data-state=done]', { timeout: 60000 });
    assert.match(await page.textContent('#source'), /resampled from 16000 Hz by the browser/);
    // From the keyboard: a new seed and Enter code it again.
    const before = await page.getAttribute('#status', 'data-coded-sha256');
    await page.focus('#seed');
    await page.keyboard.press('End');
    await page.keyboard.type('7');
    await page.keyboard.press('Enter');
    await page.waitForFunction((sha) => document.querySelector('#status').dataset.state === 'done' &&
      document.querySelector('#status').dataset.codedSha256 !== sha, before, { timeout: 60000 });
    const frames = Number(await page.getAttribute('#status', 'data-frames'));
    await page.click('#record'); // Chromium's fake microphone: a beep
    await page.waitForTimeout(1500);
    await page.click('#record');
    await page.waitForFunction((before) => document.querySelector('#status').dataset.frames !== before &&
      document.querySelector('#status').dataset.state === 'done', String(frames), { timeout: 60000 });
    assert.match(await page.textContent('#source'), /^recording: 1\.\d\d s/);
    assert.deepEqual(errors, []);
  });

  test('from file://: the same samples', async () => {
    const page = watch(await browser.context.newPage());
    await page.goto(pathToFileURL(join(pageDir, 'index.html')).href);
    const got = await runPage(page);
    const want = nativeHash();
    if (want) assert.equal(got.coded, want);
    assert.equal(got.worklet, got.coded);
    assert.deepEqual(errors, []);
  });

  test('the packed package, installed into a fresh project, codes in a page and in a Worker, also through RTP', async () => {
    const page = watch(await browser.context.newPage());
    await page.goto(`${server.url}/fresh/`);
    const result = JSON.parse(await page.waitForFunction(() => document.body.dataset.result, null, { timeout: 60000 }).then((h) => h.jsonValue()));
    const decoded = decodedListing('decoder_roundtrip.txt').get('clean/hts1a').pcmSha;
    const want = [hashListing('encoder.sha256').get('hts1a'), decoded, decoded];
    assert.deepEqual(result, { simd: want, plain: want, worker: want, rate: [16000, 16000, 101, true] });
    assert.deepEqual(errors, []);
  });
});
