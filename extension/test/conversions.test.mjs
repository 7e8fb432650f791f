// conversionsIn (src/conversions.js), the pairs the context-menu notice
// names, with the npm package's convertText.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { knownPairs } from './support/data.mjs';
import { bvid } from './support/module.mjs';

const conversionsIn = new Function(`${readFileSync(new URL('../src/conversions.js', import.meta.url), 'utf8')}\nreturn conversionsIn;`)();
const { convertText } = bvid;
const pairsOf = (text) => conversionsIn(text, convertText(text), convertText)
  .map(({ at, original, replacement }) => { assert.equal(text.substr(at, original.length), original); return [original, replacement]; });

test('the identifiers a conversion changed, in order', () => {
  const cases = [
    ['', []],
    ['没有编号 avocado BV', []],
    ['视频BV17x411w7KC很好', [['BV17x411w7KC', 'av170001']]],
    ['av170001', [['av170001', 'BV17x411w7KC']]],
    ['AV170001 bv17x411w7KC', [['AV170001', 'BV17x411w7KC'], ['bv17x411w7KC', 'av170001']]],
    ['av170001,BV1xx411c7mD;av58', [['av170001', 'BV17x411w7KC'], ['BV1xx411c7mD', 'av2'], ['av58', 'BV1xx411c7mf']]],
    ['还有AV2251799813685247、av0170001', [['AV2251799813685247', 'BV1aPPTfmvQq']]],
    ['https://www.bilibili.com/video/BV17x411w7KC/?p=2', [['BV17x411w7KC', 'av170001']]],
    ['😀av170001😀\uD800BV1xx411c7mD', [['av170001', 'BV17x411w7KC'], ['BV1xx411c7mD', 'av2']]],
    ['av1av2 BV17x411w7KCx av706463', [['av706463', 'BV18s411f7z1']]],
  ];
  for (const [text, pairs] of cases) assert.deepEqual(pairsOf(text), pairs, text);
});

test('the pairs put back into the text give the conversion, for texts of every known pair', () => {
  const pairs = knownPairs();
  const fillers = ['', ' ', '，', '视频', 'x', '\n', '😀', '(', ')', 'av', 'BV', '0', '/video/'];
  let seed = 29;
  const random = (count) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % count;
  };
  for (let round = 0; round < 300; ++round) {
    let text = '';
    for (let piece = 0; piece < 6; ++piece) {
      const [av, id] = pairs[random(pairs.length)];
      text += fillers[random(fillers.length)] + [`av${av}`, `AV${av}`, id, `bv${id.slice(2)}`][random(4)];
    }
    const converted = convertText(text);
    const found = conversionsIn(text, converted, convertText);
    assert.notEqual(found, null, text);
    let rebuilt = '';
    let copied = 0;
    for (const { at, original, replacement } of found) {
      assert.ok(at >= copied && text.startsWith(original, at), text);
      rebuilt += text.slice(copied, at) + replacement;
      copied = at + original.length;
    }
    assert.equal(rebuilt + text.slice(copied), converted, text);
  }
});

test('texts that are no conversion of each other give null', () => {
  assert.equal(conversionsIn('abc', 'abd', convertText), null);
  assert.equal(conversionsIn('av170001', 'BV1xx411c7mD', convertText), null);
  assert.equal(conversionsIn('av1', 'BV1xx411c7mQ and more', convertText), null);
});
