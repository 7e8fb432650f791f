// npm run bench: the package against plain JavaScript written here from the
// rules in README.md (a regular expression and Number arithmetic), side by
// side: each round runs both, in alternating order, and the figures are
// medians over the rounds with their spread; then encode and decode one by
// one against encodeMany and decodeMany. Then convertText and the
// stream over texts of one kind each (lone surrogates, Chinese, ASCII), with
// time and memory.
//
//     npm run bench                      # the sizes of the build, both parts, texts of 10 M code units
//     npm run bench -- --kinds           # only the texts of one kind
//     npm run bench -- --kinds --large   # those at 100 M too (needs some 2 GB)
//     npm run bench -- --builds a/bvid.js b/bvid.js   # builds of the package side by side
import { execFileSync } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { convertText, decode, decodeMany, encode, encodeMany } from 'bvid';

// ---- Plain JavaScript: the 51-bit scheme on Numbers ----
const alphabet = 'FcwAPNKTMug3GV5Lj7EJnHpWsx4tb8haYeviqBz6rkCy12mUSDQX9RdoZf';
const symbolValues = new Int8Array(128).fill(-1);
for (let v = 0; v < alphabet.length; ++v) symbolValues[alphabet.charCodeAt(v)] = v;
const two32 = 2 ** 32;
const xorHigh = Math.floor(23442827791579 / two32);
const xorLow = 23442827791579 % two32;
const plainMax = 2 ** 51 - 1;

// Digit i of the number (base 58, least significant first) stands at id
// position 11, 10, 3, 8, 4, 6, 5, 7, 9.
const symbolCodes = Uint8Array.from(alphabet, (c) => c.charCodeAt(0));
function plainEncode(av) {
  const high = (Math.floor(av / two32) | 0x80000) ^ xorHigh;  // bit 51 is bit 19 of the high word
  let t = high * two32 + (((av % two32) ^ xorLow) >>> 0);
  const d = [0, 0, 0, 0, 0, 0, 0, 0, 0];
  for (let i = 0; i < 9; ++i) {
    const digit = t % 58;
    d[i] = symbolCodes[digit];
    t = (t - digit) / 58;
  }
  return String.fromCharCode(66, 86, 49, d[2], d[4], d[6], d[5], d[7], d[3], d[8], d[1], d[0]);
}

function plainDecode(id) {
  if (id.length !== 12 || (id.charCodeAt(0) | 0x20) !== 0x62 || (id.charCodeAt(1) | 0x20) !== 0x76 || id[2] !== '1') return -1;
  let t = 0;
  for (const position of [9, 7, 5, 6, 4, 8, 3, 10, 11]) {
    const v = symbolValues[id.charCodeAt(position)] ?? -1;
    if (v < 0) return -1;
    t = t * 58 + v;
  }
  if (t < 2 ** 51 || t >= 2 ** 52) return -1;
  const high = (Math.floor(t / two32) & 0x7ffff) ^ xorHigh;
  return high * two32 + (((t % two32) ^ xorLow) >>> 0);
}

// An AV number in text: 2 to 16 digits, no leading zero. A BV id right
// after "bvid=" stays. No ASCII letter or digit on either side.
const symbolClass = `[${alphabet}]`;
const plainPattern = new RegExp(`(?<![A-Za-z0-9])(?:[aA][vV]([1-9]\\d{1,15})|(?<![bB][vV][iI][dD]=)([bB][vV]1${symbolClass}{9}))(?![A-Za-z0-9])`, 'g');

function plainConvertText(text) {
  return text.replace(plainPattern, (match, digits, id) => {
    if (digits !== undefined) {
      const av = Number(digits);
      return av <= plainMax ? plainEncode(av) : match;
    }
    const av = plainDecode(id);
    return av >= 0 ? `av${av}` : match;
  });
}

// ---- Input ----
// A small deterministic generator, so every run measures the same text.
let seed = 0x2545f491;
function random(n) {
  seed ^= seed << 13; seed ^= seed >>> 17; seed ^= seed << 5;
  return (seed >>> 0) % n;
}
const randomAid = () => (random(2) ? random(2 ** 28) : random(2 ** 23) * 2 ** 28 + random(2 ** 28));
const filler = ['视频', '很好，', '这个', 'the ', 'video ', '推荐', '（', '）', 'AV1编码 ', 'available ', 'https://www.bilibili.com/', '😀', '\n', '弹幕', 'av ', 'cave '];

