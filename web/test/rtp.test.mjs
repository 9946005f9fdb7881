// The RTP layer in the WebAssembly build: against the native layer
// (tests/rtp/rtp_replay of a build folder, BRENVO_BUILD_DIR) packet by packet
// and call by call, the parse of every malformed case, the packetizer's
// bytes and the playout buffer's statuses, decisions, rendered samples and
// statistics in both modes; a recording packetized, sent through a lossy
// reordering network and played gives the native frame decoder's samples;
// and the JavaScript API's own rules and errors.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';

import { loadCodec } from '../dist/node.js';
import { VARIANTS, goldenDir, nativeTool, root } from './support.mjs';

const work = mkdtempSync(join(tmpdir(), 'brenvo-rtp-'));
after(() => rmSync(work, { recursive: true, force: true }));

// The C layer's codes (brenvo_rtp.h), written out here to check the names.
const CODES = {
  'ok': 0, 'short-header': 20, 'bad-version': 21, 'short-csrc-list': 22, 'short-extension': 23, 'extension-overrun': 24,
  'zero-padding': 25, 'padding-overrun': 26, 'bad-payload-length': 27, 'too-many-frames': 28, 'rtcp': 40,
  'other-payload-type': 41, 'duplicate': 42, 'late': 43, 'sequence-jump': 44, 'overflow': 45, 'not-ready': 50, 'end': 51,
};
const KINDS = { speech: 1, lost: 2, silence: 3 };
// BrenvoRtpStats's fields in their order, by the package's names.
const STATS = [
  'ssrc', 'packets', 'expected', 'received', 'lost', 'extendedMaxSequence', 'jitter', 'maxJitter', 'meanJitter',
  'malformed', 'rtcp', 'otherPayloadType', 'duplicates', 'reordered', 'late', 'sequenceJumps', 'overflow', 'empty',
  'ssrcChanges', 'talkspurts', 'speechFrames', 'sidFrames', 'framesPerPacket', 'maxFramesPerPacket', 'maxDeltaMs',
  'playedSpeech', 'playedLost', 'playedSilence', 'delayMs',
];

function rng(seed) {
  let s = seed >>> 0;
  return () => ((s = (Math.imul(s, 1664525) + 1013904223) >>> 0) / 2 ** 32);
}

