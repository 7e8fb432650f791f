// bvid: AV numbers and BV ids of bilibili videos, converted by the bvid C++
// library compiled to WebAssembly. The module is ready once `import` resolves;
// every call is synchronous.
//
//     import { encode, decode, parse, convertText } from 'bvid';
//     encode(170001);                        // 'BV17x411w7KC'
//     decode('BV17x411w7KC');                // 170001
//     parse('https://b23.tv/...')            // InvalidIdError: not an AV number or BV id
//     convertText('视频BV17x411w7KC很好');     // '视频av170001很好'
//     findAll('视频BV17x411w7KC很好');         // [{ start: 2, end: 14, aid: 170001, form: 'bv' }]
//     encodeMany([170001, 2]);               // ['BV17x411w7KC', 'BV1xx411c7mD']
//     decodeMany(['BV17x411w7KC']);           // [170001]

// The build puts the library's version and its WebAssembly (base64) here.
const libraryVersion = '@VERSION@';
const wasmBase64 = '@WASM_BASE64@';

let heapBuffer = null;
let heapBytes = null;
// The module's only calls out: its memory grew, and abort.
const wasi = {
  proc_exit(code) { throw new Error(`bvid: the WebAssembly module stopped (${code})`); },
};
const { instance } = await WebAssembly.instantiate(
  Uint8Array.from(atob(wasmBase64), (c) => c.charCodeAt(0)),
  { env: { emscripten_notify_memory_growth() { heapBuffer = null; } }, wasi_snapshot_preview1: wasi });
const wasm = instance.exports;
wasm._initialize();

// The module's memory as bytes; a new view after the memory grew.
let heapNumbers = null;
let heapWords = null;
let heapBigWords = null;
function heap() {
  if (heapBuffer !== wasm.memory.buffer) {
    heapBuffer = wasm.memory.buffer;
    heapBytes = new Uint8Array(heapBuffer);
    heapNumbers = new Float64Array(heapBuffer);
    heapWords = new Uint32Array(heapBuffer);
    heapBigWords = new BigUint64Array(heapBuffer);
  }
  return heapBytes;
}

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
const idOut = wasm.bvid_id_out();
const pieceIn = wasm.bvid_piece_in();
const pieceUnits = wasm.bvid_piece_units();
const foundOut = wasm.bvid_found_out() / 8;  // an index into a Float64Array of the memory

/** The largest AV number, 2^51 - 1. */
export const MAX_AID = 2251799813685247;
/** The version of the bvid library inside. */
export const version = libraryVersion;

// The library's problems, in the order of its enum, and bvconv's words for them.
const problems = [
  ['none', ''],
  ['not_an_identifier', 'not an AV number or BV id'],
  ['not_a_symbol', 'a character that is not a symbol of BV ids'],
  ['number_too_large', 'a number above 2251799813685247'],
  ['not_a_real_id', 'not a real BV id'],
];
const formAv = 1;
const formBv = 2;

/** A text that is no AV number, BV id or video link; `problem` says why. */
export class InvalidIdError extends Error {
  constructor(text, problem, reason, index) {
    super(`${shown(text)}: ${reason}`);
    this.name = 'InvalidIdError';
    this.problem = problem;
    this.reason = reason;
    if (index !== undefined) this.index = index;
  }
}

function shown(text) {
  return JSON.stringify(text.length > 60 ? `${text.slice(0, 57)}...` : text);
}

function describeAid(aid) {
  return typeof aid === 'bigint' ? `${aid}n` : String(aid);
}

/**
 * The BV id of an AV number: a safe integer or a bigint from 0 to MAX_AID.
 * TypeError for anything else than a whole number, RangeError out of range.
 */
export function encode(aid) {
  let av = aid;
  if (typeof aid === 'bigint') {
    if (aid < 0n || aid > 2251799813685247n) throw new RangeError(`${describeAid(aid)} is not an AV number (0 to ${MAX_AID})`);
    av = Number(aid);
  } else if (typeof aid !== 'number' || !Number.isInteger(aid)) {
    throw new TypeError(`an AV number is a whole number or a bigint, not ${aid === null ? 'null' : typeof aid === 'number' ? aid : typeof aid}`);
  } else if (aid < 0 || aid > MAX_AID) {
    throw new RangeError(`${describeAid(aid)} is not an AV number (0 to ${MAX_AID})`);
  }
  wasm.bvid_encode(av);
  const h = heap();
  const p = idOut;
  return String.fromCharCode(h[p], h[p + 1], h[p + 2], h[p + 3], h[p + 4], h[p + 5],
    h[p + 6], h[p + 7], h[p + 8], h[p + 9], h[p + 10], h[p + 11]);
}

