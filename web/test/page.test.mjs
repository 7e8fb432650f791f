// The built page in Debian's Chromium, opened from file:// with every other
// request refused: what it shows for each kind of input, its languages, the
// keyboard, a phone's width, dark mode, its size. Saves screenshots at 1280
// and 320 pixels into dist/screenshots/.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launch, openPage as openIn, pagePath, pageUrl, skip } from './support/page.mjs';

const screenshots = new URL('../dist/screenshots/', import.meta.url).pathname;

let browser;
before(async () => {
  if (!skip) browser = await launch();
});
after(async () => {
  await browser?.close();
});

const openPage = (options) => openIn(browser, options);

async function type(page, text) {
  const field = page.getByRole('textbox');
  await field.fill('');
  await field.pressSequentially(text);
}

test('the page with everything it loads is at most 72 KB', { skip }, () => {
  assert.ok(statSync(pagePath).size <= 72 * 1024, `${statSync(pagePath).size} bytes`);
});

test('in Chinese: an AV number, a BV id, a link, a text, an invalid id', { skip }, async () => {
  const { page, context, requests, errors } = await openPage();
  assert.equal(await page.locator('html').getAttribute('lang'), 'zh-CN');
  const field = page.getByRole('textbox', { name: '粘贴 AV 号、BV 号、视频链接或一段文字' });
  assert.ok(await field.evaluate((element) => element === document.activeElement), 'the field has the focus');

  await type(page, 'av170001');
  await assert.doesNotReject(page.getByText('BV17x411w7KC', { exact: true }).waitFor());
  assert.equal(await page.locator('#av').textContent(), 'av170001');
  assert.equal(await page.getByRole('link').getAttribute('href'), 'https://www.bilibili.com/video/BV17x411w7KC/');
  assert.equal(await page.getByRole('button', { name: '复制' }).count(), 2);

  await type(page, 'BV1aPPTfmvQq');
  assert.equal(await page.locator('#av').textContent(), 'av2251799813685247');

  await type(page, 'https://m.bilibili.com/video/av170001?p=2');
  assert.equal(await page.locator('#bv').textContent(), 'BV17x411w7KC');

  // The player's link names the video in its query.
  await type(page, 'https://player.bilibili.com/player.html?bvid=BV1xx411c7mD&page=1');
  assert.equal(await page.locator('#av').textContent(), 'av2');

  await type(page, '视频BV17x411w7KC很好，还有 av10 😀');
  const result = page.getByRole('region', { name: '转换后的文字' });
  assert.equal(await result.locator('pre').textContent(), '视频av170001很好，还有 BV1xx411c7mk 😀');
  await page.getByRole('radio', { name: '全部转为 BV 号' }).check();
  assert.equal(await result.locator('pre').textContent(), '视频BV17x411w7KC很好，还有 BV1xx411c7mk 😀');
  await page.getByRole('radio', { name: '全部转为 av 号' }).check();
  assert.equal(await result.locator('pre').textContent(), '视频av170001很好，还有 av10 😀');

  for (const [text, shown] of [['BV17x411w7K0', '第 12 个字符“0”'], ['BV1zzzzzzzzz', '这个 BV 号不存在'],
    ['av2251799813685248', 'AV 号太大了'], ['hello', '没有找到']]) {
    await type(page, text);
    assert.match(await page.locator('#problem').textContent(), new RegExp(shown), text);
  }
  assert.deepEqual(requests, [pageUrl]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('in English when the browser asks for it', { skip }, async () => {
  const { page, context, errors } = await openPage({ locale: 'en-US' });
  assert.equal(await page.locator('html').getAttribute('lang'), 'en');
  await page.getByRole('textbox', { name: 'Paste an AV number, a BV id, a video link or any text' }).fill('BV1zzzzzzzzz');
  assert.match(await page.locator('#problem').textContent(), /No such BV id/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('by keyboard alone: type, choose a direction, copy', { skip }, async () => {
  const { page, context, errors } = await openPage();
  await context.grantPermissions(['clipboard-read', 'clipboard-write']).catch(() => {});
  await page.keyboard.type('see av170001 and BV1xx411c7mD');
  await page.keyboard.press('Tab');  // the direction: swap
  assert.equal(await page.evaluate(() => document.activeElement.value), '');
  await page.keyboard.press('ArrowRight');  // all to BV ids
  assert.equal(await page.locator('#text-result').textContent(), 'see BV17x411w7KC and BV1xx411c7mD');
  await page.keyboard.press('Tab');  // the result
  await page.keyboard.press('Tab');  // its copy button
  assert.equal(await page.evaluate(() => document.activeElement.textContent), '复制文字');
  await page.keyboard.press('Enter');
  await page.getByRole('status').filter({ hasText: '已复制' }).waitFor();
  assert.deepEqual(errors, []);
  await context.close();
});

test('screenshots; fits 320 pixels; follows dark mode', { skip }, async () => {
  mkdirSync(screenshots, { recursive: true });
  const backgrounds = {};
  for (const [width, colorScheme] of [[1280, 'light'], [320, 'light'], [320, 'dark']]) {
    const { page, context, errors } = await openPage({ width, height: width > 500 ? 520 : 640, colorScheme });
    await page.getByRole('textbox').fill('https://www.bilibili.com/video/BV17x411w7KC/?p=2');
    await page.locator('#single').waitFor();
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= width, `wider than ${width}`);
    backgrounds[colorScheme] = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    if (colorScheme === 'light') await page.screenshot({ path: join(screenshots, `page-${width}.png`), fullPage: true });
    await page.getByRole('textbox').fill(`${'视频BV17x411w7KC很好，'.repeat(30)}https://www.bilibili.com/video/av170001/?p=2`);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= width, `text wider than ${width}`);
    assert.deepEqual(errors, []);
    await context.close();
  }
  assert.notEqual(backgrounds.dark, backgrounds.light);
});

test('the package module as it ships, imported by a page from a static host', { skip }, async () => {
  const files = {
    '/': ['text/html', '<!doctype html><meta charset="utf-8"><title>bvid</title><script type="module">import * as bvid from "./bvid.js";'
      + 'window.results = [bvid.encode(170001), bvid.decode("BV17x411w7KC"), bvid.parse("av170001"),'
      + 'bvid.convertText("\\uD800视频BV17x411w7KC很好"), bvid.version];</script>'],
    '/bvid.js': ['text/javascript', readFileSync(new URL('../dist/bvid.js', import.meta.url))],
  };
  const server = createServer((request, response) => {
    const file = files[request.url];
    response.writeHead(file ? 200 : 404, { 'content-type': file ? file[0] : 'text/plain' });
    response.end(file ? file[1] : '');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const context = await browser.newContext();
  try {
    const origin = `http://127.0.0.1:${server.address().port}`;
    const requests = [];
    await context.route('**/*', (route) => {
      requests.push(route.request().url());
      return route.request().url().startsWith(origin) ? route.continue() : route.abort();
    });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(`${origin}/`);
    await page.waitForFunction(() => window.results !== undefined);
    const { version } = await import('bvid');
    assert.deepEqual(await page.evaluate(() => window.results), ['BV17x411w7KC', 170001, 170001, '\uD800视频av170001很好', version]);
    assert.deepEqual(requests.filter((url) => !url.endsWith('/favicon.ico')), [`${origin}/`, `${origin}/bvid.js`]);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    server.close();
  }
});
