// The listening page in headless Chromium: served from loopback, a WAV is
// uploaded and sent through the channel with a fixed seed in the Worker; the
// coded samples' hash must equal that of `brenvo roundtrip` with the same
// settings, and the AudioWorklet decoder must give the same samples. The
// page also works from file://. A screenshot of the page with its
// spectrograms is kept (BRENVO_WEB_BUILD_DIR/page-screenshot.png).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { readWav } from '../../dist/node.js';
import { leBytes, nativeTool, root, sha256 } from '../support.mjs';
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

describe('listening page in Chromium', { skip }, () => {
  let browser, server;
  const errors = [];
  before(async () => {
    browser = await launch();
    server = await serve({ '/page/': pageDir });
  });
  after(async () => {
    await browser?.close();
    await server?.close();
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

  test('from file://: the same samples', async () => {
    const page = watch(await browser.context.newPage());
    await page.goto(pathToFileURL(join(pageDir, 'index.html')).href);
    const got = await runPage(page);
    const want = nativeHash();
    if (want) assert.equal(got.coded, want);
    assert.equal(got.worklet, got.coded);
    assert.deepEqual(errors, []);
  });
});
