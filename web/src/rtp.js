// RTP for the codec's frames: the depacketizer, the packetizer and the
// playout buffer of the library's RTP layer (brenvo_rtp.h), compiled into
// the module. This file only carries values between JavaScript and the
// layer's C functions (wasm/brenvo_web.cpp writes its results as doubles
// and takes its settings as 32-bit values, in the orders read here); every
// decision is the C layer's.
import { Handle, byteView, cString, describe } from './instance.js';

const RTP_PAYLOAD_TYPE = 18;
const FRAME_BYTES = 10;
const SID_BYTES = 2;

// The C layer's statuses by code: what becomes of a packet.
const PACKET_STATUS = {
  0: 'ok',
  20: 'short-header',
  21: 'bad-version',
  22: 'short-csrc-list',
  23: 'short-extension',
  24: 'extension-overrun',
  25: 'zero-padding',
  26: 'padding-overrun',
  27: 'bad-payload-length',
  28: 'too-many-frames',
  40: 'rtcp',
  41: 'other-payload-type',
  42: 'duplicate',
  43: 'late',
  44: 'sequence-jump',
  45: 'overflow',
};
const OK = 0;
const ERR_FINISHED = 7;
const NOT_READY = 50;
const END = 51;

// Frame kinds of the C layer: the packetizer's input and the decisions.
const SPEECH = 1;
const LOST = 2;
const SILENCE = 3;
const SID = 4;
const DECISION_KINDS = { [SPEECH]: 'speech', [LOST]: 'lost', [SILENCE]: 'silence' };
const RENDER_KINDS = { speech: SPEECH, lost: LOST, silence: SILENCE };
const NO_DECISION = {
  [NOT_READY]: Object.freeze({ kind: 'not-ready', timestamp: 0, fade: false, frame: null, sid: null }),
  [END]: Object.freeze({ kind: 'end', timestamp: 0, fade: false, frame: null, sid: null }),
};

// Places in the instance's area: fields (doubles), settings and a status
// (32-bit), a frame and a packet (bytes).
const FIELDS = 0;
const SETTINGS = 256;
const STATUS = 320;
const PACKET = 384;
const MAX_PACKET_BYTES = 12 + 20 * FRAME_BYTES;

// BrenvoRtpStats's fields, in the order brenvo_web_playout_stats writes them.
const STATS = [
  'ssrc', 'packets', 'expected', 'received', 'lost', 'extendedMaxSequence', 'jitter', 'maxJitter', 'meanJitter',
  'malformed', 'rtcp', 'otherPayloadType', 'duplicates', 'reordered', 'late', 'sequenceJumps', 'overflow', 'empty',
  'ssrcChanges', 'talkspurts', 'speechFrames', 'sidFrames', 'framesPerPacket', 'maxFramesPerPacket', 'maxDeltaMs',
  'playedSpeech', 'playedLost', 'playedSilence', 'delayMs',
];

// Views of the area (its address first: making it may grow the memory).
function fields(inst, count) {
  const at = inst.area + FIELDS;
  return new Float64Array(inst.buffer, at, count);
}

function settings(inst, count) {
  const at = inst.area + SETTINGS;
  return new Uint32Array(inst.buffer, at, count);
}

// The C layer's text for a refused call, and what it is: a TypeError for an
// object in the wrong state, an Error for anything else.
function refusal(inst, status, what) {
  const text = cString(inst.x.memory, inst.x.brenvo_web_rtp_status_text(status));
  return new (status === ERR_FINISHED ? TypeError : Error)(`${what}: ${text}`);
}

function packetBytes(data, what) {
  const bytes = byteView(data);
  if (!bytes) throw new TypeError(`${what} takes a Uint8Array holding one RTP packet, got ${describe(data)}`);
  return bytes;
}

function options(value, what) {
  if (value === null || typeof value !== 'object') throw new TypeError(`${what} takes an object of options, got ${describe(value)}`);
  return value;
}

// An optional whole-number option from 0 to max; undefined stays undefined.
function whole(value, name, max) {
  if (value === undefined) return undefined;
  if (typeof value !== 'number') throw new TypeError(`${name} must be a number, got ${describe(value)}`);
  if (!Number.isInteger(value) || value < 0 || value > max) throw new RangeError(`${name} must be a whole number from 0 to ${max}, got ${value}`);
  return value;
}

function flag(value, name) {
  if (value === undefined) return undefined;
  if (typeof value !== 'boolean') throw new TypeError(`${name} must be true or false, got ${describe(value)}`);
  return value;
}

function milliseconds(value, name) {
  if (typeof value !== 'number') throw new TypeError(`${name} must be a time in milliseconds, got ${describe(value)}`);
  if (!Number.isFinite(value)) throw new RangeError(`${name} must be a finite number of milliseconds, got ${value}`);
  return value;
}

// The C layer's words for settings ("max_gap_ms must be ...") as the
// options' names ("maxGapMs must be ...").
function optionNames(text) {
  return text.replace(/\b[a-z]+(?:_[a-z]+)+\b/g, (name) => name.replace(/_([a-z])/g, (_, c) => c.toUpperCase()));
}