// Writes text as UTF-8 to the module's input; returns the bytes written.
function writeInput(text) {
  const at = wasm.bvid_input(text.length * 3);
  if (at === 0) throw new RangeError('bvid: out of memory');
  return encoder.encodeInto(text, heap().subarray(at, at + text.length * 3)).written;
}

// Parses text; returns the AV number, or -1 and the reason is asked for.
function parseInput(text) {
  return wasm.bvid_parse(writeInput(text));
}

// The library's problem with the last parsed text, as an error.
function parseError(text) {
  const [problem, reason] = problems[wasm.bvid_parsed_problem()];
  if (problem === 'not_a_symbol') {
    const at = wasm.bvid_input(0);
    const index = decoder.decode(heap().subarray(at, at + wasm.bvid_parsed_offset())).length;
    return new InvalidIdError(text, problem, `${reason} (${JSON.stringify(String.fromCodePoint(text.codePointAt(index)))} at index ${index})`, index);
  }
  return new InvalidIdError(text, problem, reason);
}

function requireString(value, what) {
  if (typeof value !== 'string') throw new TypeError(`${what} is a string, not ${value === null ? 'null' : typeof value}`);
}

/**
 * The AV number of a BV id: "BV" in either case and ten symbols
 * (case-sensitive). InvalidIdError for anything else.
 */
export function decode(id) {
  requireString(id, 'a BV id');
  if (id.length === 12) {
    const av = wasm.bvid_decode(id.charCodeAt(0) | id.charCodeAt(1) << 16, id.charCodeAt(2) | id.charCodeAt(3) << 16,
      id.charCodeAt(4) | id.charCodeAt(5) << 16, id.charCodeAt(6) | id.charCodeAt(7) << 16,
      id.charCodeAt(8) | id.charCodeAt(9) << 16, id.charCodeAt(10) | id.charCodeAt(11) << 16);
    if (av >= 0) return av;
  }
  if (parseInput(id) >= 0 || wasm.bvid_parsed_problem() === 0) {
    const form = wasm.bvid_parsed_form();
    const reason = form === formAv ? 'an AV number, not a BV id'
      : form === formBv ? 'not a BV id alone (white space or a link around it; parse reads those)'
        : 'nothing but white space';
    throw new InvalidIdError(id, form === formAv || form === formBv ? 'not_a_bv_id' : 'blank', reason);
  }
  throw parseError(id);
}

/**
 * The AV number of an AV number (170001, av170001), a BV id, or a link to a
 * video page on bilibili.com, with white space around it allowed.
 * InvalidIdError for anything else.
 */
export function parse(text) {
  requireString(text, 'an identifier');
  const av = parseInput(text);
  if (av >= 0) return av;
  if (wasm.bvid_parsed_problem() === 0) throw new InvalidIdError(text, 'blank', 'nothing but white space');
  throw parseError(text);
}

const targets = { __proto__: null, bv: 1, av: 2 };

function targetOf(options) {
  if (options === undefined || options === null) return 0;
  if (typeof options !== 'object') throw new TypeError('the options are an object, like { to: \'bv\' }');
  const { to } = options;
  if (to === undefined || to === null) return 0;
  if (typeof to !== 'string') throw new TypeError(`"to" is 'bv', 'av' or left out, not ${typeof to}`);
  if (!(to in targets)) throw new RangeError(`"to" is 'bv', 'av' or left out, not ${JSON.stringify(to)}`);
  return targets[to];
}

const isHighSurrogate = (unit) => unit >= 0xD800 && unit <= 0xDBFF;
// An ASCII letter or digit: the characters of which identifiers are made.
const isWordUnit = (unit) => (unit >= 0x30 && unit <= 0x39) || ((unit | 0x20) >= 0x61 && (unit | 0x20) <= 0x7A);

// Calls replace(start, end, replacement) for each of the count identifiers
// the finder just reported that the target converts; start and end are in
// UTF-16 code units from the start of the whole text.
function replaceFound(count, target, replace) {
  heap();
  for (let i = foundOut; i < foundOut + 4 * count; i += 4) {
    const kind = heapNumbers[i + 3];
    if (kind === 0 ? target === 2 : kind === 2 || target === 1) continue;  // kept
    const aid = heapNumbers[i + 2];
    replace(heapNumbers[i], heapNumbers[i + 1], kind === 0 ? encode(aid) : `av${aid}`);
  }
}

