// WAV files in memory: enough to read what recorders and the brenvo tool
// write (16-bit, 24-bit and 32-bit integer PCM, 32-bit float, any channel
// count) and to write 16-bit PCM.

function text(view, at) {
  return String.fromCharCode(view.getUint8(at), view.getUint8(at + 1), view.getUint8(at + 2), view.getUint8(at + 3));
}

/**
 * Reads a WAV file. 16-bit files give Int16Array channels (the exact
 * samples); other formats give Float32Array channels in [-1, 1).
 */
export function readWav(bytes) {
  if (bytes instanceof ArrayBuffer) bytes = new Uint8Array(bytes);
  if (!(bytes instanceof Uint8Array)) throw new TypeError('readWav() takes a Uint8Array or an ArrayBuffer');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < 12 || text(view, 0) !== 'RIFF' || text(view, 8) !== 'WAVE') {
    throw new RangeError('readWav(): not a WAV file (no RIFF/WAVE header)');
  }
  let format = null;
  for (let at = 12; at + 8 <= bytes.length; ) {
    const id = text(view, at);
    const size = view.getUint32(at + 4, true);
    const body = at + 8;
    if (id === 'fmt ') {
      if (size < 16 || body + size > bytes.length) throw new RangeError('readWav(): broken fmt chunk');
      let tag = view.getUint16(body, true);
      if (tag === 0xfffe && size >= 40) tag = view.getUint16(body + 24, true); // WAVE_FORMAT_EXTENSIBLE
      format = {
        tag,
        channels: view.getUint16(body + 2, true),
        sampleRate: view.getUint32(body + 4, true),
        bits: view.getUint16(body + 14, true),
      };
    } else if (id === 'data') {
      if (!format) throw new RangeError('readWav(): data chunk before the fmt chunk');
      const end = Math.min(body + size, bytes.length); // a header written before the length was known
      return decodeSamples(view, body, end, format);
    }
    at = body + size + (size & 1);
  }
  throw new RangeError('readWav(): no data chunk');
}

function decodeSamples(view, start, end, { tag, channels, sampleRate, bits }) {
  const kinds = { '1:16': 'i16', '1:24': 'i24', '1:32': 'i32', '3:32': 'f32', '1:8': 'u8' };
  const kind = kinds[`${tag}:${bits}`];
  if (!kind || channels < 1) {
    throw new RangeError(`readWav(): unsupported format (format tag ${tag}, ${bits} bits, ${channels} channels)`);
  }
  const width = bits / 8;
  const frames = Math.floor((end - start) / (width * channels));
  const planes = [];
  for (let c = 0; c < channels; c++) planes.push(kind === 'i16' ? new Int16Array(frames) : new Float32Array(frames));
  for (let i = 0, at = start; i < frames; i++) {
    for (let c = 0; c < channels; c++, at += width) {
      let v;
      switch (kind) {
        case 'i16': v = view.getInt16(at, true); break;
        case 'i24': v = ((view.getUint8(at + 2) << 24) | (view.getUint8(at + 1) << 16) | (view.getUint8(at) << 8)) / 2147483648; break;
        case 'i32': v = view.getInt32(at, true) / 2147483648; break;
        case 'f32': v = view.getFloat32(at, true); break;
        default: v = (view.getUint8(at) - 128) / 128;
      }
      planes[c][i] = v;
    }
  }
  return { sampleRate, channels: planes };
}

/** A 16-bit PCM mono WAV file of the samples. */
export function writeWav(samples, sampleRate = 8000) {
  if (!(samples instanceof Int16Array)) throw new TypeError('writeWav() takes an Int16Array of samples');
  const out = new Uint8Array(44 + samples.length * 2);
  const view = new DataView(out.buffer);
  const put = (at, s) => { for (let i = 0; i < 4; i++) view.setUint8(at + i, s.charCodeAt(i)); };
  put(0, 'RIFF');
  view.setUint32(4, 36 + samples.length * 2, true);
  put(8, 'WAVE');
  put(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  put(36, 'data');
  view.setUint32(40, samples.length * 2, true);
  for (let i = 0; i < samples.length; i++) view.setInt16(44 + 2 * i, samples[i], true);
  return out;
}
