// Base64 to bytes without atob, which AudioWorklets lack.
const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

export function fromBase64(text) {
  const value = new Uint8Array(128);
  for (let i = 0; i < 64; i++) value[ALPHABET.charCodeAt(i)] = i;
  let end = text.length;
  while (text[end - 1] === '=') end--;
  const out = new Uint8Array((end * 3) >> 2);
  let bits = 0, count = 0, at = 0;
  for (let i = 0; i < end; i++) {
    bits = ((bits << 6) | value[text.charCodeAt(i)]) & 0xffffff;
    count += 6;
    if (count >= 8) {
      count -= 8;
      out[at++] = (bits >> count) & 0xff;
    }
  }
  return out;
}
