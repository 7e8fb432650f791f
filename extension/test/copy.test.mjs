// Tests on a copy of the build (build/chromium) changed for what a test
// cannot otherwise do, in Chromium, in English.
//
// The context-menu item, through the extension's own code path: the service
// worker's click handler (convertSelection) called as the browser calls it,
// with the menu's info and the tab. A browser menu cannot be clicked in a
// test, and a click is what grants activeTab on the page; so the copy's
// manifest grants the test's other site (news.example.test) as host
// permission instead, which lets the handler into that page as the click
// would (and into a page of a site without https, insecure.example.test).
// plain.example.test stays ungranted: a page the extension may not enter.
//
// The content script as in a browser without the Navigation API: the copy's
// content script finds no `navigation`.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { boxText, extensionCopy, launch, missingChromium, until } from './support/browser.mjs';
import { knownPairs } from './support/data.mjs';
import { bvid } from './support/module.mjs';
import { startServer } from './support/server.mjs';

const skip = missingChromium;
let server;
let browser;
let extensionDir;
before(async () => {
  if (skip) return;
  server = await startServer({ listIds: () => [] });
  extensionDir = extensionCopy((manifest) => ({ ...manifest, host_permissions: ['https://news.example.test/*', 'http://insecure.example.test/*'] }),
    { 'content.js': (code) => `Object.defineProperty(globalThis, 'navigation', { value: undefined });\n${code}` });
  browser = await launch(server, { extensionDir, language: 'en-US' });
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: 'https://news.example.test' });
});
after(async () => {
  await browser?.close();
  await server?.close();
  if (extensionDir) rmSync(extensionDir, { recursive: true, force: true });
});

// Selects the text of the element, and clicks the menu item as the browser
// would; returns the notice the page then shows.
async function convertSelectionOf(page, selector) {
  await page.bringToFront();
  const selectionText = await page.evaluate((query) => {
    const range = document.createRange();
    range.selectNodeContents(document.querySelector(query));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    return getSelection().toString();
  }, selector);
  await browser.worker.evaluate(async (text) => {
    const [tab] = await chrome.tabs.query({ active: true, lastFocusedWindow: true });
    await convertSelection({ menuItemId: 'convert-selection', selectionText: text, frameId: 0, editable: false }, tab);
  }, selectionText);
  return { selectionText, notice: await noticeOf(page) };
}

function noticeOf(page) {
  return page.evaluate(() => document.getElementById('bvid-extension-notice')?.shadowRoot.querySelector('[role="status"]').textContent ?? null);
}

test('the menu item is there, for selections', { skip }, async () => {
  // update() fails for an item that does not exist. The worker makes it as
  // the extension is installed, which may end a moment after the browser
  // starts: tried again for up to 5 seconds.
  const end = Date.now() + 5000;
  for (;;) {
    try {
      await browser.worker.evaluate(() => chrome.contextMenus.update('convert-selection', { contexts: ['selection'] }));
      break;
    } catch (error) {
      if (Date.now() > end) throw error;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  const title = await browser.worker.evaluate(() => chrome.i18n.getMessage('menuConvert'));
  assert.equal(title, 'Convert the AV numbers and BV ids in the selection');
});

test('a selection with mixed ids: every one converted, the result copied, and a notice that names them', { skip }, async () => {
  const page = await browser.context.newPage();
  await page.goto('https://news.example.test/article');
  const { selectionText, notice } = await convertSelectionOf(page, '#mixed');
  const byAv = new Map(knownPairs());
  const expected = selectionText.replace('av170001', byAv.get(170001)).replace('BV1xx411c7mD', 'av2')
    .replace('AV2251799813685247', byAv.get(2251799813685247)).replace('bv1mH4y1u7UA', 'av1054803170');
  assert.notEqual(expected, selectionText);
  assert.equal(bvid.convertText(selectionText), expected);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), expected);
  assert.equal(notice, 'Copied the converted text (4 converted): av170001 → BV17x411w7KC, BV1xx411c7mD → av2, '
    + 'AV2251799813685247 → BV1aPPTfmvQq…');
  // The selection is still there.
  assert.equal(await page.evaluate(() => getSelection().toString()), selectionText);
  await page.close();
});

test('a selection with no id: says so, and leaves the clipboard alone', { skip }, async () => {
  const page = await browser.context.newPage();
  await page.goto('https://news.example.test/article');
  await page.evaluate(() => navigator.clipboard.writeText('kept'));
  const { notice } = await convertSelectionOf(page, '#plain');
  assert.equal(notice, 'No AV number or BV id in the selected text; the clipboard is unchanged.');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'kept');
  await page.close();
});

test('a page the extension may not enter: the toolbar button says so', { skip }, async () => {
  const page = await browser.context.newPage();
  await page.goto('https://plain.example.test/article');
  const { notice } = await convertSelectionOf(page, '#mixed');
  assert.equal(notice, null);
  const badge = await browser.worker.evaluate(async () => {
    const [tab] = await chrome.tabs.query({ active: true, lastFocusedWindow: true });
    return [await chrome.action.getBadgeText({ tabId: tab.id }), await chrome.action.getTitle({ tabId: tab.id })];
  });
  assert.deepEqual(badge, ['!', 'Cannot copy or show the conversion on this page.']);
  assert.deepEqual([...browser.outside], []);
  await page.close();
});

test('a page without https, where there is no clipboard API: copied the older way, the selection kept', { skip }, async () => {
  const page = await browser.context.newPage();
  await page.goto('http://insecure.example.test/article');
  assert.equal(await page.evaluate(() => typeof navigator.clipboard), 'undefined');
  const { selectionText, notice } = await convertSelectionOf(page, '#mixed');
  assert.match(notice, /^Copied the converted text \(4 converted\)/);
  assert.equal(await page.evaluate(() => getSelection().toString()), selectionText);
  const reader = await browser.context.newPage();
  await reader.goto('https://news.example.test/article');
  assert.equal(await reader.evaluate(() => navigator.clipboard.readText()), bvid.convertText(selectionText));
  await reader.close();
  await page.close();
});

test('without the Navigation API, the box follows history.pushState all the same (by looking at the address)', { skip }, async () => {
  const page = await browser.context.newPage();
  const shows = (id) => until(page, (text) => document.querySelector('[data-bvid-extension="video-id"]')?.shadowRoot
    .querySelector('code').textContent === text, id, { timeout: 5000 });
  await page.goto('https://www.bilibili.com/video/BV17x411w7KC/');
  assert.ok(await shows('av170001'));
  assert.equal(await boxText(page), 'AV number av170001 Copy');
  await page.evaluate(() => history.pushState({}, '', '/video/av706463'));
  assert.ok(await shows('BV18s411f7z1'));
  await page.evaluate(() => history.back());
  assert.ok(await shows('av170001'));
  await page.close();
});