/** Codec.parseRtp: see index.d.ts. */
export function parseRtp(inst, data, opts) {
  const bytes = packetBytes(data, 'codec.parseRtp()');
  options(opts, 'codec.parseRtp()');
  const payloadType = whole(opts.payloadType, 'codec.parseRtp(): payloadType', 127) ?? RTP_PAYLOAD_TYPE;
  const code = inst.x.brenvo_web_rtp_parse(inst.input(bytes), bytes.length, payloadType, inst.area + FIELDS);
  const f = fields(inst, 30);
  const payload = bytes.subarray(f[26], f[26] + f[27]);
  const frames = [];
  for (let i = 0; i < f[28]; i++) frames.push(payload.subarray(FRAME_BYTES * i, FRAME_BYTES * (i + 1)));
  const sidAt = FRAME_BYTES * f[28];
  return {
    status: PACKET_STATUS[code],
    marker: f[0] === 1,
    payloadType: f[1],
    sequence: f[2],
    timestamp: f[3],
    ssrc: f[4],
    csrc: Array.from(f.subarray(6, 6 + f[5])),
    extension: f[21] ? { profile: f[22], data: bytes.subarray(f[23], f[23] + f[24]) } : null,
    padding: f[25],
    payload,
    frames,
    sid: f[29] ? payload.subarray(sidAt, sidAt + SID_BYTES) : null,
  };
}

export class Packetizer extends Handle {
  constructor(inst, opts) {
    options(opts, 'codec.createPacketizer()');
    const what = (name) => `codec.createPacketizer(): ${name}`;
    const ptime = whole(opts.ptimeMs, what('ptimeMs'), 2 ** 32 - 1);
    const payloadType = whole(opts.payloadType, what('payloadType'), 127);
    const given = [whole(opts.ssrc, what('ssrc'), 2 ** 32 - 1), whole(opts.sequence, what('sequence'), 65535),
      whole(opts.timestamp, what('timestamp'), 2 ** 32 - 1)];
    const x = inst.x;
    const c = settings(inst, 6);
    x.brenvo_web_packetizer_defaults(c.byteOffset);
    if (ptime !== undefined) c[0] = ptime;
    if (payloadType !== undefined) c[1] = payloadType;
    c[2] = 0;
    given.forEach((value, i) => {
      if (value === undefined) return;
      c[2] |= 1 << i; // BRENVO_RTP_GIVEN_SSRC, _SEQUENCE, _TIMESTAMP
      c[3 + i] = value;
    });
    const problem = cString(x.memory, x.brenvo_web_packetizer_problem(c.byteOffset));
    if (problem) throw new RangeError(what(optionNames(problem)));
    const handle = x.brenvo_web_packetizer_new(c.byteOffset, inst.area + STATUS);
    const status = new Int32Array(inst.buffer, inst.area + STATUS, 1)[0];
    if (!handle && status !== 4) throw refusal(inst, status, 'codec.createPacketizer()'); // 4: out of memory
    super(inst, handle, x.brenvo_web_packetizer_delete, 'packetizer');
  }

  // One call of the C packetizer per frame time; the packets it completes.
  _add(method, kind, bytes, step, count) {
    const h = this._live(method);
    const inst = this._inst;
    const packets = [];
    const at = bytes ? inst.input(bytes) : 0;
    for (let i = 0; i < count; i++) {
      const n = inst.x.brenvo_web_packetize(h, kind, at + step * i, inst.area + PACKET);
      if (n < 0) throw refusal(inst, -n, `packetizer.${method}()`);
      if (n > 0) packets.push(inst.output(Uint8Array, inst.area + PACKET, n));
    }
    return packets;
  }

  speech(frames) {
    const bytes = byteView(frames);
    if (!bytes) throw new TypeError(`packetizer.speech() takes a Uint8Array of 10-byte frames, got ${describe(frames)}`);
    if (bytes.length % FRAME_BYTES) throw new RangeError(`packetizer.speech(): ${bytes.length} bytes are not whole 10-byte frames`);
    return this._add('speech', SPEECH, bytes, FRAME_BYTES, bytes.length / FRAME_BYTES);
  }

  sid(frame) {
    const bytes = byteView(frame);
    if (!bytes) throw new TypeError(`packetizer.sid() takes a Uint8Array of one 2-byte SID frame, got ${describe(frame)}`);
    if (bytes.length !== SID_BYTES) throw new RangeError(`packetizer.sid(): a SID frame is 2 bytes, got ${bytes.length}`);
    return this._add('sid', SID, bytes, 0, 1);
  }

  silence(n = 1) {
    if (typeof n !== 'number' || !Number.isInteger(n)) {
      throw new TypeError(`packetizer.silence(n): n must be a whole number of frame times, got ${typeof n === 'number' ? n : describe(n)}`);
    }
    if (n < 0) throw new RangeError(`packetizer.silence(n): n must not be negative, got ${n}`);
    return this._add('silence', SILENCE, null, 0, n);
  }

  flush() {
    return this._add('flush', 0, null, 0, 1);
  }

