// findAll, encodeMany and decodeMany: the same results as the calls one at a
// time, on the shared pairs (tests/data/known_pairs.tsv), with what a bad
// element does in either mode, and batches longer than the module takes at
// once.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { InvalidIdError, MAX_AID, convertText, decode, decodeMany, encode, encodeMany, findAll } from 'bvid';
import { knownPairs } from './support/data.mjs';

const pairs = knownPairs();
const aids = pairs.map(([aid]) => aid);
const ids = pairs.map(([, id]) => id);

test('findAll: where each identifier stands in the string, its number and form', () => {
  const cases = [
    ['视频BV17x411w7KC很好', [[2, 14, 170001, 'bv']]],
    ['😀av170001 😀', [[2, 10, 170001, 'av']]],
    ['?bvid=BV1xx411c7mD av10', [[6, 18, 2, 'bv'], [19, 23, 10, 'av']]],
    ['AV170001x av2 BV1zzzzzzzzz av2251799813685248', []],
    ['', []],
    ['\uD800av170001\uDC00', [[1, 9, 170001, 'av']]],
  ];
  for (const [text, expected] of cases) {
    assert.deepEqual(findAll(text).map(({ start, end, aid, form }) => [start, end, aid, form]), expected, text);
  }
  assert.throws(() => findAll(null), TypeError);
});

test('findAll on every known pair in a long text: each where it stands, and convertText converts the same', () => {
  // Pieces of 16,384 units go to the module; ids fall across their ends.
  let text = '';
  const expected = [];
  for (let round = 0; text.length < 100000; ++round) {
    for (const [aid, id] of pairs) {
      const [shown, form] = round % 2 ? [`av${aid}`, 'av'] : [id, 'bv'];
      if (form === 'av' && aid < 10) continue;  // "av0" to "av9" are no AV numbers in text
      text += round % 3 ? '视频 ' : '😀 ';
      expected.push({ start: text.length, end: text.length + shown.length, aid, form });
      text += shown;
    }
  }
  const found = findAll(text);
  assert.deepEqual(found, expected);
  let rewritten = '';
  let copied = 0;
  for (const { start, end, aid, form } of found) {
    rewritten += text.slice(copied, start) + (form === 'av' ? encode(aid) : `av${aid}`);
    copied = end;
  }
  assert.equal(rewritten + text.slice(copied), convertText(text));
});

test('encodeMany: each number\'s id, from arrays, typed arrays and iterables, in batches of any length', () => {
  const many = Array.from({ length: 150000 }, (_, i) => aids[i % aids.length]);
  const expected = many.map((aid) => encode(aid));
  assert.deepEqual(encodeMany(many), expected);
  assert.deepEqual(encodeMany(Float64Array.from(many)), expected);
  assert.deepEqual(encodeMany(BigUint64Array.from(many, BigInt)), expected);
  assert.deepEqual(encodeMany(BigInt64Array.from(aids, BigInt)), ids);
  assert.deepEqual(encodeMany(new Set(aids)), [...new Set(aids)].map((aid) => encode(aid)));
  assert.deepEqual(encodeMany(aids.map(BigInt)), ids);
  assert.deepEqual(encodeMany(Uint32Array.of(170001, 0)), ['BV17x411w7KC', encode(0)]);
  assert.deepEqual(encodeMany([]), []);
});

test('encodeMany: a bad element throws naming it, or gives null; another type is a TypeError', () => {
  const bad = [-1, 1.5, MAX_AID + 1, 2 ** 64, NaN, Infinity, null, undefined, 2n ** 51n, -1n];
  for (const value of bad) {
    assert.throws(() => encodeMany([170001, value]), (error) => error instanceof RangeError && error.element === 1
      && error.message.startsWith('element 1: '), String(value));
    assert.deepEqual(encodeMany([170001, value], { errors: 'null' }), ['BV17x411w7KC', null], String(value));
  }
  assert.deepEqual(encodeMany(BigInt64Array.of(-1n, 2n), { errors: 'null' }), [null, 'BV1xx411c7mD']);
  assert.throws(() => encodeMany(BigUint64Array.of(2n, 2n ** 51n)), (error) => error instanceof RangeError && error.element === 1);
  assert.deepEqual(encodeMany(Float64Array.of(2, 0.5, NaN), { errors: 'null' }), ['BV1xx411c7mD', null, null]);
  // The first bad element is named, in a later batch too.
  const long = new Array(70000).fill(2);
  long[66000] = -5;
  long[69000] = -6;
  assert.throws(() => encodeMany(long), (error) => error.element === 66000);
  for (const errors of ['throw', 'null']) {
    assert.throws(() => encodeMany([2, '170001'], { errors }), (error) => error instanceof TypeError && error.element === 1);
    assert.throws(() => encodeMany([true], { errors }), TypeError);
  }
  for (const notArray of [170001, '170001', null, undefined, { length: 1 }]) assert.throws(() => encodeMany(notArray), TypeError);
  assert.throws(() => encodeMany([1], { errors: 'none' }), RangeError);
  assert.throws(() => encodeMany([1], 'null'), TypeError);
});

test('decodeMany: each id\'s number as decode reads it, in batches of any length', () => {
  const many = Array.from({ length: 150000 }, (_, i) => ids[i % ids.length]);
  assert.deepEqual(decodeMany(many), many.map((id) => decode(id)));
  assert.deepEqual(decodeMany(ids.map((id) => `bv${id.slice(2)}`)), aids);
  assert.deepEqual(decodeMany(new Set(ids)), [...new Set(ids)].map((id) => decode(id)));
  assert.deepEqual(decodeMany([]), []);
});

test('decodeMany: a bad element throws what decode does, naming it, or gives null; another type is a TypeError', () => {
  const bad = ['BV1zzzzzzzzz', ' BV17x411w7KC', 'BV17x411w7K', 'BV17x411w7K好', 'BV17x411w7K\u0143', 'av170001', '', null, undefined];
  for (const value of bad) {
    const decodes = (() => {
      try {
        return decode(value);
      } catch (error) {
        return error;
      }
    })();
    assert.throws(() => decodeMany(['BV17x411w7KC', value]), (error) => error instanceof InvalidIdError && error.element === 1
      && error.problem === (value == null ? 'missing' : decodes.problem) && error.message.startsWith('element 1: '), String(value));
    assert.deepEqual(decodeMany(['BV17x411w7KC', value], { errors: 'null' }), [170001, null], String(value));
  }
  const long = new Array(70000).fill('BV1xx411c7mD');
  long[66000] = 'BV1zzzzzzzzz';
  assert.throws(() => decodeMany(long), (error) => error.element === 66000);
  for (const errors of ['throw', 'null']) {
    assert.throws(() => decodeMany(['BV17x411w7KC', 170001], { errors }), (error) => error instanceof TypeError && error.element === 1);
  }
  assert.throws(() => decodeMany('BV17x411w7KC'), TypeError);
});