function makeText(bytes) {
  const parts = [];
  let size = 0;
  while (size < bytes) {
    let piece = '';
    while (Buffer.byteLength(piece) < 140) piece += filler[random(filler.length)];
    const aid = randomAid();
    piece += random(2) ? `av${aid}` : plainEncode(aid);
    parts.push(piece);
    size += Buffer.byteLength(piece);
  }
  return parts.join('');
}

// ---- Sizes ----
// The WebAssembly inside a build of the package (dist/bvid.js), in bytes.
const moduleSize = (code) => Buffer.from(/^const wasmBase64 = '([A-Za-z0-9+/=]+)';$/m.exec(code)[1], 'base64').length;
function printSizes() {
  const dist = new URL('../dist/', import.meta.url);
  const packageCode = readFileSync(new URL('bvid.js', dist), 'utf8');
  console.log(`sizes: WebAssembly ${moduleSize(packageCode)} bytes, dist/bvid.js ${Buffer.byteLength(packageCode)} bytes,` +
    ` dist/index.html ${statSync(new URL('index.html', dist)).size} bytes`);
}

// ---- Measuring ----
const rounds = Number(process.env.BENCH_ROUNDS ?? 15);

function time(run) {
  const start = process.hrtime.bigint();
  const result = run();
  return [Number(process.hrtime.bigint() - start) / 1e6, result];
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function quartiles(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return [sorted[Math.floor((sorted.length - 1) / 4)], sorted[Math.ceil(3 * (sorted.length - 1) / 4)]];
}

const format = (value) => value.toFixed(value < 10 ? 2 : 1);

// Runs plain and bvid in every round, the order alternating, and prints
// medians with their interquartile range and the median of the per-round
// ratios plain / bvid (above 1: bvid is faster).
function compare(name, plain, ours, check) {
  const [, plainResult] = time(plain);
  const [, ourResult] = time(ours);
  if (!check(plainResult, ourResult)) throw new Error(`${name}: bvid and plain JavaScript disagree`);
  const plainTimes = [];
  const ourTimes = [];
  for (let round = 0; round < rounds; ++round) {
    const order = round % 2 ? [[ours, ourTimes], [plain, plainTimes]] : [[plain, plainTimes], [ours, ourTimes]];
    for (const [run, times] of order) times.push(time(run)[0]);
  }
  const ratios = plainTimes.map((t, i) => t / ourTimes[i]);
  const [plainLow, plainHigh] = quartiles(plainTimes);
  const [ourLow, ourHigh] = quartiles(ourTimes);
  const [ratioLow, ratioHigh] = quartiles(ratios);
  console.log(`${name.padEnd(28)} ${format(median(plainTimes)).padStart(8)} ms (${format(plainLow)}-${format(plainHigh)})` +
    `  ${format(median(ourTimes)).padStart(8)} ms (${format(ourLow)}-${format(ourHigh)})` +
    `  ${median(ratios).toFixed(2)}x (${ratioLow.toFixed(2)}-${ratioHigh.toFixed(2)})`);
}

// ---- Texts of one kind ----
const kindRounds = Number(process.env.BENCH_KIND_ROUNDS ?? 5);
const minMax = (values, digits) => `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}-${Math.max(...values).toFixed(digits)})`;

// Each measurement is a process of its own (bench/convert_once.mjs), so that
// its memory is its own. Every round runs every kind, in an order that turns
// round by round; the figures are medians over the rounds with min-max, and
// the median of the per-round ratios to Chinese text of the same length.
function compareKinds(how, units) {
  const kinds = ['lone', 'lonemixed', 'chinese', 'ascii'];
  const results = Object.fromEntries(kinds.map((kind) => [kind, []]));
  const once = new URL('convert_once.mjs', import.meta.url).pathname;
  for (let round = 0; round < kindRounds; ++round) {
    for (let i = 0; i < kinds.length; ++i) {
      const kind = kinds[(i + round) % kinds.length];
      const output = execFileSync(process.execPath, ['--expose-gc', '--max-old-space-size=16384', once, how, kind, String(units)],
        { encoding: 'utf8' });
      results[kind].push(JSON.parse(output));
    }
  }
  const label = `${how}, ${units / 1e6} M units`;
  for (const kind of kinds) {
    const ms = results[kind].map((r) => r.ms);
    const mb = results[kind].map((r) => r.grownMB);
    const timeRatio = ms.map((t, i) => t / results.chinese[i].ms);
    const memoryRatio = mb.map((m, i) => m / Math.max(results.chinese[i].grownMB, 1));
    console.log(`${`${label}, ${kind}`.padEnd(36)} ${minMax(ms, 0).padStart(22)} ms ${minMax(mb, 0).padStart(18)} MB` +
      `  x Chinese: time ${minMax(timeRatio, 2)}, memory ${minMax(memoryRatio, 2)}`);
  }
}

printSizes();
if (process.argv.includes('--kinds')) {
  console.log(`node ${process.version}, ${kindRounds} rounds, interleaved; median (min-max); memory: the rise of peak RSS in the call`);
  console.log('kinds: lone = lone high surrogates, lonemixed = a lone low surrogate every other unit, chinese, ascii; no identifiers');
  for (const units of process.argv.includes('--large') ? [1e7, 1e8] : [1e7]) {
    for (const how of ['convertText', 'stream']) compareKinds(how, units);
  }
  process.exit(0);
}

const text = makeText(10 * 1000 * 1000);
const count = 1000 * 1000;
const aids = Float64Array.from({ length: count }, randomAid);
const ids = Array.from(aids, plainEncode);

// ---- Builds side by side ----
// The same calls through each build of the package named (dist/bvid.js of
// builds with other compiler options, copied aside), in an order that turns
// round by round; medians with min-max, and the median of the per-round
// ratios to the first build.
const buildsAt = process.argv.indexOf('--builds');
if (buildsAt >= 0) {
  const paths = process.argv.slice(buildsAt + 1);
  const builds = await Promise.all(paths.map((path) => import(pathToFileURL(resolve(path)).href)));
  const calls = [
    [`convertText, ${(Buffer.byteLength(text) / 1e6).toFixed(0)} MB`, (build) => build.convertText(text)],
    [`encode x ${count}`, (build) => everyEncoded(build.encode)],
    [`decode x ${count}`, (build) => everyDecoded(build.decode)],
  ];
  for (const path of paths) console.log(`${path}: WebAssembly ${moduleSize(readFileSync(path, 'utf8'))} bytes`);
  console.log(`node ${process.version}, ${rounds} rounds, interleaved; median (min-max), and per round / the first build`);
  for (const [name, call] of calls) {
    const results = builds.map((build) => call(build));
    if (results.some((result) => result !== results[0])) throw new Error(`${name}: the builds disagree`);
    const times = builds.map(() => []);
    for (let round = 0; round < rounds; ++round) {
      for (let i = 0; i < builds.length; ++i) {
        const which = (i + round) % builds.length;
        times[which].push(time(() => call(builds[which]))[0]);
      }
    }
    paths.forEach((path, which) => {
      const ratios = times[which].map((t, round) => t / times[0][round]);
      console.log(`${name.padEnd(24)} ${path.padEnd(40)} ${minMax(times[which], 1).padStart(24)} ms  ${minMax(ratios, 2)}`);
    });
  }
  process.exit(0);
}

console.log(`node ${process.version}, ${rounds} rounds, interleaved; median (interquartile range)`);
console.log(`${''.padEnd(28)} ${'plain JavaScript'.padEnd(28)}  ${'bvid'.padEnd(28)}  plain/bvid`);
compare(`convertText, ${(Buffer.byteLength(text) / 1e6).toFixed(0)} MB`, () => plainConvertText(text), () => convertText(text), (a, b) => a === b);
// Each call's result is checked, so no work can be skipped.
function everyEncoded(encoder) {
  let matches = 0;
  for (let i = 0; i < count; ++i) matches += encoder(aids[i]) === ids[i];
  return matches;
}
function everyDecoded(decoder) {
  let matches = 0;
  for (let i = 0; i < count; ++i) matches += decoder(ids[i]) === aids[i];
  return matches;
}
compare(`encode x ${count}`, () => everyEncoded(plainEncode), () => everyEncoded(encode), (a, b) => a === count && b === count);
compare(`decode x ${count}`, () => everyDecoded(plainDecode), () => everyDecoded(decode), (a, b) => a === count && b === count);

// One call an element against one call for the whole array, each keeping
// every result in an array, as a caller does (making and keeping a million
// strings is most of encode's time either way).
const matches = (results, expected) => results.reduce((sum, result, i) => sum + (result === expected[i]), 0);
console.log(`${''.padEnd(28)} ${'one by one, kept'.padEnd(28)}  ${'many a call'.padEnd(28)}  one/many`);
compare(`encode x ${count}`, () => matches(Array.from(aids, (aid) => encode(aid)), ids), () => matches(encodeMany(aids), ids),
  (a, b) => a === count && b === count);
compare(`decode x ${count}`, () => matches(ids.map((id) => decode(id)), aids), () => matches(decodeMany(ids), aids),
  (a, b) => a === count && b === count);

console.log();
console.log(`${kindRounds} rounds, interleaved; median (min-max); memory: the rise of peak RSS in the call`);
for (const how of ['convertText', 'stream']) compareKinds(how, 1e7);
