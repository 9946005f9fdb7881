// How a TypeScript user writes against the package's types; the package
// test type-checks this (tsc --strict) against the packed .d.ts files.
import {
  type ChannelResult, type Codec, type Decoder, type Encoder, FRAME_SAMPLES, type PlayoutDecision, type PlayoutStats,
  type RtpPacket, type RtpStatus, createDecoder, createEncoder, loadCodec, lossPattern, telephoneChannel, toFloat32,
} from 'brenvo';
import { loadCodec as loadInline } from 'brenvo/inline';
import { type PlayoutBuffer, loadCodecSync } from 'brenvo/worklet';
import { readWav, writeWav } from 'brenvo/wav';

export async function roundtrip(pcm: Int16Array): Promise<Int16Array> {
  const encoder: Encoder = await createEncoder({ simd: false });
  const frames: Uint8Array = encoder.encode(pcm);
  const tail: Uint8Array = encoder.flush();
  const decoder: Decoder = await createDecoder({ onMessage: (line: string) => console.log(line) });
  const speech: Int16Array = decoder.decode(frames);
  const gap: Int16Array = decoder.decodeLost(2);
  const floats: Float32Array = decoder.decodeFloat32(tail);
  encoder.close();
  decoder.close();
  return speech.length + gap.length + floats.length > FRAME_SAMPLES ? speech : gap;
}

export async function channel(): Promise<bigint> {
  const codec: Codec = await loadCodec();
  const a: ChannelResult<Int16Array> = codec.telephoneChannel(new Int16Array(800), { loss: 5, burst: 2, seed: 7n });
  const b: ChannelResult<Float32Array> = await telephoneChannel([new Float32Array(10), new Float32Array(10)], { sampleRate: 16000 });
  const lost: Uint8Array = await lossPattern(100, { loss: 10, seed: 1 });
  const wav = readWav(writeWav(a.samples, 8000));
  const inline: Codec = await loadInline();
  const sync: Codec = loadCodecSync();
  return a.seed + b.seed + BigInt(lost.length + wav.sampleRate + inline.version.length + sync.version.length) +
    BigInt(toFloat32(a.samples).length);
}

export function rtp(codec: Codec, frames: Uint8Array): number {
  const tx = codec.createPacketizer({ ptimeMs: 40, ssrc: 1 });
  const packets: Uint8Array[] = [...tx.speech(frames), ...tx.sid(new Uint8Array(2)), ...tx.silence(3), ...tx.flush()];
  const parsed: RtpPacket = codec.parseRtp(packets[0], { payloadType: 18 });
  const first: Uint8Array | undefined = parsed.frames[0];
  const playout: PlayoutBuffer = codec.createPlayoutBuffer({ mode: 'timestamp', delayMs: 500, maxConcealMs: 1000 });
  const decoder = codec.createDecoder();
  let samples = 0;
  for (const p of packets) {
    const status: RtpStatus = playout.push(p, performance.now());
    for (let d: PlayoutDecision = playout.pull(); d.kind !== 'not-ready' && d.kind !== 'end'; d = playout.pull()) {
      if (d.kind === 'speech') samples += d.frame.length;
      if (d.kind === 'silence' && d.sid) samples += d.sid.length;
      samples += decoder.render(d).length + status.length;
    }
  }
  playout.finish();
  const live = codec.createPlayoutBuffer({ adaptive: true, minDelayMs: 20, maxDelayMs: 300 });
  samples += decoder.render(live.pull(performance.now())).length;
  const stats: PlayoutStats = playout.stats();
  return samples + stats.jitter + tx.info().nextSequence + (first?.length ?? 0) + (parsed.extension?.profile ?? 0);
}
