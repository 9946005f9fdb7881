// The listening page's main thread: input, controls, pictures and playback.
// The coding, the pictures' numbers and the hashes come from the Worker; the
// AudioWorklet decoder plays the coded frames live and, once per run, is
// checked against the Worker's samples. __WORKER_SOURCE__ and
// __WORKLET_SOURCE__ are the bundled Worker and worklet (scripts/build_page.mjs),
// loaded from Blob URLs so the page works from file:// too.
import { readWav } from 'brenvo/wav';

const $ = (id) => document.getElementById(id);
const RATE = 8000;
const DELAY = 40;
const workerUrl = URL.createObjectURL(new Blob([__WORKER_SOURCE__], { type: 'text/javascript' }));
const workletUrl = URL.createObjectURL(new Blob([__WORKLET_SOURCE__], { type: 'text/javascript' }));
const worker = new Worker(workerUrl);

let nextId = 1;
const waiting = new Map();
worker.onmessage = ({ data }) => {
  const { resolve, reject } = waiting.get(data.id);
  waiting.delete(data.id);
  if (data.error) reject(new Error(data.error));
  else resolve(data.result);
};
worker.onerror = (e) => {
  for (const { reject } of waiting.values()) reject(new Error(`the Worker failed: ${e.message}`));
  waiting.clear();
};
function ask(message, transfer = []) {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject });
    worker.postMessage({ id, ...message }, transfer);
  });
}

const state = { channels: null, name: '', result: null, buffers: null };

// ---- Input ----

async function decodeWithBrowser(bytes) {
  // The platform's decoder, resampling to 8 kHz as it decodes.
  const ctx = new OfflineAudioContext(1, 1, RATE);
  const buffer = await ctx.decodeAudioData(bytes.slice(0));
  return Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c).slice());
}

async function useBytes(name, bytes) {
  $('source').textContent = `Reading ${name}…`;
  let channels, note;
  try {
    const wav = readWav(new Uint8Array(bytes));
    if (wav.sampleRate === RATE) {
      channels = wav.channels;
      note = 'coded as it is, as the brenvo tool codes it';
    } else {
      channels = await decodeWithBrowser(bytes);
      note = `resampled from ${wav.sampleRate} Hz by the browser (not byte-identical to the brenvo tool)`;
    }
  } catch {
    try {
      channels = await decodeWithBrowser(bytes);
      note = 'decoded and resampled to 8 kHz by the browser (not byte-identical to the brenvo tool)';
    } catch (e) {
      $('source').textContent = `${name}: cannot read this audio (${e.message})`;
      return;
    }
  }
  state.channels = channels;
  state.name = name;
  const seconds = channels[0].length / RATE;
  $('source').textContent = `${name}: ${seconds.toFixed(2)} s, ${channels.length} channel${channels.length > 1 ? 's' : ''}, ${note}.`;
  $('run').disabled = false;
  await code();
}

$('file').addEventListener('change', async () => {
  const file = $('file').files[0];
  if (file) await useBytes(file.name, await file.arrayBuffer());
});
const drop = $('drop');
drop.addEventListener('dragover', (e) => {
  e.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', async (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  const file = e.dataTransfer.files[0];
  if (file) await useBytes(file.name, await file.arrayBuffer());
});

let recorder = null;
$('record').addEventListener('click', async () => {
  if (recorder) {
    recorder.stop();
    return;
  }
  try {
    const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
    const parts = [];
    recorder = new MediaRecorder(stream);
    recorder.ondataavailable = (e) => parts.push(e.data);
    recorder.onstop = async () => {
      stream.getTracks().forEach((t) => t.stop());
      recorder = null;
      $('record').textContent = 'Record from microphone';
      await useBytes('recording', await new Blob(parts).arrayBuffer());
    };
    recorder.start();
    $('record').textContent = 'Stop recording';
    $('source').textContent = 'Recording… press the button again to stop.';
  } catch (e) {
    $('source').textContent = `No microphone: ${e.message}`;
  }
});

// ---- Coding ----

function settings() {
  const loss = Number($('loss').value), burst = Number($('burst').value);
  const seed = $('seed').value.trim();
  if (!/^[0-9]+$/.test(seed)) throw new RangeError('the seed must be a whole number from 0 to 2^64 - 1');
  return { loss, burst, seed };
}

async function code() {
  if (!state.channels) return;
  const status = $('status');
  status.dataset.state = 'running';
  status.textContent = 'Coding…';
  $('run').disabled = true;
  try {
    const result = await ask({ run: { channels: state.channels, ...settings(), width: 960 } });
    state.result = result;
    state.buffers = null;
    draw(result);
    status.textContent = `${result.frameCount} frames, ${result.lostCount} lost; ` +
      `${Math.round(result.speed)}× real time (encode and decode, ${result.simd ? 'SIMD' : 'no SIMD'} module)`;
    status.dataset.codedSha256 = result.codedSha256;
    status.dataset.frames = result.frameCount;
    status.dataset.lost = result.lostCount;
    status.dataset.state = 'done';
    $('play').disabled = false;
    $('tracks').disabled = false;
    $('live').disabled = false;
    await checkWorklet(result);
  } catch (e) {
    status.dataset.state = 'error';
    status.textContent = e.message;
  } finally {
    $('run').disabled = false;
  }
}

