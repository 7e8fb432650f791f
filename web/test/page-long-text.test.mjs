// The built page with long texts and files, in Debian's Chromium: a long
// text is converted in a worker and shown a piece at a time, while copying
// and saving take all of it; changes while the worker works never show an
// earlier text's result; files open and save as UTF-8, and others are
// refused; without workers the page still converts.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { convertText } from 'bvid';
import { generator, randomText } from './support/random.mjs';
import { launch, openPage, pageUrl, skip } from './support/page.mjs';

let browser;
before(async () => {
  if (!skip) browser = await launch();
});
after(async () => {
  await browser?.close();
});

// A text of lines of near-identifiers, longer than the page converts as it
// is typed (100,000 UTF-16 units); the first line is `first`.
function longText(first, length = 300000) {
  const next = generator(20240917);
  const lines = [first];
  for (let size = first.length; size < length;) {
    const line = randomText(next, 40, false);
    lines.push(line);
    size += line.length + 1;
  }
  return lines.join('\n');
}

// Puts text into the field as a paste does: the field changes, then one
// input event.
async function paste(page, text) {
  await page.evaluate((value) => {
    const field = document.getElementById('input');
    field.value = value;
    field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));
  }, text);
}

const fieldValue = (page) => page.evaluate(() => document.getElementById('input').value);
const firstLine = (text) => text.split('\n', 1)[0];

async function openWithClipboard(options) {
  const opened = await openPage(browser, options);
  await opened.context.grantPermissions(['clipboard-read', 'clipboard-write']);
  return opened;
}

async function copiedText(page) {
  await page.getByRole('button', { name: '复制文字' }).click();
  await page.getByRole('status').filter({ hasText: '已复制' }).waitFor();
  return page.evaluate(() => navigator.clipboard.readText());
}