// Feeds text to the library's finder as UTF-8, in pieces that never split a
// surrogate pair, and hands what it reports to replaceFound. A lone
// surrogate, which UTF-8 cannot hold, goes as U+FFFD (encodeInto writes
// that): like the surrogate it is one code unit and no ASCII letter or
// digit, so the finder sees the same boundaries and every position it
// reports is a position in the string.
function find(finder, text, target, replace) {
  feed(finder, text, (count) => replaceFound(count, target, replace));
}

// Feeds text to the finder as find says; report(count) for each piece.
function feed(finder, text, report) {
  for (let start = 0; start < text.length;) {
    let end = Math.min(start + pieceUnits, text.length);
    if (end < text.length && isHighSurrogate(text.charCodeAt(end - 1))) --end;
    const { written } = encoder.encodeInto(text.substring(start, end), heap().subarray(pieceIn, pieceIn + 3 * pieceUnits));
    report(wasm.bvid_finder_feed(finder, written));
    start = end;
  }
}

function newFinder() {
  const finder = wasm.bvid_finder_new();
  if (finder === 0) throw new RangeError('bvid: out of memory');
  return finder;
}

// Text is rewritten from where the finder says each identifier stands: the
// result is made of the string's own slices and the replacements, and
// nothing is decoded back from UTF-8, so every character that is no
// identifier comes out as it went in, lone surrogates too.
function rewriteWhole(text, target) {
  const finder = newFinder();
  let out = '';
  let copied = 0;  // text[0, copied) is in out
  const replace = (start, end, replacement) => {
    out += text.slice(copied, start) + replacement;
    copied = end;
  };
  try {
    find(finder, text, target, replace);
    replaceFound(wasm.bvid_finder_finish(finder), target, replace);
  } finally {
    wasm.bvid_finder_delete(finder);
  }
  return copied === 0 ? text : out + text.slice(copied);
}

const freeFinder = typeof FinalizationRegistry === 'function'
  ? new FinalizationRegistry((finder) => wasm.bvid_finder_delete(finder))
  : null;

// rewriteWhole for a text that comes in pieces. Each push gives back all it
// can: what the finder may still report an identifier in is held, which is
// the ASCII letters and digits at the end (an identifier is made of them,
// stands after a character that is none, and is at most TextRewriter's
// held_capacity long), and a high surrogate at the end, so that a pair
// leaves in one piece.
const heldCapacity = 18;  // "av" and 16 digits
class StreamRewriter {
  constructor(target) {
    this.finder = newFinder();
    this.target = target;
    this.held = '';
    this.heldStart = 0;  // where held stands in the whole text
    freeFinder?.register(this, this.finder, this);
  }

  push(piece) {
    // The text so far that is not passed on yet is held + piece: its parts
    // are taken from the two, which are not joined (that would copy the piece).
    const { held } = this;
    const length = held.length + piece.length;
    const part = (from, to) => (from >= held.length ? piece.slice(from - held.length, to - held.length)
      : to <= held.length ? held.slice(from, to) : held.slice(from) + piece.slice(0, to - held.length));
    const unitAt = (i) => (i >= held.length ? piece.charCodeAt(i - held.length) : held.charCodeAt(i));
    const [out, copied] = this.rewrite(part, (replace) => find(this.finder, piece, this.target, replace));
    let kept = length;
    while (kept > copied && length - kept < heldCapacity && isWordUnit(unitAt(kept - 1))) --kept;
    if (kept > copied && kept === length && isHighSurrogate(unitAt(kept - 1))) --kept;
    this.held = part(kept, length);
    this.heldStart += kept;
    return out + part(copied, kept);
  }

  end() {
    const { held } = this;
    const [out, copied] = this.rewrite((from, to) => held.slice(from, to),
      (replace) => replaceFound(wasm.bvid_finder_finish(this.finder), this.target, replace));
    this.held = '';
    this.free();
    return out + held.slice(copied);
  }

  // The identifiers that report finds, replaced in the text not passed on
  // yet, of which part(from, to) gives a part: the text rewritten up to the
  // end of the last identifier, and that end.
  rewrite(part, report) {
    const base = this.heldStart;
    let out = '';
    let copied = 0;  // where out ends in the text
    report((start, end, replacement) => {
      if (start - base < copied) throw new Error('bvid: the text stream found an identifier in text it had passed on');
      out += part(copied, start - base) + replacement;
      copied = end - base;
    });
    return [out, copied];
  }

