// Speed of the WebAssembly codec as multiples of real time: encoding and
// decoding speech, with the SIMD module and without, in Node and (when
// Debian's chromium is on PATH and the page is built) in headless Chromium
// through the listening page's Worker; and in Node the RTP path: the speech's
// frames as 20 ms packets through parseRtp alone, and through a playout
// buffer by timestamp and decoder.render(). Each figure is the best of three
// runs of at least a second. Usage: npm run bench (after npm run build and
// npm run build:page).
import { join } from 'node:path';

import { loadCodec, writeWav } from '../dist/node.js';
import { chromiumPath, launch, serve } from '../test/browser/chromium.mjs';
import { root, speech } from '../test/support.mjs';

const recordings = ['hts1a', 'hts2a', 'kristoff', 'big_dog', 'cq_ref', 'g3plx', 'vk5qi', 've9qrp_10s'];
const parts = recordings.map(speech).filter(Boolean);
if (parts.length === 0) throw new Error('no speech recordings (apt-get install codec2-examples)');
const pcm = new Int16Array(parts.reduce((n, p) => n + p.length, 0));
parts.reduce((at, p) => (pcm.set(p, at), at + p.length), 0);
const seconds = pcm.length / 8000;

function best(work) {
  let top = 0;
  for (let k = 0; k < 3; k++) {
    let runs = 0;
    const start = performance.now();
    do {
      work();
      runs++;
    } while (performance.now() - start < 1000);
    top = Math.max(top, (runs * seconds) / ((performance.now() - start) / 1000));
  }
  return top;
}

const rows = [];
for (const simd of [true, false]) {
  const codec = await loadCodec({ simd });
  const frames = codec.createEncoder().encode(pcm);
  const encode = best(() => codec.createEncoder().encode(pcm));
  const decode = best(() => codec.createDecoder().decode(frames));
  rows.push({ where: `Node ${process.versions.node}`, simd, encode, decode });
}

// The RTP path on the SIMD module: per packet, parsing; per frame, push,
// pull and render (which decodes).
const codec = await loadCodec();
const frames = codec.createEncoder().encode(pcm);
const tx = codec.createPacketizer();
const packets = [...tx.speech(frames), ...tx.flush()];
const parseRuns = best(() => packets.forEach((p) => codec.parseRtp(p)));
const play = best(() => {
  const rx = codec.createPlayoutBuffer({ mode: 'timestamp' });
  const decoder = codec.createDecoder();
  const take = () => {
    for (let d = rx.pull(); d.kind !== 'not-ready' && d.kind !== 'end'; d = rx.pull()) decoder.render(d);
  };
  packets.forEach((p, i) => (rx.push(p, 20 * i), take()));
  rx.finish();
  take();
  rx.close();
  decoder.close();
});
const rtp = { parseNs: (seconds / parseRuns / packets.length) * 1e9, play, decode: rows[0].decode };

if (chromiumPath()) {
  const browser = await launch();
  const server = await serve({ '/page/': join(root, 'build-web', 'page') });
  try {
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/page/`);
    const wav = Array.from(writeWav(pcm, 8000));
    await page.evaluate((bytes) => window.brenvoPage.useBytes('corpus.wav', new Uint8Array(bytes).buffer), wav);
    await page.waitForSelector('#status[data-state=done]', { timeout: 120000 });
    const version = await browser.context.browser()?.version?.() ?? (await page.evaluate(() => navigator.userAgent.match(/Chrome\/([\d.]+)/)?.[1]));
    for (const simd of [true, false]) {
      let top = { encode: 0, decode: 0 };
      for (let k = 0; k < 3; k++) {
        const r = await page.evaluate((s) => window.brenvoPage.bench(s, 1), simd);
        top = { encode: Math.max(top.encode, r.encode), decode: Math.max(top.decode, r.decode) };
      }
      rows.push({ where: `Chromium ${version}`, simd, ...top });
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

console.log(`${seconds.toFixed(1)} s of speech (${recordings.join(', ')}), multiples of real time:`);
console.log('| where | module | encode | decode |');
console.log('|---|---|--:|--:|');
for (const r of rows) {
  console.log(`| ${r.where} | ${r.simd ? 'SIMD128' : 'no SIMD'} | ${Math.round(r.encode)}× | ${Math.round(r.decode)}× |`);
}
console.log(`RTP in Node (SIMD128), ${packets.length} packets of 20 ms: parseRtp ${Math.round(rtp.parseNs)} ns a packet; ` +
  `push, pull and render ${Math.round(rtp.play)}× real time (decode alone ${Math.round(rtp.decode)}×)`);