  info() {
    const inst = this._inst;
    inst.x.brenvo_web_packetizer_info(this._live('info'), inst.area + FIELDS);
    const f = fields(inst, 7);
    return {
      ssrc: f[0], firstSequence: f[1], firstTimestamp: f[2], nextSequence: f[3], nextTimestamp: f[4], packets: f[5],
      payloadBytes: f[6],
    };
  }
}

const MODES = { arrival: 1, timestamp: 2 };
// The playout settings' options, in the order the module takes them after
// the mode.
const PLAYOUT_OPTIONS = ['payloadType', 'adaptive', 'delayMs', 'minDelayMs', 'maxDelayMs', 'maxGapMs', 'maxConcealMs'];

export class PlayoutBuffer extends Handle {
  constructor(inst, opts) {
    options(opts, 'codec.createPlayoutBuffer()');
    const what = (name) => `codec.createPlayoutBuffer(): ${name}`;
    const mode = opts.mode ?? 'arrival';
    if (typeof mode !== 'string') throw new TypeError(what(`mode must be 'arrival' or 'timestamp', got ${describe(mode)}`));
    if (!Object.hasOwn(MODES, mode)) throw new RangeError(what(`mode must be 'arrival' or 'timestamp', got '${mode}'`));
    const x = inst.x;
    const c = settings(inst, 8);
    x.brenvo_web_playout_defaults(MODES[mode], c.byteOffset);
    PLAYOUT_OPTIONS.forEach((name, i) => {
      const value = name === 'adaptive' ? flag(opts[name], what(name)) : whole(opts[name], what(name), 2 ** 32 - 1);
      if (value !== undefined) c[1 + i] = Number(value);
    });
    const problem = cString(x.memory, x.brenvo_web_playout_problem(c.byteOffset));
    if (problem) throw new RangeError(what(optionNames(problem)));
    super(inst, x.brenvo_web_playout_new(c.byteOffset, inst.area + STATUS), x.brenvo_web_playout_delete, 'playout',
      'playout buffer');
    this._mode = mode;
  }

  /** 'arrival' or 'timestamp'. */
  get mode() {
    return this._mode;
  }

  push(packet, arrivalMs) {
    const h = this._live('push');
    const bytes = packetBytes(packet, 'playout.push()');
    const time = milliseconds(arrivalMs, 'playout.push(packet, arrivalMs): arrivalMs');
    const inst = this._inst;
    const code = inst.x.brenvo_web_playout_push(h, inst.input(bytes), bytes.length, time);
    const status = PACKET_STATUS[code];
    if (status === undefined) throw refusal(inst, code, 'playout.push()');
    return status;
  }

  pull(nowMs) {
    const h = this._live('pull');
    const now = this._mode === 'arrival' ? milliseconds(nowMs, 'playout.pull(nowMs): by arrival, nowMs') : 0;
    const inst = this._inst;
    const code = inst.x.brenvo_web_playout_pull(h, now, inst.area + FIELDS);
    if (code !== OK) {
      if (NO_DECISION[code]) return NO_DECISION[code];
      throw refusal(inst, code, 'playout.pull()');
    }
    const f = fields(inst, 14);
    const kind = DECISION_KINDS[f[0]];
    return {
      kind,
      timestamp: f[3],
      fade: f[1] === 1,
      frame: kind === 'speech' ? Uint8Array.from(f.subarray(4, 4 + FRAME_BYTES)) : null,
      sid: f[2] ? Uint8Array.from(f.subarray(4, 4 + SID_BYTES)) : null,
    };
  }

  finish() {
    this._inst.x.brenvo_web_playout_finish(this._live('finish'));
  }

  stats() {
    const inst = this._inst;
    inst.x.brenvo_web_playout_stats(this._live('stats'), inst.area + FIELDS);
    const f = fields(inst, STATS.length);
    const out = {};
    STATS.forEach((name, i) => (out[name] = f[i]));
    return out;
  }
}

/** Decoder.render: the decision's 80 samples through the decoder at ptr. */
export function renderDecision(inst, decoder, decision) {
  if (decision === null || typeof decision !== 'object') {
    throw new TypeError(`decoder.render() takes a decision of playout.pull(), got ${describe(decision)}`);
  }
  const kind = RENDER_KINDS[decision.kind];
  if (!kind) {
    throw new RangeError(`decoder.render(): a decision of kind ${String(decision.kind)} has no samples; 'speech', 'lost' and 'silence' have`);
  }
  const at = inst.area + PACKET;
  const frame = new Uint8Array(inst.buffer, at, FRAME_BYTES);
  frame.fill(0);
  if (kind === SPEECH) {
    const bytes = byteView(decision.frame);
    if (!bytes || bytes.length !== FRAME_BYTES) {
      throw new TypeError(`decoder.render(): a speech decision needs its 10-byte frame, got ${bytes ? `${bytes.length} bytes` : describe(decision.frame)}`);
    }
    frame.set(bytes);
  }
  const x = inst.x;
  const made = x.brenvo_web_decoder_render(decoder, kind, decision.fade ? 1 : 0, frame.byteOffset);
  return inst.output(Int16Array, x.brenvo_web_decoder_output(decoder), made);
}
