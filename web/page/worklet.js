// The AudioWorklet decoder: plays frames as they are decoded, one 128-sample
// render quantum at a time, in a context running at 8 kHz. Frames and their
// loss pattern arrive through processorOptions; a lost frame is concealed.
// The package's worklet build compiles synchronously here: a worklet has no
// fetch, atob or TextDecoder, and none is needed.
import { FRAME_SAMPLES, loadCodecSync, toFloat32 } from 'brenvo/worklet';

class BrenvoDecoderProcessor extends AudioWorkletProcessor {
  constructor({ processorOptions }) {
    super();
    this.decoder = loadCodecSync().createDecoder();
    this.frames = processorOptions.frames;
    this.lost = processorOptions.lost;
    this.next = 0; // next frame to decode
    this.buffered = new Float32Array(0);
    this.done = false;
  }

  process(_inputs, outputs) {
    const out = outputs[0][0];
    while (this.buffered.length < out.length && this.next < this.lost.length) {
      const f = this.next++;
      const samples = this.lost[f]
        ? this.decoder.decodeLost(1)
        : this.decoder.decode(this.frames.subarray(10 * f, 10 * f + 10));
      const more = new Float32Array(this.buffered.length + FRAME_SAMPLES);
      more.set(this.buffered);
      more.set(toFloat32(samples), this.buffered.length);
      this.buffered = more;
    }
    const n = Math.min(out.length, this.buffered.length);
    out.set(this.buffered.subarray(0, n));
    this.buffered = this.buffered.subarray(n);
    if (!this.done && n < out.length) {
      this.done = true;
      this.decoder.close();
      this.port.postMessage('ended');
    }
    return !this.done;
  }
}

registerProcessor('brenvo-decoder', BrenvoDecoderProcessor);