  free() {
    if (this.finder === 0) return;
    freeFinder?.unregister(this);
    wasm.bvid_finder_delete(this.finder);
    this.finder = 0;
  }
}

/**
 * Rewrites every AV number and BV id in running text, as `bvconv --text`
 * does with the text's UTF-8 bytes; every other character stays as it is.
 * `to: 'bv'` or `to: 'av'` converts only the other form.
 */
export function convertText(text, options) {
  requireString(text, 'the text');
  return rewriteWhole(text, targetOf(options));
}

/**
 * convertText for text that arrives in pieces: a TransformStream of strings
 * in constant memory. The result is the same however the text is cut.
 */
export class ConvertTextStream extends TransformStream {
  constructor(options) {
    const rewriter = new StreamRewriter(targetOf(options));
    super({
      transform(chunk, controller) {
        requireString(chunk, 'a piece of text');
        const out = rewriter.push(chunk);
        if (out !== '') controller.enqueue(out);
      },
      flush(controller) {
        const out = rewriter.end();
        if (out !== '') controller.enqueue(out);
      },
    });
  }
}

/**
 * Every identifier in a text, in order: the ones convertText converts, by
 * the same rules, and the BV ids right after "bvid=", which it keeps. Each
 * is { start, end, aid, form } with text.slice(start, end) the identifier
 * and form 'av' ("av170001") or 'bv' ("BV17x411w7KC").
 */
export function findAll(text) {
  requireString(text, 'the text');
  const found = [];
  const collect = (count) => {
    heap();
    for (let i = foundOut; i < foundOut + 4 * count; i += 4) {
      found.push({ start: heapNumbers[i], end: heapNumbers[i + 1], aid: heapNumbers[i + 2], form: heapNumbers[i + 3] === 0 ? 'av' : 'bv' });
    }
  };
  const finder = newFinder();
  try {
    feed(finder, text, collect);
    collect(wasm.bvid_finder_finish(finder));
  } finally {
    wasm.bvid_finder_delete(finder);
  }
  return found;
}

// ---- Many a call ----
// The elements go to the library's encode_many and decode_many in batches
// of at most this many, through arrays in the module's memory.
const batchLength = 65536;

// { errors: 'throw' } (the default) or { errors: 'null' }: whether a bad
// element throws or gives null.
function nullsFor(options) {
  if (options === undefined || options === null) return false;
  if (typeof options !== 'object') throw new TypeError('the options are an object, like { errors: \'null\' }');
  const { errors } = options;
  if (errors === undefined || errors === null || errors === 'throw') return false;
  if (errors === 'null') return true;
  throw new RangeError(`"errors" is 'throw', 'null' or left out, not ${typeof errors === 'string' ? JSON.stringify(errors) : typeof errors}`);
}

function elementsOf(values, what) {
  if (Array.isArray(values) || ArrayBuffer.isView(values)) {
    if (values instanceof DataView) throw new TypeError(`${what} are an array or an iterable, not a DataView`);
    return values;
  }
  if (typeof values === 'string' || values === null || typeof values?.[Symbol.iterator] !== 'function') {
    throw new TypeError(`${what} are an array or an iterable, not ${values === null ? 'null' : typeof values}`);
  }
  return Array.from(values);
}

function reserve(count) {
  if (!wasm.bvid_many_reserve(count)) throw new RangeError('bvid: out of memory');
}

// An element's error, naming where it stands.
function atElement(error, element) {
  error.message = `element ${element}: ${error.message}`;
  error.element = element;
  return error;
}

const isMissing = (value) => value === null || value === undefined || (typeof value === 'number' && Number.isNaN(value));

/**
 * The BV ids of many AV numbers: an array or iterable of numbers and
 * bigints, or a typed array of integers or floats (BigUint64Array,
 * Float64Array, Uint32Array, ...). A number or bigint from 0 to MAX_AID
 * gives its id; any other number (a fraction, below 0, above MAX_AID, NaN)
 * and a missing value (null, undefined) is bad: a RangeError naming its
 * element (`element`), or null with { errors: 'null' }. An element of any
 * other type is a TypeError either way.
 */
