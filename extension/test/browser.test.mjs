// The built extension (build/chromium) loaded unpacked in Debian's Chromium,
// in Chinese, on pages written for the tests and served from the loopback
// server under the site's own addresses: the box beside a video's title,
// following changes of video by history.pushState, the popup by keyboard,
// the option for links, and no request leaving the loopback server.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { boxText, launch, missingChromium, until } from './support/browser.mjs';
import { knownPairs } from './support/data.mjs';
import { bvid } from './support/module.mjs';
import { startServer } from './support/server.mjs';

const skip = missingChromium;
// The ids of /list?n=count: BV ids and AV numbers by turns.
const listIds = (count) => Array.from({ length: count }, (_, index) => (index % 2 ? `av${1000 + index}` : bvid.encode(5000 + index)));
const pairs = knownPairs();
const pairsShown = [pairs[1], pairs.find(([av]) => av === 170001), pairs.at(-1)];

let server;
let browser;
before(async () => {
  if (skip) return;
  server = await startServer({ listIds });
  browser = await launch(server);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function open(url) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.errors = errors;
  await page.goto(url);
  return page;
}

// Waits until the box shows `expected` ("" for no box); returns the text.
// What the box shows: `expected` once it shows that (read once: the box
// may be drawn again a moment later, as after going back), or what it shows
// when the time is up.
async function boxShows(page, expected, timeout = 10000) {
  const shown = await until(page, (text) => {
    const host = document.querySelector('[data-bvid-extension="video-id"]');
    const now = host?.isConnected ? [...host.shadowRoot.children].filter((child) => child.localName !== 'style')
      .map((child) => child.textContent).join(' ') : '';
    return now === text;
  }, expected, { timeout });
  return shown ? expected : (await boxText(page)) ?? '';
}

// What the element just before the box is, and whether the box floats.
function boxPlace(page) {
  return page.evaluate(() => {
    const host = document.querySelector('[data-bvid-extension="video-id"]');
    const before = host.previousElementSibling;
    const floating = host.classList.contains('floating');
    return { before: floating ? null : `${before.localName}.${before.className}`, floating };
  });
}

// What the clipboard holds, read in a page of the site (the tests grant it
// the permission, which an extension's page cannot be granted).
let clipboardReader = null;
async function clipboard() {
  if (!clipboardReader) {
    await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: 'https://www.bilibili.com' });
    clipboardReader = await open('https://www.bilibili.com/list?n=0');
  }
  await clipboardReader.bringToFront();
  return clipboardReader.evaluate(() => navigator.clipboard.readText());
}

// Whether the popup says it copied `text`, once the copy is done: the
// clipboard is read from another page, and bringing that page to the front
// before the copy ends would take the popup's focus, which the copy needs.
function copied(popup, text) {
  return until(popup, (t) => document.getElementById('status').textContent.endsWith(`: ${t}`), text);
}