$('settings').addEventListener('submit', (e) => {
  e.preventDefault();
  stop();
  code();
});

// ---- Pictures ----

function draw(result) {
  for (const figure of document.querySelectorAll('#views figure')) {
    const { spectrogram, waveform } = result.pictures[figure.dataset.track];
    const picture = figure.querySelector('.spectrogram');
    picture.width = spectrogram.width;
    picture.height = spectrogram.height;
    picture.getContext('2d').putImageData(new ImageData(spectrogram.pixels, spectrogram.width, spectrogram.height), 0, 0);
    const wave = figure.querySelector('.waveform');
    const g = wave.getContext('2d');
    g.fillStyle = '#fff';
    g.fillRect(0, 0, wave.width, wave.height);
    g.fillStyle = '#2b6cd4';
    const mid = wave.height / 2, scale = mid / 32768;
    for (let x = 0; x < waveform.length / 2; x++) {
      const top = mid - waveform[2 * x + 1] * scale, bottom = mid - waveform[2 * x] * scale;
      g.fillRect(x, top, 1, Math.max(1, bottom - top));
    }
  }
  highlight();
}

function track() {
  return document.querySelector('input[name=track]:checked').value;
}

function highlight() {
  for (const figure of document.querySelectorAll('#views figure')) {
    figure.classList.toggle('active', figure.dataset.track === track());
  }
}

// ---- Playback: one source at a time; switching keeps the position ----

const player = { ctx: null, source: null, startedAt: 0, offset: 0 };

function buffers() {
  if (!state.buffers) {
    state.buffers = {};
    for (const [name, samples] of Object.entries(state.result.tracks)) {
      const b = player.ctx.createBuffer(1, samples.length, RATE);
      b.copyToChannel(Float32Array.from(samples, (v) => v / 32768), 0);
      state.buffers[name] = b;
    }
  }
  return state.buffers;
}

function position() {
  return player.source ? player.ctx.currentTime - player.startedAt : player.offset;
}

function start(offset) {
  const source = player.ctx.createBufferSource();
  source.buffer = buffers()[track()];
  source.connect(player.ctx.destination);
  source.onended = () => {
    if (player.source === source) {
      player.source = null;
      player.offset = 0;
      $('play').textContent = 'Play';
    }
  };
  source.start(0, offset);
  player.source = source;
  player.startedAt = player.ctx.currentTime - offset;
  $('play').textContent = 'Pause';
  requestAnimationFrame(tick);
}

function stop() {
  if (!player.source) return;
  player.offset = position();
  const s = player.source;
  player.source = null;
  s.stop();
  $('play').textContent = 'Play';
}

function tick() {
  $('position').textContent = `${position().toFixed(2)} s`;
  if (player.source) requestAnimationFrame(tick);
}

$('play').addEventListener('click', () => {
  player.ctx ??= new AudioContext();
  if (player.source) stop();
  else start(player.offset);
});

for (const radio of document.querySelectorAll('input[name=track]')) {
  radio.addEventListener('change', () => {
    highlight();
    if (player.source) {
      const at = position();
      stop();
      start(at);
    }
  });
}

document.addEventListener('keydown', (e) => {
  if (e.target instanceof HTMLInputElement && e.target.type !== 'radio') return;
  if (e.key === ' ' && !(e.target instanceof HTMLButtonElement) && !$('play').disabled) {
    e.preventDefault();
    $('play').click();
  } else if (['1', '2', '3'].includes(e.key) && !$('tracks').disabled) {
    const radio = document.querySelectorAll('input[name=track]')[Number(e.key) - 1];
    radio.checked = true;
    radio.dispatchEvent(new Event('change'));
  }
});

// ---- The AudioWorklet decoder ----

async function workletNode(ctx, result) {
  await ctx.audioWorklet.addModule(workletUrl);
  const node = new AudioWorkletNode(ctx, 'brenvo-decoder', {
    numberOfInputs: 0,
    outputChannelCount: [1],
    processorOptions: { frames: result.frames, lost: result.lost },
  });
  node.connect(ctx.destination);
  return node;
}

$('live').addEventListener('click', async () => {
  stop();
  const ctx = new AudioContext({ sampleRate: RATE });
  const node = await workletNode(ctx, state.result);
  node.port.onmessage = () => ctx.close();
});

// Renders the frames through the worklet offline and compares its samples
// (less the codec delay) with the Worker's channel output.
async function checkWorklet(result) {
  const out = $('worklet');
  const length = result.tracks.coded.length;
  const ctx = new OfflineAudioContext(1, (result.lost.length) * 80, RATE);
  await workletNode(ctx, result);
  const rendered = (await ctx.startRendering()).getChannelData(0).subarray(DELAY, DELAY + length);
  const samples = Int16Array.from(rendered, (v) => Math.round(v * 32768));
  const bytes = new Uint8Array(samples.buffer);
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  const sha = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
  out.dataset.sha256 = sha;
  out.dataset.match = String(sha === result.codedSha256);
  out.textContent = sha === result.codedSha256
    ? 'The AudioWorklet decoder gives the same samples as the channel, bit for bit.'
    : 'The AudioWorklet decoder gives different samples!';
}

// For tests and benchmarks.
window.brenvoPage = {
  useBytes,
  bench: (simd, seconds) => ask({ bench: { channels: state.channels, simd, seconds } }),
};
