// The project's shared test data.
import { readFileSync } from 'node:fs';

const tests = new URL('../../../tests/', import.meta.url);

// The lines of a file of tests/data/ as { line, content }, its line number
// counted from 1; blank lines and comments left out.
function dataLines(name) {
  return readFileSync(new URL(`data/${name}`, tests), 'utf8').split('\n')
    .map((content, index) => ({ line: index + 1, content }))
    .filter(({ content }) => content !== '' && !content.startsWith('#'));
}

/** [AV number, BV id] for every pair in tests/data/known_pairs.tsv. */
export function knownPairs() {
  return dataLines('known_pairs.tsv').map(({ content }) => {
    const [av, id] = content.split('\t');
    return [Number(av), id];
  });
}

// ignoreBOM: a U+FEFF is a character like any other, not a mark to drop.
const strictUtf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

// A cell of the text cases file as bytes: UTF-8 with \xHH, \t, \r, \n, \0
// and \\ escapes.
function cellBytes(cell, line) {
  const bytes = [];
  const escapes = { t: 0x09, r: 0x0D, n: 0x0A, 0: 0x00, '\\': 0x5C };
  for (let i = 0; i < cell.length; ++i) {
    if (cell[i] !== '\\') {
      const code = cell.codePointAt(i);
      if (code > 0xFFFF) ++i;
      bytes.push(...Buffer.from(String.fromCodePoint(code)));
    } else if (cell[i + 1] === 'x' && /^[0-9A-Fa-f]{2}$/.test(cell.slice(i + 2, i + 4))) {
      bytes.push(parseInt(cell.slice(i + 2, i + 4), 16));
      i += 3;
    } else if (cell[i + 1] in escapes) {
      bytes.push(escapes[cell[++i]]);
    } else {
      throw new Error(`text_cases.tsv line ${line}: a backslash before ${JSON.stringify(cell[i + 1])}`);
    }
  }
  return Uint8Array.from(bytes);
}

/**
 * Bytes as a string: each well-formed UTF-8 sequence as its character, each
 * other byte B as the lone surrogate U+DC00 + B. Neither is an ASCII letter
 * or digit, so text mode treats both as UTF-8 text treats the bytes, and a
 * string keeps them exactly.
 */
export function textOfBytes(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length;) {
    const lead = bytes[i];
    const length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
      : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    let character = null;
    if (length > 0 && i + length <= bytes.length) {
      try {
        character = strictUtf8.decode(bytes.subarray(i, i + length));
      } catch {
        character = null;
      }
    }
    text += character ?? String.fromCharCode(0xDC00 + lead);
    i += character === null ? 1 : length;
  }
  return text;
}

/**
 * The cases of running text in tests/data/text_cases.tsv, for UTF-8 text:
 * { line, to, text, result } with text and result as textOfBytes gives them.
 */
export function textCases() {
  return dataLines('text_cases.tsv').map(({ line, content }) => {
    const cells = content.split('\t');
    if (cells.length !== 7 || !['other', 'bv', 'av'].includes(cells[0])) throw new Error(`text_cases.tsv line ${line}: malformed`);
    const text = textOfBytes(cellBytes(cells[1], line));
    const result = cells[2] === '~' ? text : textOfBytes(cellBytes(cells[2], line));
    return { line, to: cells[0] === 'other' ? undefined : cells[0], text, result };
  });
}

/**
 * The texts read as one identifier in tests/data/link_cases.tsv, which
 * every language is tested on: { line, text, form, aid } for a text read as
 * an id ("av" or "bv" and its AV number), { line, text, problem } otherwise.
 */
export function linkCases() {
  return dataLines('link_cases.tsv').map(({ line, content }) => {
    const [text, answer, ...rest] = content.split('\t');
    const [form, aid] = answer?.split(' ') ?? [];
    if (rest.length > 0 || answer === undefined) throw new Error(`link_cases.tsv line ${line}: malformed`);
    return aid === undefined ? { line, text, problem: answer } : { line, text, form, aid: Number(aid) };
  });
}