const hex = (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString('hex');

// A packet of any fields, as a sender or an attacker could build it.
function packet({ version = 2, marker = false, pt = 18, seq = 0, ts = 0, ssrc = 0x11223344, csrc = [], ext = null,
  payload = new Uint8Array(20), padding = 0, countByte = padding } = {}) {
  const head = [(version << 6) | (padding ? 0x20 : 0) | (ext ? 0x10 : 0) | csrc.length, (marker ? 0x80 : 0) | pt,
    seq >> 8, seq & 255, ts >>> 24, (ts >>> 16) & 255, (ts >>> 8) & 255, ts & 255,
    ssrc >>> 24, (ssrc >>> 16) & 255, (ssrc >>> 8) & 255, ssrc & 255];
  for (const c of csrc) head.push(c >>> 24, (c >>> 16) & 255, (c >>> 8) & 255, c & 255);
  if (ext) {
    head.push(ext.profile >> 8, ext.profile & 255, ext.words >> 8, ext.words & 255);
    for (let i = 0; i < 4 * (ext.present ?? ext.words); i++) head.push(i);
  }
  const tail = padding ? [...new Array(padding - 1).fill(0), countByte] : [];
  return Uint8Array.from([...head, ...payload, ...tail]);
}

// The native layer's answers to a script, one array per line.
function replay(args, lines, samplesFile) {
  const tool = nativeTool('tests/rtp/rtp_replay');
  const out = execFileSync(tool, [...args, ...(samplesFile ? [samplesFile] : [])], { input: lines.join('\n') + '\n', encoding: 'utf8', maxBuffer: 256 << 20 });
  return out.trim().split('\n').map((line) => JSON.parse(line));
}

// A parse result as the native tool prints it.
function parsedFields(bytes, p) {
  const csrc = [...p.csrc, ...new Array(15 - p.csrc.length).fill(0)];
  const ext = p.extension ? [1, p.extension.profile, p.extension.data.byteOffset - bytes.byteOffset, p.extension.data.length] : [0, 0, 0, 0];
  return [CODES[p.status], p.marker ? 1 : 0, p.payloadType, p.sequence, p.timestamp, p.ssrc, p.csrc.length, ...csrc, ...ext,
    p.padding, p.payload.byteOffset - bytes.byteOffset, p.payload.length, p.frames.length, p.sid ? 1 : 0];
}

// A decision as the native tool prints it (the frame field: the speech
// frame, or the SID frame's 2 bytes, else zeros).
function decisionFields(d) {
  const frame = new Uint8Array(10);
  if (d.frame) frame.set(d.frame);
  if (d.sid) frame.set(d.sid);
  return [d.kind in KINDS ? 0 : CODES[d.kind], KINDS[d.kind] ?? 0, d.fade ? 1 : 0, d.sid ? 1 : 0, d.timestamp, ...frame];
}

// Every case the depacketizer tells apart, and well-formed packets of every shape.
function craftedPackets() {
  const frames = (n, extra = 0) => Uint8Array.from({ length: 10 * n + extra }, (_, i) => (i * 37 + 5) & 255);
  return [
    new Uint8Array(0), packet().subarray(0, 11), packet({ version: 1 }), packet({ version: 3 }),
    Uint8Array.of(0x80, 200, 0, 7, 0, 0, 0, 0, 0, 0, 0, 1), Uint8Array.of(0x81, 223, 0, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9),
    packet({ csrc: [1, 2, 3] }).subarray(0, 12 + 8), packet({ ext: { profile: 0xbede, words: 2, present: 0 }, payload: [] }).subarray(0, 14),
    packet({ ext: { profile: 0xbede, words: 3, present: 2 }, payload: [] }), packet({ padding: 4, countByte: 0 }),
    packet({ padding: 4, countByte: 200 }), packet({ payload: frames(1, 3) }), packet({ payload: frames(21) }),
    packet({ payload: frames(20, 2) }), packet({ payload: frames(20) }), packet({ payload: frames(19, 2) }),
    packet({ payload: [] }), packet({ payload: frames(0, 2) }), packet({ pt: 101, payload: [0, 1, 2, 3] }),
    packet({ marker: true, seq: 65535, ts: 0xfffffff0, ssrc: 0xffffffff, csrc: [0xdeadbeef, 7], ext: { profile: 0x1000, words: 1 },
      payload: frames(3, 2), padding: 3 }),
    packet({ csrc: new Array(15).fill(0).map((_, i) => i + 1), payload: frames(2) }),
  ];
}

// The crafted packets with random damage: bytes changed, cut short, lengthened.
function damagedPackets(count, next) {
  const base = craftedPackets().filter((p) => p.length >= 12);
  const out = [];
  for (let k = 0; k < count; k++) {
    let p = Uint8Array.from(base[Math.floor(next() * base.length)]);
    for (let n = 1 + Math.floor(next() * 3); n > 0; n--) p[Math.floor(next() * p.length)] = Math.floor(next() * 256);
    if (next() < 0.3) p = p.subarray(0, Math.floor(next() * p.length));
    if (next() < 0.1) p = Uint8Array.from([...p, ...Array.from({ length: Math.floor(next() * 30) }, () => Math.floor(next() * 256))]);
    out.push(p);
  }
  return out;
}

// A recording's frames, packetized (ptime 20 ms, given SSRC, sequence and
// timestamp) with a SID frame and 300 ms of DTX silence at frame 120, then
// sent through a network that loses (never the first or the last),
// duplicates, delays and reorders packets, with malformed packets, RTCP and
// (with others) packets of another payload type between: [bytes, arrival
// in us] in arrival order.
function network(codec, frames, next, { loss = 0.05, sid = true, others = true, jitterUs = 45000 } = {}) {
  const tx = codec.createPacketizer({ ptimeMs: 20, ssrc: 0x5eed, sequence: 65500, timestamp: 4294960000 });
  const sent = [];
  const count = frames.length / 10;
  for (let f = 0; f < count; f++) {
    const t = 10000 * f;
    if (sid && f >= 120 && f < 150) {
      for (const p of f === 120 ? tx.sid(Uint8Array.of(0x3c, 0x1f)) : tx.silence()) sent.push([p, t]);
      continue;
    }
    for (const p of tx.speech(frames.subarray(10 * f, 10 * f + 10))) sent.push([p, t]);
  }
  for (const p of tx.flush()) sent.push([p, 10000 * count]);
  tx.close();
  const arrivals = [];
  sent.forEach(([p, t], i) => {
    if (i > 0 && i < sent.length - 1 && next() < loss) return;
    arrivals.push([p, t + 20000 + Math.floor(next() * jitterUs)]);
    if (next() < 0.02) arrivals.push([p, t + 20000 + Math.floor(next() * 2 * jitterUs)]);
    if (next() < 0.02) arrivals.push([packet({ version: 1 }), t + 20000]);
    if (next() < 0.02) arrivals.push([Uint8Array.of(0x80, 200, 0, 6, 0, 0, 0, 0, 0, 0, 0x5e, 0xed), t + 20000]);
    if (others && next() < 0.02) arrivals.push([packet({ pt: 101, seq: 1, ssrc: 0x5eed, payload: [1, 2, 3, 4] }), t + 20000]);
  });
  return arrivals.sort((a, b) => a[1] - b[1]);
}

// The script of a playout run as its users drive it (by arrival: a pull at
// every 10 ms tick before each arrival; by timestamp: pulls after each push
// until not ready; then finish and pulls until the end).
function script(arrivals, byArrival) {
  const steps = [];
  let clock = arrivals[0][1];
  for (const [p, t] of arrivals) {
    if (byArrival) for (; clock < t; clock += 10000) steps.push({ op: 'pull', time: clock });
    steps.push({ op: 'push', time: t, bytes: p });
    if (!byArrival) steps.push({ op: 'drain', count: 40, time: 0 });
  }
  steps.push({ op: 'finish' }, { op: 'drain', count: 600, time: clock });
  return steps;
}

// Runs a script on the native layer: the lines and the rendered samples.
function playNative(settings, steps) {
  const lines = [];
  for (const s of steps) {
    if (s.op === 'push') lines.push(`push ${s.time} ${hex(s.bytes)}`);
    else if (s.op === 'pull') lines.push(`pull ${s.time}`);
    else if (s.op === 'finish') lines.push('finish');
    // A drain: pulls until not ready or the end, as many as that can take;
    // both builds answer the rest alike.
    else for (let k = 0; k < s.count; k++) lines.push(`pull ${s.time}`);
  }
  const file = join(work, 'samples.raw');
  const out = replay(['play', settings.mode === 'arrival' ? '1' : '2', settings.adaptive ? '1' : '0', settings.delayMs, settings.minDelayMs,
    settings.maxDelayMs, settings.maxGapMs, settings.maxConcealMs], lines, file);
  return { lines: out, samples: readFileSync(file) };
}

// The same on the WebAssembly build, written as the native tool writes it.
function playWasm(codec, settings, steps) {
  const buffer = codec.createPlayoutBuffer(settings);
  const decoder = codec.createDecoder();
  const lines = [];
  const parts = [];
  const pull = (time) => {
    const d = buffer.pull(time / 1000);
    lines.push(['pull', ...decisionFields(d)]);
    if (d.kind in KINDS) parts.push(decoder.render(d));
    return d.kind;
  };
  for (const s of steps) {
    if (s.op === 'push') lines.push(['push', CODES[buffer.push(s.bytes, s.time / 1000)]]);
    else if (s.op === 'pull') pull(s.time);
    else if (s.op === 'finish') buffer.finish();
    else for (let k = 0; k < s.count; k++) pull(s.time);
  }
  const stats = buffer.stats();
  assert.deepEqual(Object.keys(stats).sort(), [...STATS].sort());
  lines.push(['stats', ...STATS.map((name) => stats[name])]);
  buffer.close();
  decoder.close();
  const samples = Buffer.concat(parts.map((p) => Buffer.from(p.buffer, p.byteOffset, p.byteLength)));
  return { lines, samples, stats };
}

const golden = (name) => new Uint8Array(readFileSync(join(goldenDir, 'encoder', `${name}.frames`)));

for (const variant of VARIANTS) {
  describe(`RTP against the native layer, ${variant.name} module`, async () => {
    const codec = await loadCodec({ simd: variant.simd });

    test('every packet, crafted or damaged, parses to the native status and fields', (t) => {
      if (!nativeTool('tests/rtp/rtp_replay')) return t.skip('no native build');
      const packets = [...craftedPackets(), ...damagedPackets(3000, rng(11))];
      const native = replay(['parse', '18'], packets.map(hex));
      assert.equal(native.length, packets.length);
      packets.forEach((bytes, i) => assert.deepEqual(parsedFields(bytes, codec.parseRtp(bytes)), native[i], `packet ${i}: ${hex(bytes)}`));
      // The crafted cases, in their order: every status the depacketizer has.
      assert.deepEqual(craftedPackets().map((p) => codec.parseRtp(p).status), [
        'short-header', 'short-header', 'bad-version', 'bad-version', 'rtcp', 'rtcp', 'short-csrc-list', 'short-extension',
        'extension-overrun', 'zero-padding', 'padding-overrun', 'bad-payload-length', 'too-many-frames', 'too-many-frames',
        'ok', 'ok', 'ok', 'ok', 'other-payload-type', 'ok', 'ok',
      ]);
      // Another payload type is read as such when asked for.
      const dynamic = packet({ pt: 101, payload: new Uint8Array(30) });
      assert.deepEqual(parsedFields(dynamic, codec.parseRtp(dynamic, { payloadType: 101 })), replay(['parse', '101'], [hex(dynamic)])[0]);
    });

    test('the packetizer writes the native packetizer\'s bytes', (t) => {
      if (!nativeTool('tests/rtp/rtp_replay')) return t.skip('no native build');
      const next = rng(5);
      const steps = Array.from({ length: 400 }, () => {
        const r = next();
        if (r < 0.8) return ['speech', Uint8Array.from({ length: 10 }, () => Math.floor(next() * 256))];
        if (r < 0.85) return ['sid', Uint8Array.of(0x3c, Math.floor(next() * 256))];
        if (r < 0.97) return ['silence'];
        return ['flush'];
      });
      steps.push(['speech', new Uint8Array(10)], ['flush']);
      const native = replay(['packetize', '30', '96', '4294967295', '65534', '4294967200'],
        steps.map(([op, frame]) => (frame ? `${op} ${hex(frame)}` : op)));
      const tx = codec.createPacketizer({ ptimeMs: 30, payloadType: 96, ssrc: 4294967295, sequence: 65534, timestamp: 4294967200 });
      const got = steps.map(([op, frame]) => {
        const packets = op === 'silence' ? tx.silence() : op === 'flush' ? tx.flush() : tx[op](frame);
        assert.ok(packets.length <= 1);
        return [0, packets.length ? hex(packets[0]) : ''];
      });
      assert.deepEqual(got, native);
      const info = tx.info();
      assert.equal(info.packets, native.filter(([, p]) => p).length);
      assert.deepEqual([info.ssrc, info.firstSequence, info.firstTimestamp], [4294967295, 65534, 4294967200]);
    });

    const common = { adaptive: false, minDelayMs: 20, maxDelayMs: 500, maxGapMs: 3000 };
    const plays = [
      { name: 'by arrival, fixed delay', settings: { ...common, mode: 'arrival', delayMs: 60, maxConcealMs: 200 } },
      { name: 'by arrival, adaptive delay',
        settings: { ...common, mode: 'arrival', adaptive: true, delayMs: 40, maxDelayMs: 200, maxConcealMs: 200 } },
      { name: 'by timestamp', settings: { ...common, mode: 'timestamp', delayMs: 200, maxGapMs: 1000, maxConcealMs: 500 } },
    ];
    for (const { name, settings } of plays) {
      test(`the playout buffer plays as the native one does: ${name}`, (t) => {
        if (!nativeTool('tests/rtp/rtp_replay')) return t.skip('no native build');
        const steps = script(network(codec, golden('hts1a').subarray(0, 3000), rng(23)), settings.mode === 'arrival');
        const native = playNative(settings, steps);
        const got = playWasm(codec, settings, steps);
        assert.equal(got.lines.length, native.lines.length);
        got.lines.forEach((line, i) => assert.deepEqual(line, native.lines[i], `line ${i}`));
        assert.ok(got.samples.equals(native.samples), 'rendered samples');
        // The run had what it was built to have.
        const s = got.stats;
        assert.ok(s.malformed > 0 && s.rtcp > 0 && s.otherPayloadType > 0 && s.duplicates > 0 && s.reordered > 0, JSON.stringify(s));
        assert.equal(s.sidFrames, 1);
        assert.ok(s.playedLost > 0 && s.playedSilence > 0 && s.playedSpeech > 250);
      });
    }

    test('a recording packetized, lost, reordered and played gives the native frame decoder\'s samples', (t) => {
      const tool = nativeTool('brenvo_decoder');
      if (!tool) return t.skip('no native build');
      const frames = golden('hts1a');
      const count = frames.length / 10;
      const arrivals = network(codec, frames, rng(99), { loss: 0.08, sid: false, others: false, jitterUs: 150000 });
      const buffer = codec.createPlayoutBuffer({ mode: 'timestamp', delayMs: 300 });
      const decoder = codec.createDecoder();
      const played = [];
      const received = new Uint8Array(frames.length); // ten zero bytes: a lost frame, to the frame decoder
      const first = 4294960000;
      const take = () => {
        for (let d = buffer.pull(); d.kind !== 'not-ready' && d.kind !== 'end'; d = buffer.pull()) {
          const f = ((d.timestamp - first) >>> 0) / 80;
          if (d.kind === 'speech') received.set(d.frame, 10 * f);
          played.push(decoder.render(d));
        }
      };
      for (const [p, at] of arrivals) {
        buffer.push(p, at / 1000);
        take();
      }
      buffer.finish();
      take();
      const stats = buffer.stats();
      assert.equal(played.length, count);
      assert.ok(stats.playedLost > 10 && stats.reordered > 10, JSON.stringify(stats));
      writeFileSync(join(work, 'received.frames'), received);
      execFileSync(tool, [join(work, 'received.frames'), join(work, 'received.raw')], { stdio: 'ignore' });
      const native = readFileSync(join(work, 'received.raw'));
      const got = Buffer.concat(played.map((p) => Buffer.from(p.buffer)));
      assert.ok(got.equals(native));
      // What was played is what was sent, less the losses.
      for (let f = 0; f < count; f++) {
        const frame = received.subarray(10 * f, 10 * f + 10);
        if (frame.some((b) => b)) assert.deepEqual(frame, frames.subarray(10 * f, 10 * f + 10));
      }
    });
  });
}

describe('RTP API', async () => {
  const codec = await loadCodec();

  test('parseRtp gives views of the packet: frames, the SID frame and the payload, which a decoder takes whole', () => {
    const frames = codec.createEncoder().encode(new Int16Array(240).map((_, i) => 4000 * Math.sin(i / 3)));
    const bytes = packet({ marker: true, seq: 9, ts: 720, payload: [...frames, 0x3c, 0x1f], csrc: [5], padding: 2 });
    const p = codec.parseRtp(bytes);
    assert.equal(p.status, 'ok');
    assert.deepEqual([p.marker, p.sequence, p.timestamp, p.csrc, p.padding], [true, 9, 720, [5], 2]);
    assert.equal(p.frames.length, 3);
    assert.ok(p.frames.every((f, i) => f.buffer === bytes.buffer && f.byteOffset === 16 + 10 * i && f.length === 10));
    assert.deepEqual(p.sid, Uint8Array.of(0x3c, 0x1f));
    const speech = codec.createDecoder().decode(p.payload);
    assert.equal(speech.length, 4 * 80);
    assert.deepEqual(speech.subarray(0, 240), codec.createDecoder().decode(frames));
    assert.ok(speech.subarray(240).every((v) => v === 0));
    assert.equal(codec.parseRtp(bytes.buffer).status, 'ok');
  });

  test('render: the decisions of a stream that stops with a SID frame fade into silence', () => {
    const tx = codec.createPacketizer({ ptimeMs: 10, ssrc: 1, sequence: 1, timestamp: 0 });
    const buffer = codec.createPlayoutBuffer({ mode: 'timestamp' });
    const decoder = codec.createDecoder(), twin = codec.createDecoder();
    const frames = golden('hts1a').subarray(1000, 1200);
    const packets = [...tx.speech(frames), ...tx.sid(Uint8Array.of(1, 2)), ...tx.silence(5), ...tx.speech(frames.subarray(0, 10))];
    packets.forEach((p, i) => buffer.push(p, 10 * i));
    buffer.finish();
    const kinds = [];
    for (let d = buffer.pull(); d.kind !== 'end'; d = buffer.pull()) {
      const out = decoder.render(d);
      kinds.push(d.kind === 'silence' ? (d.fade ? 'fade' : d.sid ? 'sid' : 'silence') : d.kind);
      if (d.kind === 'speech') assert.deepEqual(out, twin.decode(d.frame));
      else if (d.fade) {
        // The concealed continuation of the speech, from full level down to nothing.
        const concealed = twin.decodeLost(1);
        assert.equal(out[0], concealed[0]);
        assert.ok(out.every((v, i) => Math.abs(v) <= Math.abs(concealed[i])) && Math.abs(out[79]) <= Math.abs(concealed[79]) / 80 + 1);
        assert.ok(concealed.some((v) => Math.abs(v) > 100));
        assert.deepEqual(d.sid, Uint8Array.of(1, 2));
      } else assert.ok(out.every((v) => v === 0));
    }
    assert.deepEqual(kinds, [...new Array(20).fill('speech'), 'fade', ...new Array(5).fill('silence'), 'speech']);
    assert.deepEqual(buffer.pull(), { kind: 'end', timestamp: 0, fade: false, frame: null, sid: null });
  });

  test('defaults are the library\'s; settings out of range are RangeErrors naming the option', () => {
    const byArrival = codec.createPlayoutBuffer();
    assert.equal(byArrival.mode, 'arrival');
    assert.equal(byArrival.stats().delayMs, 60);
    assert.equal(codec.createPlayoutBuffer({ mode: 'timestamp' }).stats().delayMs, 1000);
    const cases = [
      [() => codec.createPlayoutBuffer({ delayMs: 5001 }), RangeError, 'codec.createPlayoutBuffer(): delayMs must be from 0 to 5000'],
      [() => codec.createPlayoutBuffer({ maxGapMs: 99 }), RangeError, 'codec.createPlayoutBuffer(): maxGapMs must be from 100 to 600000'],
      [() => codec.createPlayoutBuffer({ maxConcealMs: 600001 }), RangeError, /maxConcealMs must be from 0 to 600000/],
      [() => codec.createPlayoutBuffer({ adaptive: true, delayMs: 600 }), RangeError,
        'codec.createPlayoutBuffer(): an adaptive delay needs minDelayMs <= delayMs <= maxDelayMs <= 5000'],
      [() => codec.createPlayoutBuffer({ payloadType: 128 }), RangeError, /payloadType must be from 0 to 127/],
      [() => codec.createPlayoutBuffer({ delayMs: 2.5 }), RangeError, /delayMs must be a whole number/],
      [() => codec.createPlayoutBuffer({ delayMs: '60' }), TypeError, /delayMs must be a number, got string/],
      [() => codec.createPlayoutBuffer({ adaptive: 1 }), TypeError, /adaptive must be true or false, got number/],
      [() => codec.createPlayoutBuffer({ mode: 'jitter' }), RangeError, /mode must be 'arrival' or 'timestamp', got 'jitter'/],
      [() => codec.createPlayoutBuffer({ mode: 2 }), TypeError, /mode must be/],
      [() => codec.createPlayoutBuffer(null), TypeError, /takes an object of options, got null/],
      [() => codec.createPacketizer({ ptimeMs: 25 }), RangeError, 'codec.createPacketizer(): ptimeMs must be from 10 to 200, a multiple of 10'],
      [() => codec.createPacketizer({ ptimeMs: 210 }), RangeError, /ptimeMs must be from 10 to 200/],
      [() => codec.createPacketizer({ sequence: 65536 }), RangeError, /sequence must be a whole number from 0 to 65535, got 65536/],
      [() => codec.createPacketizer({ ssrc: -1 }), RangeError, /ssrc must be a whole number from 0 to 4294967295/],
      [() => codec.createPacketizer({ timestamp: 1n }), TypeError, /timestamp must be a number, got bigint/],
      [() => codec.parseRtp(new Uint8Array(12), { payloadType: -1 }), RangeError, /payloadType must be a whole number from 0 to 127/],
    ];
    for (const [call, type, message] of cases) assert.throws(call, { name: type.name, message });
  });

  test('calls with the wrong arguments or on a finished or closed object say so', () => {
    const buffer = codec.createPlayoutBuffer(), tx = codec.createPacketizer(), decoder = codec.createDecoder();
    const cases = [
      [() => codec.parseRtp([0x80, 18]), TypeError, /parseRtp\(\) takes a Uint8Array holding one RTP packet, got Array/],
      [() => buffer.push('packet', 0), TypeError, /playout.push\(\) takes a Uint8Array holding one RTP packet, got string/],
      [() => buffer.push(packet()), TypeError, /arrivalMs must be a time in milliseconds, got undefined/],
      [() => buffer.push(packet(), NaN), RangeError, /arrivalMs must be a finite number of milliseconds, got NaN/],
      [() => buffer.pull(), TypeError, /by arrival, nowMs must be a time in milliseconds, got undefined/],
      [() => buffer.pull(Infinity), RangeError, /finite/],
      [() => tx.speech(new Uint8Array(15)), RangeError, /15 bytes are not whole 10-byte frames/],
      [() => tx.speech(new Int16Array(5)), TypeError, /10-byte frames, got Int16Array/],
      [() => tx.sid(new Uint8Array(3)), RangeError, /a SID frame is 2 bytes, got 3/],
      [() => tx.silence(-1), RangeError, /must not be negative/],
      [() => tx.silence(0.5), TypeError, /whole number of frame times/],
      [() => decoder.render({ kind: 'not-ready' }), RangeError, /a decision of kind not-ready has no samples/],
      [() => decoder.render({ kind: 'speech' }), TypeError, /a speech decision needs its 10-byte frame, got undefined/],
      [() => decoder.render({ kind: 'speech', frame: new Uint8Array(2) }), TypeError, /got 2 bytes/],
      [() => decoder.render('speech'), TypeError, /takes a decision of playout.pull\(\), got string/],
    ];
    for (const [call, type, message] of cases) assert.throws(call, { name: type.name, message });
    assert.equal(buffer.pull(0).kind, 'silence'); // nothing came: silence, by arrival
    buffer.finish();
    assert.throws(() => buffer.push(packet(), 0), { name: 'TypeError', message: 'playout.push(): a packet pushed after the end of the stream' });
    for (const object of [buffer, tx, decoder]) object.close();
    assert.throws(() => buffer.stats(), { name: 'TypeError', message: 'playout.stats(): the playout buffer is closed' });
    assert.throws(() => tx.speech(new Uint8Array(10)), { name: 'TypeError', message: 'packetizer.speech(): the packetizer is closed' });
    assert.throws(() => decoder.render({ kind: 'lost' }), { name: 'TypeError', message: 'decoder.render(): the decoder is closed' });
  });

  test('packetizers take the SSRC, first sequence number and first timestamp given, each on its own', () => {
    assert.equal(codec.createPacketizer({ ssrc: 7 }).info().ssrc, 7);
    assert.equal(codec.createPacketizer({ sequence: 9 }).info().firstSequence, 9);
    const info = codec.createPacketizer({ timestamp: 11 }).info();
    assert.deepEqual([info.firstTimestamp, info.nextTimestamp, info.packets], [11, 11, 0]);
  });

  test('packetizers draw their SSRC, sequence number and timestamp at random, also where there is no crypto (AudioWorklets)', () => {
    const script = `
      import { loadCodecSync } from ${JSON.stringify(join(root, 'web', 'dist', 'worklet.js'))};
      if (process.argv[1] === 'no-crypto') Object.defineProperty(globalThis, 'crypto', { value: undefined });
      const codec = loadCodecSync();
      const infos = Array.from({ length: 4 }, () => codec.createPacketizer().info());
      console.log(JSON.stringify({ crypto: !!globalThis.crypto, infos }));`;
    for (const mode of ['crypto', 'no-crypto']) {
      const out = JSON.parse(execFileSync(process.execPath, ['--input-type=module', '-e', script, mode], { encoding: 'utf8' }));
      assert.equal(out.crypto, mode === 'crypto');
      for (const key of ['ssrc', 'firstSequence', 'firstTimestamp']) {
        assert.ok(new Set(out.infos.map((i) => i[key])).size > 1, `${mode}: ${key} ${JSON.stringify(out.infos)}`);
      }
    }
  });
});
