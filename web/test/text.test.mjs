// convertText and ConvertTextStream: the rules of running text, every other
// character kept exactly, bvconv --text as the reference, pieces against
// the whole.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { test } from 'node:test';
import { ConvertTextStream, convertText } from 'bvid';
import { textCases } from './support/data.mjs';
import { generator, randomCuts, randomText } from './support/random.mjs';

test('the shared text cases, whole and a character at a time', async () => {
  const cases = textCases();
  assert.ok(cases.length > 50);
  assert.ok(cases.some(({ text }) => /[\uDC80-\uDCFF]/.test(text)), 'cases with bytes that are no UTF-8');
  for (const { line, to, text, result } of cases) {
    assert.equal(convertText(text, { to }), result, `text_cases.tsv line ${line}`);
    assert.equal(await streamedText([...text], { to }), result, `text_cases.tsv line ${line}, in pieces`);
  }
});

test('every character that is no id is kept', () => {
  const kept = ['', '\0', '\r\n', '😀', '\uFEFF', '\uFEFFBOM at the start.', 'тест', '\uFFFD', '\uD800', '\uDBFF', '\uDC00',
    '\uDFFF', '\uDC00\uD800', '😀'.repeat(20000), '\uD83D'.repeat(40000), `.${'\uDE00'.repeat(3)}.`, '视'.repeat(70000)];
  for (const text of kept) {
    assert.equal(convertText(text), text);
    for (const around of ['av170001', 'BV17x411w7KC']) {
      const back = around.startsWith('av') ? 'BV17x411w7KC' : 'av170001';
      assert.equal(convertText(`${text}${around}${text}`), `${text}${back}${text}`, JSON.stringify(text.slice(0, 8)));
      assert.equal(convertText(`${text} ${around}`), `${text} ${back}`, JSON.stringify(text.slice(0, 8)));
    }
  }
  // A lone surrogate is no letter: the id beside it converts.
  assert.equal(convertText('\uD800av170001\uDC00'), '\uD800BV17x411w7KC\uDC00');
  assert.equal(convertText('\uD83Dav170001'), '\uD83DBV17x411w7KC');
  assert.equal(convertText('av170001\uDE00'), 'BV17x411w7KC\uDE00');
});

// Text as bytes the way bvconv reads it: UTF-8, and a lone surrogate as the
// three bytes UTF-8 would give its code point (no valid UTF-8, so bvconv
// copies them), and back.
function toBytes(text) {
  const bytes = [];
  for (const char of text) {
    const code = char.codePointAt(0);
    if (code >= 0xD800 && code <= 0xDFFF) bytes.push(0xE0 | (code >> 12), 0x80 | ((code >> 6) & 0x3F), 0x80 | (code & 0x3F));
    else bytes.push(...Buffer.from(char));
  }
  return Buffer.from(bytes);
}
function fromBytes(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length;) {
    if (bytes[i] === 0xED && i + 2 < bytes.length && bytes[i + 1] >= 0xA0) {
      text += String.fromCharCode(((bytes[i] & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F));
      i += 3;
    } else {
      const length = bytes[i] < 0x80 ? 1 : bytes[i] < 0xE0 ? 2 : bytes[i] < 0xF0 ? 3 : 4;
      text += bytes.subarray(i, i + length).toString('utf8');
      i += length;
    }
  }
  return text;
}

const bvconv = [process.env.BVCONV, new URL('../../build/bvconv', import.meta.url).pathname].find((path) => path && existsSync(path));

test('the same as bvconv --text on the same bytes', { skip: bvconv ? false : 'bvconv is not built (build/bvconv, or BVCONV=)' }, () => {
  const next = generator(20261216);
  const texts = Array.from({ length: 3000 }, () => randomText(next, 12));
  const separator = '\u0001';  // in no text; no letter, so every text converts as if alone
  for (const to of [undefined, 'bv', 'av']) {
    const options = ['--text', '--encoding=utf-8', ...(to ? [`--to=${to}`] : [])];
    const output = execFileSync(bvconv, options, { input: toBytes(texts.join(separator)), maxBuffer: 1 << 26 });
    const expected = fromBytes(output).split(separator);
    assert.equal(expected.length, texts.length);
    texts.forEach((text, i) => assert.equal(convertText(text, { to }), expected[i], `${JSON.stringify(text)} to ${to}`));
  }
});

async function streamed(pieces, options) {
  const stream = new ConvertTextStream(options);
  const writer = stream.writable.getWriter();
  const reading = new Response(stream.readable.pipeThrough(new TextEncoderStream())).arrayBuffer();
  for (const piece of pieces) await writer.write(piece);
  await writer.close();
  return Buffer.from(await reading);
}

async function streamedText(pieces, options) {
  const stream = new ConvertTextStream(options);
  const chunks = [];
  const reading = stream.readable.pipeTo(new WritableStream({ write(chunk) { chunks.push(chunk); } }));
  const writer = stream.writable.getWriter();
  for (const piece of pieces) await writer.write(piece);
  await writer.close();
  await reading;
  assert.ok(chunks.every((chunk) => typeof chunk === 'string' && chunk !== ''));
  return chunks.join('');
}

