// What every object over the module shares: the instance's memory and
// scratch space, the handle of an object living in it, and the checks and
// texts of arguments. Nothing here keeps state outside a Codec's instance.

// ASCII text at ptr, up to its terminating zero (the module's strings are ASCII).
export function cString(memory, ptr) {
  const bytes = new Uint8Array(memory.buffer);
  let s = '';
  for (let i = ptr; bytes[i] !== 0; i++) s += String.fromCharCode(bytes[i]);
  return s;
}

/** What a value is, for messages: 'null', 'string', 'Array', 'Int16Array'... */
export function describe(value) {
  if (value === null) return 'null';
  if (typeof value !== 'object') return typeof value;
  return value.constructor?.name ?? 'object';
}

/** Bytes as a Uint8Array (the same memory): a Uint8Array, an ArrayBuffer or a view of 1-byte elements; else null. */
export function byteView(data) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data) && !(data instanceof DataView) && data.BYTES_PER_ELEMENT === 1) {
    return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  }
  return null;
}

/** Fills an integer typed array with random values: the platform's crypto where it has one, else Math.random (AudioWorklets). */
export function fillRandom(array) {
  const bytes = new Uint8Array(array.buffer, array.byteOffset, array.byteLength);
  if (globalThis.crypto?.getRandomValues) {
    for (let at = 0; at < bytes.length; at += 65536) globalThis.crypto.getRandomValues(bytes.subarray(at, at + 65536));
  } else {
    for (let i = 0; i < bytes.length; i++) bytes[i] = Math.floor(Math.random() * 256);
  }
  return array;
}

// The last release of an object that was dropped without close().
const released = new FinalizationRegistry(({ free, ptr }) => free(ptr));

// Bytes of the instance's fixed area for small results (fields written by
// the module as doubles, settings as 32-bit values, one packet).
const AREA_BYTES = 1024;

// What the objects of one Codec share: the instance, its exports, one
// scratch buffer for inputs and a small fixed area for results.
export class Instance {
  constructor(instance, state) {
    this.x = instance.exports;
    this.state = state;
    this.scratch = 0;
    this.scratchSize = 0;
    this._area = 0;
  }

  get buffer() {
    return this.x.memory.buffer;
  }

  // The fixed area's address (8-aligned), made on first use.
  get area() {
    if (!this._area) {
      this._area = this.x.malloc(AREA_BYTES);
      if (!this._area) throw new RangeError('brenvo: out of memory');
    }
    return this._area;
  }

  // Copies a typed array into the scratch buffer; returns its address.
  input(array) {
    const bytes = array.byteLength;
    if (bytes > this.scratchSize) {
      if (this.scratch) this.x.free(this.scratch);
      const size = Math.max(bytes, 2 * this.scratchSize, 4096);
      this.scratch = this.x.malloc(size);
      if (!this.scratch) {
        this.scratchSize = 0;
        throw new RangeError(`brenvo: out of memory for ${bytes} bytes of input`);
      }
      this.scratchSize = size;
    }
    new Uint8Array(this.buffer, this.scratch, bytes).set(new Uint8Array(array.buffer, array.byteOffset, bytes));
    return this.scratch;
  }

  // A copy of count elements of type Type at ptr (the module's buffers move
  // on the object's next call, and memory may grow).
  output(Type, ptr, count) {
    return new Type(this.buffer, ptr, count).slice();
  }
}

// An object of the module owned by a JavaScript object: released by close()
// or, failing that, when the JavaScript object is collected. kind names it
// in messages as the caller's variable would ("decoder.decode()"), noun as
// prose would ("the decoder is closed").
export class Handle {
  constructor(inst, ptr, free, kind, noun = kind) {
    if (!ptr) throw new RangeError(`brenvo: out of memory for a new ${noun}`);
    this._inst = inst;
    this._ptr = ptr;
    this._free = free;
    this._kind = kind;
    this._noun = noun;
    released.register(this, { free, ptr }, this);
  }

  _live(method) {
    if (!this._ptr) throw new TypeError(`${this._kind}.${method}(): the ${this._noun} is closed`);
    return this._ptr;
  }

  /** True once close() has been called. */
  get closed() {
    return this._ptr === 0;
  }

  /** Releases the object's memory; later calls throw a TypeError. Closing twice is harmless. */
  close() {
    if (!this._ptr) return;
    released.unregister(this);
    this._free(this._ptr);
    this._ptr = 0;
  }
}
