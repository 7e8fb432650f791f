// The conformance table, tests/data/conformance.tsv, which every surface
// answers alike (its header says what each column holds).
import { readFileSync } from 'node:fs';
import { textOfBytes } from './data.mjs';

const tablePath = new URL('../../../tests/data/conformance.tsv', import.meta.url);
const columns = ['input', 'parse', 'line', 'line_av', 'line_bv', 'field', 'extract', 'text', 'text_av', 'text_bv'];
const problems = ['not_an_identifier', 'not_a_symbol', 'number_too_large', 'not_a_real_id', 'blank'];
/** The three ways of converting: undefined (each to the other form), 'av', 'bv'. */
export const targets = [undefined, 'av', 'bv'];

const simpleEscapes = { t: [0x09], r: [0x0D], n: [0x0A], 0: [0x00], '\\': [0x5C] };

// The bytes a cell writes: \xHH a byte, \u{H...} a character's UTF-8, \t \r \n \0 \\.
function cellBytes(cell, where) {
  const bytes = [];
  for (let i = 0; i < cell.length; ++i) {
    if (cell.charCodeAt(i) > 0x7E) throw new Error(`${where}: not plain ASCII`);
    if (cell[i] !== '\\') {
      bytes.push(cell.charCodeAt(i));
      continue;
    }
    const rest = cell.slice(i + 1);
    const match = /^x([0-9A-Fa-f]{2})/.exec(rest) ?? /^u\{([0-9A-Fa-f]{1,6})\}/.exec(rest);
    if (match) {
      bytes.push(...(rest[0] === 'x' ? [parseInt(match[1], 16)] : Buffer.from(String.fromCodePoint(parseInt(match[1], 16)))));
      i += match[0].length;
    } else if (rest[0] in simpleEscapes) {
      bytes.push(...simpleEscapes[rest[0]]);
      ++i;
    } else {
      throw new Error(`${where}: no such escape: \\${rest[0] ?? ''}`);
    }
  }
  return Uint8Array.from(bytes);
}

/**
 * Whether a reason as an error gives it ends with a problem's words, for
 * not_a_symbol followed by where the character stands.
 */
export function givesReason(said, words) {
  const escaped = words.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return new RegExp(`(^|: )${escaped}( \\(.*\\))?$`).test(said);
}

function problemOf(name, where) {
  if (!problems.includes(name)) throw new Error(`${where}: no such problem: ${name}`);
  return name;
}

/**
 * The table: { rows, reasons }. Each row is { line, bytes, input, aid,
 * problem, lineBv, text } with input the input as a string (textOfBytes:
 * a byte that is not UTF-8 is the lone surrogate U+DC00 + the byte), aid or
 * problem what parse gives, lineBv the BV id line mode writes with
 * --to=bv (or undefined), and text[target] the text rewriting (a string)
 * for each of targets. reasons maps a problem to its words.
 */
export function conformanceTable() {
  const rows = [];
  const reasons = {};
  let headerSeen = false;
  readFileSync(tablePath, 'latin1').split('\n').forEach((content, index) => {
    const where = `conformance.tsv line ${index + 1}`;
    if (content === '' || content.startsWith('#')) return;
    const cells = content.split('\t');
    if (cells[0] === '@reason') {
      reasons[problemOf(cells[1], where)] = cells[2];
      return;
    }
    if (!headerSeen) {
      if (cells.join('\t') !== columns.join('\t')) throw new Error(`${where}: the column names must be ${columns.join(' ')}`);
      headerSeen = true;
      return;
    }
    if (cells.length !== columns.length) throw new Error(`${where}: ${cells.length} cells, not ${columns.length}`);
    const cell = Object.fromEntries(columns.map((name, i) => [name, cells[i]]));
    const bytes = cellBytes(cell.input, where);
    const input = textOfBytes(bytes);
    const parsed = /^(0|[1-9][0-9]*)$/.test(cell.parse) ? { aid: Number(cell.parse) } : { problem: problemOf(cell.parse, where) };
    const text = {};
    for (const target of targets) {
      const value = cell[target === undefined ? 'text' : `text_${target}`];
      text[target] = value === '~' ? input : textOfBytes(cellBytes(value, where));
    }
    rows.push({ line: index + 1, bytes, input, ...parsed, lineBv: /^BV/.test(cell.line_bv) ? cell.line_bv : undefined, text });
  });
  if (problems.some((problem) => !(problem in reasons))) throw new Error('conformance.tsv: a @reason line for each problem is missing');
  if (rows.length < 50) throw new Error(`conformance.tsv: only ${rows.length} rows`);
  return { rows, reasons };
}