test('a stream gives the whole text\'s result however the text is cut', async () => {
  const next = generator(7);
  for (let round = 0; round < 400; ++round) {
    const text = randomText(next, 30);
    const to = [undefined, 'bv', 'av'][round % 3];
    const whole = convertText(text, { to });
    for (const longest of [1, 3, 20]) {
      const pieces = randomCuts(next, text, longest);
      assert.equal(await streamedText(pieces, { to }), whole, `${JSON.stringify(pieces)} to ${to}`);
    }
  }
  assert.equal(await streamedText([]), '');
  assert.equal(await streamedText(['', 'av1700', '', '01', '']), 'BV17x411w7KC');
  assert.equal((await streamed(['😀'.slice(0, 1), '😀'.slice(1)])).toString(), '😀');
});

test('a stream holds back nothing after a line end', async () => {
  const stream = new ConvertTextStream();
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  for (const line of ['视频BV17x411w7KC\n', 'av170001 and av2\n', '\uD83D\n', 'x\r\n', '\n']) {
    writer.write(line);
    const { value } = await reader.read();
    assert.equal(value, convertText(line));
  }
});

test('a stream cut in two at every place gives the whole text\'s result', async () => {
  const texts = ['av2251799813685247', 'xav2251799813685247 av2251799813685247.', `${'x'.repeat(30)}av170001 ${'7'.repeat(20)}`,
    '?bvid=BV17x411w7KC&BV17x411w7KC', '😀av170001😀\uD800BV17x411w7KC\uDBFF', 'av22517998136852470 av10\uDC00av10',
    `${'a'.repeat(17)} av170001${'BV17x411w7KC'.repeat(2)}`];
  for (const text of texts) {
    for (const to of [undefined, 'bv', 'av']) {
      const whole = convertText(text, { to });
      for (let cut = 0; cut <= text.length; ++cut) {
        assert.equal(await streamedText([text.slice(0, cut), text.slice(cut)], { to }), whole, `${JSON.stringify(text)} cut at ${cut}`);
      }
    }
  }
});

test('a stream holds back no more than an identifier\'s length of letters and digits', async () => {
  const stream = new ConvertTextStream();
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  for (const piece of ['7'.repeat(1000), 'x'.repeat(5), '视频😀', '\uD83D', '\uDE00av1']) writer.write(piece);
  writer.close();
  const lengths = [];
  for (let read = await reader.read(); !read.done; read = await reader.read()) lengths.push(read.value.length);
  // The last 18 letters and digits wait for a character that is none; the
  // high surrogate for its other half; "av1" for the end.
  assert.deepEqual(lengths, [982, 5, 22, 2, 3]);
});

test('identifiers across the places where a long text is cut into pieces', () => {
  // The library takes a text 16,384 code units at a time.
  for (let before = 16384 - 30; before <= 16384 + 2; ++before) {
    for (const filler of ['x', '视', '😀']) {
      const head = `${filler.repeat(Math.floor(before / filler.length))} `;
      const text = `${head}av170001 BV17x411w7KC 😀av10\n`.repeat(3);
      assert.equal(convertText(text), `${head}BV17x411w7KC av170001 😀BV1xx411c7mk\n`.repeat(3), `${before} ${filler}`);
    }
  }
});

test('a long text converts in pieces that never split a character', () => {
  const unit = '视频😀BV17x411w7KC，av170001\uD800 ';
  const text = unit.repeat(20000);
  assert.equal(convertText(text), '视频😀av170001，BV17x411w7KC\uD800 '.repeat(20000));
  for (const shift of [1, 2, 3]) {
    const shifted = 'x'.repeat(shift) + ' ' + '😀'.repeat(50000);
    assert.equal(convertText(shifted), shifted);
  }
});

test('lone surrogates take no more memory than Chinese text of the same length', () => {
  // Converted whole and as a stream under a heap limit that a text of Chinese
  // characters of the same length fits: once, each lone surrogate cost a
  // string of its own and a call into the module, hundreds of bytes apiece.
  const script = `
    import { ConvertTextStream, convertText } from 'bvid';
    const unit = JSON.parse(process.argv[1]);
    const text = unit.repeat(8000000 / unit.length);
    if (convertText(text) !== text) throw new Error('convertText changed the text');
    const chunks = [];
    const stream = new ConvertTextStream();
    const reading = stream.readable.pipeTo(new WritableStream({ write(chunk) { chunks.push(chunk); } }));
    const writer = stream.writable.getWriter();
    await writer.write(text);
    await writer.close();
    await reading;
    if (chunks.join('') !== text) throw new Error('the stream changed the text');`;
  for (const unit of ['视频', '\uD800', '\uDC00x', 'x\uDBFF']) {
    // JSON's escapes carry a lone surrogate through the command line.
    execFileSync(process.execPath, ['--max-old-space-size=128', '--input-type=module', '--eval', script, JSON.stringify(unit)],
      { cwd: new URL('..', import.meta.url), stdio: 'pipe' });
  }
});