async function saved(page, button = page.getByRole('button', { name: '保存为文件' })) {
  const [download] = await Promise.all([page.waitForEvent('download'), button.click()]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

test('a long text: converted in a worker, shown a piece at a time, copied and saved whole', { skip }, async () => {
  const { page, context, requests, errors } = await openWithClipboard();
  await paste(page, longText('视频BV17x411w7KC很好'));
  const result = page.locator('#text-result');
  await result.waitFor();
  const expected = convertText(await fieldValue(page));
  assert.equal(page.workers().length, 1, 'converted in a worker');

  const shown = await result.textContent();
  assert.ok(shown.length < expected.length && expected.startsWith(shown), `${shown.length} of ${expected.length} shown`);
  assert.match(await page.locator('#part').textContent(), new RegExp(`前 ${shown.length} 个字符，共 ${expected.length} 个`));
  assert.equal(await copiedText(page), expected);
  assert.deepEqual(await saved(page), { name: 'converted.txt', bytes: Buffer.from(expected) });

  // The rest comes into view as the result is scrolled, by keyboard too.
  await result.focus();
  for (let key = 0; key < 200 && (await result.textContent()).length < expected.length; ++key) await page.keyboard.press('End');
  assert.equal(await result.textContent(), expected);
  assert.equal(await page.locator('#part').textContent(), '');

  // The direction: converted again, in the worker.
  await page.getByRole('radio', { name: '全部转为 BV 号' }).check();
  await page.locator('#part').filter({ hasText: '前' }).waitFor();
  assert.equal(await copiedText(page), convertText(await fieldValue(page), { to: 'bv' }));
  assert.deepEqual(requests, [pageUrl]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a long paste is held: the field shows its start, read-only; the whole is converted, copied, saved; Clear lets go', { skip }, async () => {
  const { page, context, errors } = await openWithClipboard();
  // What a clipboard carries as it is: no CR, no NUL.
  const text = longText('视频BV17x411w7KC很好').replace(/[\r\0]/g, '');
  const expected = convertText(text);
  await page.evaluate((value) => navigator.clipboard.writeText(value), text);
  await page.locator('#input').focus();
  await page.keyboard.press('Control+V');
  await page.locator('#text-result').waitFor();
  assert.equal(await page.locator('#input').evaluate((field) => field.readOnly), true);
  const start = await fieldValue(page);
  assert.ok(start.length <= 10000 && text.startsWith(start), `the field holds ${start.length} units`);
  assert.match(await page.locator('#held').textContent(), new RegExp(`文字有 ${text.length} 个字符.*前 ${start.length} 个字符`));
  assert.ok(expected.startsWith(await page.locator('#text-result').textContent()));
  assert.equal(await copiedText(page), expected);
  assert.deepEqual(await saved(page), { name: 'converted.txt', bytes: Buffer.from(expected) });

  await page.getByRole('button', { name: '清空' }).click();
  assert.equal(await page.locator('#held').isVisible(), false);
  assert.equal(await page.locator('#input').evaluate((field) => field.readOnly || field !== document.activeElement), false);
  await page.keyboard.type('av170001');
  assert.equal(await page.locator('#bv').textContent(), 'BV17x411w7KC');
  assert.deepEqual(errors, []);
  await context.close();
});

test('changes while the worker converts show only the latest text\'s result', { skip }, async () => {
  // The worker's messages are held until the test lets them through, so
  // each can come after a later change; every time the result is on screen,
  // its first line and the field's are recorded.
  const { page, context, errors } = await openWithClipboard({
    before: () => {
      const RealWorker = window.Worker;
      window.held = [];
      window.release = (count = Infinity) => { for (const deliver of window.held.splice(0, count)) deliver(); };
      window.Worker = class extends RealWorker {
        set onmessage(handler) {
          super.onmessage = (event) => window.held.push(() => handler(event));
        }
      };
      window.seen = [];
      document.addEventListener('DOMContentLoaded', () => {
        const field = document.getElementById('input');
        const section = document.getElementById('text');
        const result = document.getElementById('text-result');
        const firstLineOf = (text) => text.split('\n', 1)[0];
        new MutationObserver(() => {
          if (!section.hidden) window.seen.push([firstLineOf(field.value), firstLineOf(result.textContent)]);
        }).observe(section, { attributes: true, childList: true, subtree: true, characterData: true });
      });
    },
  });
  const heldCount = (count) => page.waitForFunction((n) => window.held.length === n, count);
  const release = (count) => page.evaluate((n) => window.release(n ?? undefined), count);
  const field = page.getByRole('textbox');
  const typeAtStart = async (text) => {
    await page.evaluate(() => document.getElementById('input').setSelectionRange(0, 0));
    await field.pressSequentially(text);
  };
  const shownFirstLine = () => page.locator('#text-result').evaluate((element) => element.textContent.split('\n', 1)[0]);

  await paste(page, longText('av170001 BV1xx411c7mD'));
  await heldCount(1);
  // A change while the first text's outcome is on its way: it is dropped.
  await typeAtStart('av10 ');
  await release(1);
  assert.ok(await page.locator('#text').isHidden(), 'no result of the earlier text');
  assert.equal(await page.getByRole('status').textContent(), '正在转换…');
  await heldCount(1);  // the new text's, once the typing paused
  await release();
  await page.locator('#text').waitFor();
  assert.equal(await shownFirstLine(), 'BV1xx411c7mk BV17x411w7KC av2');

  // Two changes: the first goes to the worker at once, the second waits
  // for the pause, then stops that worker and starts another; what the
  // stopped worker had sent is dropped.
  await typeAtStart('a');
  await heldCount(1);
  await typeAtStart('BV17x411w7KC ');
  await heldCount(2);
  await release();
  await page.locator('#text').waitFor();
  const final = await fieldValue(page);
  assert.equal(await shownFirstLine(), firstLine(convertText(final)));
  assert.equal(await copiedText(page), convertText(final));

  const seen = await page.evaluate(() => window.seen);
  assert.ok(seen.length > 0);
  for (const [fieldLine, resultLine] of seen) assert.equal(resultLine, convertText(fieldLine), `shown for "${fieldLine}"`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a file: opened by keyboard, converted as it is (BOM, CR LF), saved; a file not in UTF-8 is refused', { skip }, async () => {
  const { page, context, errors } = await openPage(browser);
  const lines = '视频BV17x411w7KC很好，av170001\r\n'.repeat(5000);
  const file = Buffer.from(`\uFEFF${lines}`);
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), (async () => {
    await page.keyboard.press('Shift+Tab');  // from the field to the button before it
    assert.equal(await page.evaluate(() => document.activeElement.textContent), '打开文件…');
    await page.keyboard.press('Enter');
  })()]);
  await chooser.setFiles({ name: 'notes.md', mimeType: 'text/markdown', buffer: file });
  await page.locator('#text').waitFor();
  assert.match(await page.getByRole('status').textContent(), /已打开“notes.md”/);
  assert.deepEqual(await saved(page), { name: 'notes-converted.md', bytes: Buffer.from(`\uFEFF${convertText(lines)}`) });

  // Dropped: a file in GBK is refused and the field kept; a UTF-8 one opens.
  const drop = (name, bytes) => page.evaluate(([fileName, content]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(content)], fileName));
    document.getElementById('input').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [name, [...bytes]]);
  const before = await fieldValue(page);
  await drop('gbk.txt', Buffer.from('\xCA\xD3\xC6\xB5av170001', 'latin1'));
  await page.locator('#problem').filter({ hasText: '“gbk.txt”不是 UTF-8 文本，没有打开' }).waitFor();
  assert.equal(await fieldValue(page), before);
  await drop('short.txt', Buffer.from('av170001'));
  await page.locator('#single').waitFor();
  assert.equal(await page.locator('#bv').textContent(), 'BV17x411w7KC');
  assert.equal(await page.locator('#problem').textContent(), '');
  assert.deepEqual(errors, []);
  await context.close();
});

test('in English: a file that is not UTF-8', { skip }, async () => {
  const { page, context } = await openPage(browser, { locale: 'en-GB' });
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByRole('button', { name: 'Open file…' }).click()]);
  await chooser.setFiles({ name: 'latin1.txt', mimeType: 'text/plain', buffer: Buffer.from('caf\xE9 av170001', 'latin1') });
  await page.locator('#problem').filter({ hasText: '“latin1.txt” is not UTF-8 text and was not opened' }).waitFor();
  assert.equal(await fieldValue(page), '');
  await context.close();
});

test('without workers a long text is converted on the page\'s own thread', { skip }, async () => {
  const { page, context, errors } = await openWithClipboard({ before: () => { delete window.Worker; } });
  await paste(page, longText('av170001'));
  await page.locator('#text').waitFor();
  assert.equal(await copiedText(page), convertText(await fieldValue(page)));
  assert.deepEqual(errors, []);
  await context.close();
});
