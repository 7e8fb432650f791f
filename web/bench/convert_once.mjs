// One measurement for bench.mjs, in a process of its own so that its peak
// memory is its own: builds a text of a kind and length (UTF-16 code units),
// then times one call over it and prints { ms, grownMB }, grownMB being how
// far the process's peak resident memory rose above what it held before the
// call.
//
//     node --expose-gc bench/convert_once.mjs convertText lone 10000000
import { ConvertTextStream, convertText } from 'bvid';

const [how, kind, unitsArgument] = process.argv.slice(2);
const units = Number(unitsArgument);

// Texts with no identifier in them, so the result is the text itself.
const patterns = {
  ascii: 'the video was good, see the list below. ',
  chinese: '这个视频很好看推荐给大家弹幕也很有意思',
  lone: '\uD800',  // a high surrogate with no low one after it: the worst case
  lonemixed: '\uDC00x',  // a lone low surrogate every other unit
};
const pattern = patterns[kind];
if (pattern === undefined || !Number.isInteger(units) || !['convertText', 'stream'].includes(how)) {
  console.error('usage: convert_once.mjs convertText|stream ascii|chinese|lone|lonemixed UNITS');
  process.exit(2);
}
const text = pattern.repeat(Math.ceil(units / pattern.length)).slice(0, units);
text.charCodeAt(0);  // flat before the measurement

// The stream as a page would use it: pieces of 64 K units.
async function streamed() {
  const stream = new ConvertTextStream();
  const chunks = [];
  const reading = stream.readable.pipeTo(new WritableStream({ write(chunk) { chunks.push(chunk); } }));
  const writer = stream.writable.getWriter();
  for (let start = 0; start < text.length; start += 65536) await writer.write(text.slice(start, start + 65536));
  await writer.close();
  await reading;
  return chunks.join('');
}

globalThis.gc();
const before = process.memoryUsage().rss;
const start = process.hrtime.bigint();
const result = how === 'convertText' ? convertText(text) : await streamed();
const ms = Number(process.hrtime.bigint() - start) / 1e6;
const grownMB = Math.max(0, process.resourceUsage().maxRSS * 1024 - before) / 1e6;
if (result !== text) throw new Error(`${how} changed a text of ${kind} with no identifier in it`);
console.log(JSON.stringify({ ms, grownMB }));
