// Builds the listening page from the package (dist/, so `npm run build`
// first) with esbuild: one script for the page with the Worker and the
// AudioWorklet inside it, an HTML file and a style sheet, into
// BRENVO_WEB_BUILD_DIR/page (default ../build-web/page). Nothing is fetched
// at run time, so the page works from file:// as well as from any server.
import * as esbuild from 'esbuild';
import { copyFileSync, existsSync, mkdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const out = join(resolve(process.env.BRENVO_WEB_BUILD_DIR ?? join(web, '..', 'build-web')), 'page');
if (!existsSync(join(web, 'dist', 'inline.js'))) {
  console.error('build_page: no dist/: run npm run build first');
  process.exit(1);
}
const common = {
  bundle: true,
  format: 'iife',
  minify: true,
  target: 'chrome100',
  write: false,
  logLevel: 'warning',
  alias: Object.fromEntries(['inline', 'worklet', 'wav'].map((e) => [`brenvo/${e}`, join(web, 'dist', `${e}.js`)])),
};
const text = async (entry, extra = {}) =>
  (await esbuild.build({ ...common, ...extra, entryPoints: [join(web, 'page', entry)] })).outputFiles[0].text;

const worker = await text('worker.js');
const worklet = await text('worklet.js');
const page = await text('page.js', {
  define: { __WORKER_SOURCE__: JSON.stringify(worker), __WORKLET_SOURCE__: JSON.stringify(worklet) },
});
const part = `${out}.part`;
rmSync(part, { recursive: true, force: true });
mkdirSync(part, { recursive: true });
writeFileSync(join(part, 'page.js'), page);
for (const f of ['index.html', 'style.css']) copyFileSync(join(web, 'page', f), join(part, f));
rmSync(out, { recursive: true, force: true });
renameSync(part, out);
console.log(`build_page: ${join(out, 'index.html')} (page.js ${(page.length / 1024).toFixed(0)} KiB)`);
