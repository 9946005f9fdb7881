// Decodes a file of 10-byte frames (what `brenvo encode` writes) into an
// 8 kHz 16-bit mono WAV file.
//   node examples/decode-to-wav.mjs speech.frames speech.wav
// In a project of your own, import from 'brenvo' instead of '../dist/node.js'.
import { readFile, rename, rm, writeFile } from 'node:fs/promises';
import { createDecoder, writeWav } from '../dist/node.js';

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error('usage: node decode-to-wav.mjs FRAMES WAV');
  process.exit(2);
}
try {
  const decoder = await createDecoder();
  const samples = decoder.decode(await readFile(input)); // RangeError if not whole frames
  decoder.close();
  // Written under another name and renamed: an existing WAV is replaced only by a complete one.
  await writeFile(`${output}.part`, writeWav(samples, 8000));
  await rename(`${output}.part`, output);
  console.log(`${output}: ${samples.length / 80} frames, ${(samples.length / 8000).toFixed(2)} s`);
} catch (e) {
  await rm(`${output}.part`, { force: true });
  console.error(`decode-to-wav: ${input}: ${e.message}`);
  process.exit(1);
}
