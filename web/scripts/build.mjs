// Builds the package into dist/: the WebAssembly module twice through the
// project's CMake with Debian's emscripten (emcmake), with SIMD128 and
// without, its inlined copies, and the JavaScript and type files.
// Usage: node scripts/build.mjs       (npm run build; npm pack runs it too)
// BRENVO_WEB_BUILD_DIR sets the CMake build folder (default: ../build-web).
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const root = resolve(web, '..');
const buildDir = resolve(process.env.BRENVO_WEB_BUILD_DIR ?? join(root, 'build-web'));
const dist = join(web, 'dist');
const jobs = String(Math.min(4, availableParallelism()));

// Runs a build step quietly; its output is shown only when it fails.
function run(cmd, args) {
  try {
    execFileSync(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 64 << 20 });
  } catch (e) {
    if (e.code === 'ENOENT') {
      console.error(`build: ${cmd} not found; Debian: apt-get install emscripten cmake (scripts/install_deps.sh web)`);
    } else {
      process.stderr.write(`${e.stdout ?? ''}${e.stderr ?? ''}`);
      console.error(`build: ${cmd} ${args.join(' ')} failed`);
    }
    process.exit(1);
  }
}

const variants = [
  { name: 'brenvo-simd', simd: 'ON' },
  { name: 'brenvo', simd: 'OFF' },
];
const staging = join(web, 'dist.part');
rmSync(staging, { recursive: true, force: true });
mkdirSync(staging, { recursive: true });
for (const v of variants) {
  const dir = join(buildDir, v.name);
  run('emcmake', ['cmake', '-S', root, '-B', dir, `-DBRENVO_SIMD=${v.simd}`, `-DBRENVO_WEB_MODULE_NAME=${v.name}`,
    '-DBRENVO_WERROR=ON']);
  run('cmake', ['--build', dir, '-j', jobs, '--target', 'brenvo_wasm']);
  const wasm = readFileSync(join(dir, 'web', `${v.name}.wasm`));
  new WebAssembly.Module(wasm); // a module this engine cannot compile stops the build here
  writeFileSync(join(staging, `${v.name}.wasm`), wasm);
  writeFileSync(join(staging, `${v.name}.inline.js`),
    '// The module ' + v.name + '.wasm as base64 (made by scripts/build.mjs).\n' +
    `export default '${wasm.toString('base64')}';\n`);
}
cpSync(join(web, 'src'), staging, { recursive: true });
cpSync(join(root, 'LICENSE'), join(staging, 'LICENSE'));
// Whole or not at all: the old dist/ goes only once the new one is complete.
rmSync(dist, { recursive: true, force: true });
renameSync(staging, dist);
console.log(`build: ${dist}`);