test('a video page addressed by BV id shows the AV number beside the title, and its button copies it', { skip }, async () => {
  for (const [av, id] of pairsShown) {
    const page = await open(`https://www.bilibili.com/video/${id}/?spm_id_from=333.1007`);
    assert.equal(await boxShows(page, `AV 号 av${av} 复制`), `AV 号 av${av} 复制`, id);
    assert.deepEqual(await boxPlace(page), { before: 'h1.video-title', floating: false });
    await page.locator('[data-bvid-extension="video-id"] button').click();
    assert.ok(await until(page, () => document.querySelector('[data-bvid-extension="video-id"]').shadowRoot
      .querySelector('button').textContent === '已复制', null, { timeout: 1400 }), 'the button says it copied');
    assert.equal(await clipboard(), `av${av}`);
    assert.equal(await page.locator('[data-bvid-extension="video-id"] button').getAttribute('aria-label'), '复制AV 号');
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('addressed by AV number, the BV id; on the phone site; and in a corner when no title is found', { skip }, async () => {
  const cases = [
    ['https://www.bilibili.com/video/av170001', 'BV 号 BV17x411w7KC 复制', { before: 'h1.video-title', floating: false }],
    ['https://www.bilibili.com/video/AV2251799813685247/', 'BV 号 BV1aPPTfmvQq 复制', { before: 'h1.video-title', floating: false }],
    ['https://m.bilibili.com/video/BV1xx411c7mD', 'AV 号 av2 复制', { before: 'h1.title-text', floating: false }],
    ['https://m.bilibili.com/video/av706463?share=1', 'BV 号 BV18s411f7z1 复制', { before: 'h1.title-text', floating: false }],
    ['https://www.bilibili.com/video/BV17x411w7KC?shape=untitled', 'AV 号 av170001 复制', { before: null, floating: true }],
  ];
  for (const [url, shown, place] of cases) {
    const page = await open(url);
    assert.equal(await boxShows(page, shown), shown, url);
    assert.deepEqual(await boxPlace(page), place, url);
    await page.close();
  }
});

test('a page whose policy allows no script and no style: the box is there, styled', { skip }, async () => {
  const page = await open('https://www.bilibili.com/video/BV17x411w7KC/?csp=strict');
  assert.equal(await boxShows(page, 'AV 号 av170001 复制'), 'AV 号 av170001 复制');
  const radius = await page.evaluate(() => getComputedStyle(document.querySelector('[data-bvid-extension="video-id"]')
    .shadowRoot.querySelector('button')).borderTopLeftRadius);
  assert.equal(radius, '4px');
  await page.close();
});

test('no box for addresses with no real id, and none outside video pages', { skip }, async () => {
  const page = await open('https://www.bilibili.com/video/BV1zzzzzzzzz');
  // Then a real one, by pushState: once its box shows, the first address
  // was answered too.
  await page.evaluate(() => history.pushState(null, '', '/video/av99999999999999999'));
  await page.evaluate(() => history.pushState(null, '', '/list'));
  await page.evaluate(() => history.pushState(null, '', '/video/BV1xx411c7mQ'));
  assert.equal(await boxShows(page, 'AV 号 av1 复制'), 'AV 号 av1 复制');
  await page.evaluate(() => history.back());
  assert.equal(await boxShows(page, ''), '', '/list');
  await page.evaluate(() => history.back());
  assert.equal(await boxShows(page, ''), '', 'a number above 2^51 - 1');
  await page.close();
});

test('the box follows a change of video by history.pushState, also when the site draws a new title', { skip }, async () => {
  const page = await open('https://www.bilibili.com/video/BV17x411w7KC/');
  assert.equal(await boxShows(page, 'AV 号 av170001 复制'), 'AV 号 av170001 复制');
  // The site's way: the address first, then the title's text.
  await page.evaluate(() => {
    history.pushState({}, '', '/video/av706463/?spm_id_from=333.788');
    document.querySelector('h1.video-title').textContent = '下一个视频';
  });
  assert.equal(await boxShows(page, 'BV 号 BV18s411f7z1 复制'), 'BV 号 BV18s411f7z1 复制');
  assert.deepEqual(await boxPlace(page), { before: 'h1.video-title', floating: false });
  // A new title element a moment after the address changed: the box moves
  // beside it.
  await page.evaluate(() => {
    history.pushState({}, '', '/video/BV1mH4y1u7UA');
    setTimeout(() => {
      const title = document.createElement('h1');
      title.className = 'video-title';
      title.textContent = '又一个视频';
      document.querySelector('.video-info-title-inner').replaceChildren(title);
    }, 100);
  });
  assert.equal(await boxShows(page, 'AV 号 av1054803170 复制'), 'AV 号 av1054803170 复制');
  assert.ok(await until(page, () => document.querySelector('h1.video-title').nextElementSibling?.dataset.bvidExtension === 'video-id',
    null, { timeout: 5000 }));
  // Back and forward.
  await page.goBack();
  assert.equal(await boxShows(page, 'BV 号 BV18s411f7z1 复制'), 'BV 号 BV18s411f7z1 复制');
  await page.goForward();
  assert.equal(await boxShows(page, 'AV 号 av1054803170 复制'), 'AV 号 av1054803170 复制');
  // Another part of the same video: the same box.
  await page.evaluate(() => history.pushState({}, '', '/video/BV1mH4y1u7UA?p=2'));
  assert.equal(await boxShows(page, 'AV 号 av1054803170 复制'), 'AV 号 av1054803170 复制');
  assert.equal(await page.locator('[data-bvid-extension="video-id"]').count(), 1);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the popup is the offline page\'s converter, and works by keyboard', { skip }, async () => {
  const popupUrl = `chrome-extension://${browser.extensionId}/popup.html`;
  const page = await open(popupUrl);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'input', 'the field has the focus');
  assert.equal(await page.evaluate(() => document.body.getBoundingClientRect().width), 416);
  const [av, id] = pairsShown[2];
  await page.keyboard.type(id);
  assert.ok(await until(page, (text) => document.getElementById('av').textContent === text, `av${av}`));
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.copy), 'av');
  await page.keyboard.press('Enter');
  assert.ok(await copied(page, `av${av}`));
  assert.equal(await clipboard(), `av${av}`);
  await page.bringToFront();
  assert.equal(await page.locator('#link').getAttribute('target'), '_blank');

  // A text: Tab reaches the direction, the arrow keys choose one, Tab the
  // result and its copy button.
  await page.locator('#input').focus();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('视频 av170001 和 BV1xx411c7mD');
  assert.ok(await until(page, () => document.getElementById('text-result').textContent === '视频 BV17x411w7KC 和 av2'));
  await page.keyboard.press('Tab');
  await page.keyboard.press('ArrowRight');
  assert.ok(await until(page, () => document.getElementById('text-result').textContent === '视频 BV17x411w7KC 和 BV1xx411c7mD'));
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.copy), 'text-result');
  await page.keyboard.press('Enter');
  assert.ok(await copied(page, '视频 BV17x411w7KC 和 BV1xx411c7mD'));
  assert.equal(await clipboard(), '视频 BV17x411w7KC 和 BV1xx411c7mD');

  // A long text (the page may hand it to a worker, which the extension's
  // policy may refuse): converted all the same.
  await page.bringToFront();
  await page.evaluate((text) => {
    const field = document.getElementById('input');
    field.value = text;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }, '视频 av170001 很好\n'.repeat(10000));
  assert.ok(await until(page, () => document.getElementById('text-result').textContent.startsWith('视频 BV17x411w7KC 很好\n视频 BV17x411w7KC'),
    null, { timeout: 20000 }));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the toolbar button opens the popup', { skip }, async () => {
  const anchor = await open('https://www.bilibili.com/video/BV17x411w7KC/');
  const popups = await browser.worker.evaluate(async () => {
    await chrome.action.openPopup();
    const contexts = await chrome.runtime.getContexts({ contextTypes: ['POPUP'] });
    return contexts.map((context) => new URL(context.documentUrl).pathname);
  });
  assert.deepEqual(popups, ['/popup.html']);
  await anchor.close();
});

