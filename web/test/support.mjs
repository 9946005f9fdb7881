// What the Node tests share: the golden files, the speech recordings, the
// native tools of a build folder, hashing.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const goldenDir = join(root, 'tests', 'golden');
export const speechDir = process.env.BRENVO_SPEECH_DIR ?? '/usr/share/codec2/raw';
// The native build whose tools the WebAssembly build is checked against.
export const nativeBuildDir = resolve(process.env.BRENVO_BUILD_DIR ?? join(root, 'build'));
const inCi = !!process.env.CI && !['false', '0'].includes(process.env.CI);

// Both modules, each test run on each: they must give the same bits.
export const VARIANTS = [
  { name: 'simd', simd: true },
  { name: 'plain', simd: false },
];

export function sha256(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}

// 16-bit samples as little-endian bytes, as the golden files hash them.
export function leBytes(samples) {
  const out = Buffer.alloc(samples.length * 2);
  for (let i = 0; i < samples.length; i++) out.writeInt16LE(samples[i], 2 * i);
  return out;
}

// name -> hash of a sha256sum listing of "<hash>  <dir>/<name>.<ext>" lines.
export function hashListing(file) {
  const map = new Map();
  for (const line of readFileSync(join(goldenDir, file), 'utf8').split('\n')) {
    const m = /^([0-9a-f]{64}) {2}[^/]+\/(.+)\.[a-z]+$/.exec(line);
    if (m) map.set(m[2], m[1]);
  }
  return map;
}

// key -> { frames, bitsSha, pcmSha } of a decoded-output golden file.
export function decodedListing(file) {
  const map = new Map();
  for (const line of readFileSync(join(goldenDir, file), 'utf8').split('\n')) {
    if (!line || line.startsWith('#')) continue;
    const [key, frames, bitsSha, pcmSha] = line.split(' ');
    map.set(key, { frames: Number(frames), bitsSha, pcmSha });
  }
  return map;
}

// A recording's samples, cut to whole frames; null if it is missing (and,
// in CI, a failure instead: the recordings are part of the CI machine).
export function speech(name) {
  const file = join(speechDir, `${name}.raw`);
  if (!existsSync(file)) {
    if (inCi) throw new Error(`${file} is missing: apt-get install codec2-examples`);
    return null;
  }
  const raw = readFileSync(file);
  const samples = new Int16Array(Math.floor(raw.length / 160) * 80);
  for (let i = 0; i < samples.length; i++) samples[i] = raw.readInt16LE(2 * i);
  return samples;
}

// A native tool of the build folder, or null (a failure in CI).
export function nativeTool(name) {
  const file = join(nativeBuildDir, name);
  if (!existsSync(file)) {
    if (inCi) throw new Error(`${file} is missing: build the native tools first (scripts/test.sh)`);
    return null;
  }
  return file;
}

// The 32-bit Mersenne Twister (std::mt19937), for the native tests' loss
// pattern: next() gives what the C++ engine's operator() gives.
export function mt19937(seed) {
  const mt = new Uint32Array(624);
  mt[0] = seed >>> 0;
  for (let i = 1; i < 624; i++) mt[i] = (Math.imul(1812433253, mt[i - 1] ^ (mt[i - 1] >>> 30)) + i) >>> 0;
  let index = 624;
  return function next() {
    if (index >= 624) {
      for (let i = 0; i < 624; i++) {
        const y = (mt[i] & 0x80000000) | (mt[(i + 1) % 624] & 0x7fffffff);
        mt[i] = mt[(i + 397) % 624] ^ (y >>> 1) ^ (y & 1 ? 0x9908b0df : 0);
      }
      index = 0;
    }
    let y = mt[index++];
    y ^= y >>> 11;
    y ^= (y << 7) & 0x9d2c5680;
    y ^= (y << 15) & 0xefc60000;
    y ^= y >>> 18;
    return y >>> 0;
  };
}

// Decodes frames on a fresh decoder of codec; frame f goes through the
// lost-frame entry when lost[f].
export function decodeStream(codec, bits, lost = []) {
  const dec = codec.createDecoder();
  const frames = bits.length / 10;
  const out = new Int16Array(frames * 80);
  for (let f = 0; f < frames; f++) {
    out.set(lost[f] ? dec.decodeLost(1) : dec.decode(bits.subarray(10 * f, 10 * f + 10)), 80 * f);
  }
  dec.close();
  return out;
}

// The package's tarball: BRENVO_WEB_TARBALL, or one packed now into dir
// (npm pack runs the prepack build).
export function tarball(dir) {
  if (process.env.BRENVO_WEB_TARBALL) return resolve(process.env.BRENVO_WEB_TARBALL);
  const out = execFileSync('npm', ['pack', '--silent', '--pack-destination', dir], { cwd: join(root, 'web'), encoding: 'utf8' });
  return join(dir, out.trim().split('\n').pop());
}

// A new project in dir with the tarball installed, as a user would
// (nothing fetched: the package has no dependencies).
export function freshProject(dir, file) {
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'package.json'), JSON.stringify({ name: 'fresh', private: true, type: 'module' }));
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--silent', file], { cwd: dir, stdio: 'ignore' });
  return dir;
}
