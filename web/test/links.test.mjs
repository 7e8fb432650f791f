// parse and bvconv's line mode on the texts read as one identifier that
// every language is tested on (tests/data/link_cases.tsv).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { test } from 'node:test';
import { InvalidIdError, encode, parse } from 'bvid';
import { linkCases } from './support/data.mjs';

const cases = linkCases();

test('parse on the shared link cases', () => {
  assert.ok(cases.length > 40);
  for (const { line, text, aid, problem } of cases) {
    if (problem === undefined) {
      assert.equal(parse(text), aid, `line ${line}: ${text}`);
    } else {
      assert.throws(() => parse(text), (error) => error instanceof InvalidIdError && error.problem === problem, `line ${line}: ${text}`);
    }
  }
});

const bvconv = [process.env.BVCONV, new URL('../../build/bvconv', import.meta.url).pathname].find((path) => path && existsSync(path));

test('bvconv gives each its other form, or an empty line', { skip: bvconv ? false : 'bvconv is not built (build/bvconv, or BVCONV=)' }, () => {
  let output;
  try {
    output = execFileSync(bvconv, { input: cases.map(({ text }) => `${text}\n`).join(''), encoding: 'utf8', stdio: 'pipe' });
  } catch (error) {
    output = error.stdout;  // exit status 1: some lines are no ids
  }
  const expected = cases.map(({ form, aid }) => (form === 'av' ? encode(aid) : form === 'bv' ? `AV${aid}` : ''));
  assert.deepEqual(output.split('\n').slice(0, -1), expected);
});