export function encodeMany(aids, options) {
  const nulls = nullsFor(options);
  const elements = elementsOf(aids, 'the AV numbers');
  const ids = new Array(elements.length);
  const bigints = elements instanceof BigUint64Array || elements instanceof BigInt64Array;
  for (let first = 0; first < elements.length; first += batchLength) {
    const count = Math.min(batchLength, elements.length - first);
    reserve(count);
    heap();
    const avs = wasm.bvid_many_avs();
    if (bigints) {
      heapBigWords.set(elements.subarray(first, first + count), avs / 8);
    } else {
      for (let i = 0; i < count; ++i) writeAid(elements[first + i], avs / 4 + 2 * i, first + i, nulls);
    }
    const firstBad = wasm.bvid_encode_many(count);
    if (firstBad < count && !nulls) throw atElement(aidError(elements[first + firstBad]), first + firstBad);
    const out = wasm.bvid_many_ids();
    const bad = wasm.bvid_many_bad();
    const text = decoder.decode(heap().subarray(out, out + 12 * count));
    for (let i = 0; i < count; ++i) ids[first + i] = heapBytes[bad + i] ? null : text.slice(12 * i, 12 * i + 12);
  }
  return ids;
}

// Writes an element as the two 32-bit halves of a uint64 at heapWords[at];
// a bad one as MAX_AID + 1, which has no id.
function writeAid(aid, at, element, nulls) {
  let av = aid;
  if (typeof aid === 'bigint') {
    av = aid >= 0n && aid <= 2251799813685247n ? Number(aid) : -1;
  } else if (typeof aid !== 'number' && !isMissing(aid)) {
    throw atElement(new TypeError(`an AV number is a number or a bigint, not ${typeof aid}`), element);
  }
  if (!(Number.isInteger(av) && av >= 0 && av <= MAX_AID)) {
    if (!nulls) throw atElement(aidError(aid), element);
    av = MAX_AID + 1;
  }
  heapWords[at] = av % 4294967296;
  heapWords[at + 1] = Math.floor(av / 4294967296);
}

function aidError(aid) {
  if (isMissing(aid)) return new RangeError(`a missing value (${aid}), not an AV number`);
  return new RangeError(`${describeAid(aid)} is not an AV number (a whole number from 0 to ${MAX_AID})`);
}

/**
 * The AV numbers of many BV ids, as decode reads them: an array or
 * iterable of strings. A string that is no BV id, and a missing value
 * (null, undefined), is bad: the InvalidIdError decode gives, naming its
 * element (`element`; problem 'missing' for a missing value), or null with
 * { errors: 'null' }. An element of any other type is a TypeError either way.
 */
export function decodeMany(ids, options) {
  const nulls = nullsFor(options);
  const elements = elementsOf(ids, 'the BV ids');
  const aids = new Array(elements.length);
  for (let first = 0; first < elements.length; first += batchLength) {
    const count = Math.min(batchLength, elements.length - first);
    reserve(count);
    heap();
    const at = wasm.bvid_many_ids();
    for (let i = 0; i < count; ++i) {
      const id = elements[first + i];
      if (typeof id !== 'string' && !isMissing(id)) {
        throw atElement(new TypeError(`a BV id is a string, not ${typeof id}`), first + i);
      }
      // Twelve bytes of the id, or of zeros, which are no id, for any other text.
      const p = at + 12 * i;
      const fits = typeof id === 'string' && id.length === 12;
      for (let k = 0; k < 12; ++k) {
        const unit = fits ? id.charCodeAt(k) : 0;
        heapBytes[p + k] = unit > 0x7F ? 0 : unit;
      }
    }
    const firstBad = wasm.bvid_decode_many(count);
    if (firstBad < count && !nulls) throw atElement(idError(elements[first + firstBad]), first + firstBad);
    const words = wasm.bvid_many_avs() / 4;
    const bad = wasm.bvid_many_bad();
    heap();
    for (let i = 0; i < count; ++i) {
      aids[first + i] = heapBytes[bad + i] ? null : heapWords[words + 2 * i + 1] * 4294967296 + heapWords[words + 2 * i];
    }
  }
  return aids;
}

// The error decode gives for id, which is no BV id.
function idError(id) {
  if (isMissing(id)) return new InvalidIdError(String(id), 'missing', 'a missing value');
  try {
    decode(id);
  } catch (error) {
    return error;
  }
  throw new Error(`bvid: decode_many found ${JSON.stringify(id)} no id, decode did`);
}