test('the link option: off by default; on from the options page, by keyboard, the other form beside each link', { skip }, async () => {
  const count = 1000;
  const notes = (page) => page.evaluate(() => [...document.querySelectorAll('[data-bvid-extension="link-form"]')]
    .map((note) => `${note.previousElementSibling.getAttribute('href')} ${note.textContent}`));
  let page = await open(`https://www.bilibili.com/list?n=${count}`);
  await page.waitForTimeout(1000);
  assert.deepEqual(await notes(page), []);
  await page.close();

  const options = await open(`chrome-extension://${browser.extensionId}/options.html`);
  assert.ok(await until(options, () => !document.getElementById('link-forms').disabled));
  assert.equal(await options.locator('#link-forms').isChecked(), false);
  await options.keyboard.press('Tab');
  assert.equal(await options.evaluate(() => document.activeElement.id), 'link-forms');
  await options.keyboard.press('Space');
  assert.ok(await until(options, () => document.getElementById('status').textContent === '已保存。'));
  await options.reload();
  assert.ok(await until(options, () => document.getElementById('link-forms').checked));

  page = await open(`https://www.bilibili.com/list?n=${count}`);
  assert.ok(await until(page, (expected) => document.querySelectorAll('[data-bvid-extension="link-form"]').length === expected,
    count, { timeout: 10000 }));
  const expected = listIds(count).map((id) => {
    const av = bvid.parse(id);
    return `https://www.bilibili.com/video/${id}/?from=list ${/^av/.test(id) ? bvid.encode(av) : `av${av}`}`;
  });
  assert.deepEqual(await notes(page), expected);
  // A link the page adds later.
  await page.evaluate(() => {
    const card = document.createElement('li');
    card.innerHTML = '<a class="title" href="/video/BV17x411w7KC">后来加上的视频</a>';
    document.querySelector('.video-list').append(card);
  });
  assert.ok(await until(page, () => document.querySelectorAll('[data-bvid-extension="link-form"]').length === 1001));
  assert.equal((await notes(page)).at(-1), '/video/BV17x411w7KC av170001');
  await page.close();

  // A video page: its recommendations, and the box as before.
  page = await open('https://www.bilibili.com/video/BV17x411w7KC/');
  assert.ok(await until(page, () => document.querySelectorAll('[data-bvid-extension="link-form"]').length === 3));
  assert.deepEqual(await notes(page), ['/video/BV1xx411c7mD av2', '/video/av706463 BV18s411f7z1',
    'https://www.bilibili.com/video/BV1mH4y1u7UA/?spm=1 av1054803170']);
  assert.equal(await boxShows(page, 'AV 号 av170001 复制'), 'AV 号 av170001 复制');
  await page.close();

  await options.locator('#link-forms').press('Space');
  assert.ok(await until(options, () => !document.getElementById('link-forms').checked));
  await options.close();
});

test('no request leaves the loopback server', { skip }, async () => {
  assert.deepEqual([...browser.outside], [], 'requests for anything but the test pages and the extension\'s files');
  const asked = /^(?:www|m)\.bilibili\.com\/(?:video\/|list\?n=|favicon\.ico$)/;
  assert.deepEqual(server.requests.filter((request) => !asked.test(request)), [], 'requests the tests did not make');
  // The watch sees what the extension's service worker and its pages ask for.
  await browser.worker.evaluate(() => fetch('https://api.bilibili.com/x/web-interface/view?bvid=BV17x411w7KC').catch(() => null));
  const page = await open(`chrome-extension://${browser.extensionId}/popup.html`);
  await page.evaluate(() => fetch('https://example.org/').catch(() => null));
  await page.close();
  assert.deepEqual([...browser.outside].sort(), ['https://api.bilibili.com/x/web-interface/view?bvid=BV17x411w7KC', 'https://example.org/']);
});
