// The Firefox build (build/firefox) installed in Debian's Firefox ESR,
// driven by puppeteer-core over WebDriver BiDi: the content script and the
// background (an event page there, with the library's WebAssembly) on the
// site's pages. Firefox has no host-resolver rules: it reaches the loopback
// server through a proxy of the test's own, which connects the site's host
// names to it and refuses every other. Extension pages (the popup, the
// options) cannot be opened over BiDi; the Chromium tests cover them. The
// language is Firefox's own, English.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { connect } from 'node:net';
import { after, before, test } from 'node:test';
import { startServer } from './support/server.mjs';

const firefoxPath = process.env.FIREFOX ?? '/usr/bin/firefox-esr';
const skip = existsSync(firefoxPath) ? false : `no Firefox at ${firefoxPath} (FIREFOX= names another)`;
const builtExtension = new URL('../build/firefox/', import.meta.url).pathname;

let server;
let proxy;
let browser;
before(async () => {
  if (skip) return;
  server = await startServer({ listIds: () => [] });
  proxy = createServer((request, response) => response.writeHead(403).end());
  proxy.on('connect', (request, socket, head) => {
    const [host, port] = request.url.split(':');
    if (!server.hosts.includes(host) || port !== '443') {
      socket.end('HTTP/1.1 403 Forbidden\r\n\r\n');
      return;
    }
    const upstream = connect(server.port, '127.0.0.1', () => {
      socket.write('HTTP/1.1 200 Connection Established\r\n\r\n');
      upstream.write(head);
      upstream.pipe(socket);
      socket.pipe(upstream);
    });
    upstream.on('error', () => socket.destroy());
    socket.on('error', () => upstream.destroy());
  });
  await new Promise((resolve) => proxy.listen(0, '127.0.0.1', resolve));
  const { default: puppeteer } = await import('puppeteer-core');
  browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: firefoxPath,
    headless: true,
    // Firefox may take half a minute to start on a busy machine.
    timeout: 180000,
    // The certificate is the test server's own, made for the run.
    acceptInsecureCerts: true,
    extraPrefsFirefox: {
      'network.proxy.type': 1,
      'network.proxy.http': '127.0.0.1',
      'network.proxy.http_port': proxy.address().port,
      'network.proxy.ssl': '127.0.0.1',
      'network.proxy.ssl_port': proxy.address().port,
      'network.proxy.no_proxies_on': '',
      'network.proxy.allow_hijacking_localhost': true,
    },
  });
  await browser.installExtension(builtExtension);
});
after(async () => {
  await browser?.close();
  await new Promise((resolve) => (proxy ? proxy.close(resolve) : resolve()));
  await server?.close();
});

// The box's text once it is `expected` ('' for no box), or what it is after
// ten seconds.
async function boxShows(page, expected) {
  const read = () => page.evaluate(() => {
    const host = document.querySelector('[data-bvid-extension="video-id"]');
    return host?.isConnected ? [...host.shadowRoot.children].filter((child) => child.localName !== 'style')
      .map((child) => child.textContent).join(' ') : '';
  });
  const end = Date.now() + 10000;
  let shown = await read();
  while (shown !== expected && Date.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    shown = await read();
  }
  return shown;
}

test('Firefox: the other form beside the title, following history.pushState', { skip }, async () => {
  const page = await browser.newPage();
  await page.goto('https://www.bilibili.com/video/BV17x411w7KC/');
  assert.equal(await boxShows(page, 'AV number av170001 Copy'), 'AV number av170001 Copy');
  assert.equal(await page.evaluate(() => document.querySelector('[data-bvid-extension="video-id"]').previousElementSibling.className),
    'video-title');
  await page.evaluate(() => history.pushState({}, '', '/video/av706463/'));
  assert.equal(await boxShows(page, 'BV id BV18s411f7z1 Copy'), 'BV id BV18s411f7z1 Copy');
  await page.goto('https://m.bilibili.com/video/av2251799813685247');
  assert.equal(await boxShows(page, 'BV id BV1aPPTfmvQq Copy'), 'BV id BV1aPPTfmvQq Copy');
  await page.goto('https://news.example.test/article');
  assert.equal(await boxShows(page, ''), '');
  await page.close();
  // The server saw the pages the test asked for, and the browser's icons.
  assert.deepEqual(server.requests.filter((request) => !/^[\w.]+\/favicon\.ico$/.test(request)), ['www.bilibili.com/video/BV17x411w7KC/',
    'm.bilibili.com/video/av2251799813685247', 'news.example.test/article']);
});
