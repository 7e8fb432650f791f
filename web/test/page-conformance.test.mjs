// The built page in Chromium on the conformance table (tests/data/
// conformance.tsv): for each input and each direction, what it shows. An id
// or link that parse reads shows its two forms; any other text that holds
// identifiers shows its rewriting; anything else the problem parse reports,
// and nothing for white space. An input is pasted into the field, or, when
// it holds a CR (which a text field keeps only as LF), opened as a file,
// whose text the page converts as it stands; an input that is not UTF-8 is
// opened as a file too, and refused.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { isDeepStrictEqual } from 'node:util';
import { isUtf8 } from 'node:buffer';
import { conformanceTable, targets } from './support/conformance.mjs';
import { launch, openPage, skip } from './support/page.mjs';

const { rows } = conformanceTable();

// The page's words for each problem (in English), in part.
const problemWords = {
  not_an_identifier: 'No AV number, BV id or bilibili video link found.',
  not_a_symbol: 'never appears in a BV id',
  number_too_large: 'That AV number is too large',
  not_a_real_id: 'No such BV id',
};

let browser;
before(async () => {
  if (!skip) browser = await launch();
});
after(async () => {
  await browser?.close();
});

function expected(row, target) {
  if (row.problem === undefined) return { kind: 'single', av: `av${row.aid}`, bv: row.lineBv };
  // The page's white space is what trim() takes: U+FEFF and Unicode's spaces too.
  if (row.problem === 'blank' || row.input.trim() === '') return { kind: 'empty' };
  const other = target === 'av' ? 'bv' : 'av';
  if (row.text[target] !== row.input || (target !== undefined && row.text[other] !== row.input)) return { kind: 'text', text: row.text[target] };
  return { kind: 'problem', words: problemWords[row.problem] };
}

async function shown(page) {
  return page.evaluate(() => {
    const byId = (id) => document.getElementById(id);
    if (!byId('single').hidden) return { kind: 'single', av: byId('av').textContent, bv: byId('bv').textContent };
    if (!byId('text').hidden) return { kind: 'text', text: byId('text-result').textContent };
    const problem = byId('problem').textContent;
    return problem === '' ? { kind: 'empty' } : { kind: 'problem', words: problem };
  });
}

test('the page on the conformance table', { skip }, async () => {
  const { page, context, errors } = await openPage(browser, { locale: 'en-US' });
  const differences = [];
  try {
    for (const target of targets) {
      await page.evaluate((value) => {
        const radio = document.querySelector(`input[name="to"][value="${value}"]`);
        radio.checked = true;
        radio.dispatchEvent(new Event('change'));
      }, target ?? '');
      for (const row of rows) {
        const utf8 = isUtf8(row.bytes);
        if (row.input.includes('\r') || !utf8) {
          await page.getByRole('textbox').fill('');
          await page.locator('#file').setInputFiles({ name: 'input.txt', mimeType: 'text/plain', buffer: Buffer.from(row.bytes) });
          await page.locator('#status, #problem').filter({ hasText: /Opened|not UTF-8/ }).waitFor();
        } else {
          await page.getByRole('textbox').fill(row.input);
        }
        const want = utf8 ? expected(row, target) : { kind: 'problem', words: 'is not UTF-8 text and was not opened' };
        const got = await shown(page);
        const same = want.kind === 'problem' ? got.kind === 'problem' && got.words.includes(want.words) : isDeepStrictEqual(got, want);
        if (!same) differences.push(`conformance.tsv line ${row.line}, to ${target}: ${JSON.stringify(row.input)} showed ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
      }
    }
    assert.deepEqual(differences, []);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
