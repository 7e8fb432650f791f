// Debian's Chromium with the extension loaded unpacked, driven by
// playwright-core. The site's host names and the tests' own resolve to the
// loopback server (--host-resolver-rules), so the content script's match
// patterns are the real ones; every other name resolves to nothing, so no
// request can leave this machine. The browser trusts the server's key alone
// (--ignore-certificate-errors-spki-list), so the site's https: addresses
// load as they are. Every request a page, an extension page or the
// extension's service worker makes goes through one route that lets only
// the loopback server's names through and records the rest.
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';
export const missingChromium = existsSync(chromiumPath) ? false : `no Chromium at ${chromiumPath} (CHROMIUM= names another)`;
export const builtExtension = new URL('../../build/chromium/', import.meta.url).pathname;

// Requests from the service worker reach the context's routes with this set.
process.env.PW_EXPERIMENTAL_SERVICE_WORKER_NETWORK_EVENTS = '1';

/**
 * A copy of the built extension with changes to its manifest and its files
 * ({ name: (text) => text }), for tests of what only a user's action or
 * another browser gives (see copy.test.mjs).
 */
export function extensionCopy(changeManifest, changeFiles = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'bvid-extension-copy-'));
  cpSync(builtExtension, dir, { recursive: true });
  const change = { 'manifest.json': (text) => JSON.stringify(changeManifest(JSON.parse(text)), null, 2), ...changeFiles };
  for (const [name, changeText] of Object.entries(change)) {
    writeFileSync(join(dir, name), changeText(readFileSync(join(dir, name), 'utf8')));
  }
  return dir;
}

/**
 * Launches Chromium with the extension in `extensionDir` (none when null),
 * and those in `otherExtensions`.
 * Returns { context, worker, extensionId, outside, close }: `outside` lists
 * every request for anything but the loopback server's pages and the
 * extension's own files.
 */
export async function launch(server, { extensionDir = builtExtension, otherExtensions = [], language = 'zh-CN' } = {}) {
  const { chromium } = await import('playwright-core');
  const profile = mkdtempSync(join(tmpdir(), 'bvid-extension-profile-'));
  const rules = [...server.hosts.map((host) => `MAP ${host} 127.0.0.1:${server.port}`),
    `MAP ${server.insecure.host} 127.0.0.1:${server.insecure.port}`, 'MAP * ~NOTFOUND'].join(', ');
  const extensions = [...(extensionDir ? [extensionDir] : []), ...otherExtensions].join(',');
  const extensionArgs = extensions ? [`--disable-extensions-except=${extensions}`, `--load-extension=${extensions}`] : [];
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    locale: language,
    // Chromium on Linux takes its own language (chrome.i18n's) from these.
    env: { ...process.env, LANGUAGE: language.replace('-', '_'), LC_ALL: `${language.replace('-', '_')}.UTF-8` },
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--lang=${language}`,
      `--host-resolver-rules=${rules}`, `--ignore-certificate-errors-spki-list=${server.spki}`, ...extensionArgs],
  });
  // The route sees the extension's own files too (chrome-extension:), and
  // lets them through.
  const outside = new Set();
  const ownOrLoopback = (url) => url.protocol === 'chrome-extension:' || url.protocol === 'data:'
    || (url.protocol === 'https:' && server.hosts.includes(url.hostname))
    || (url.protocol === 'http:' && url.hostname === server.insecure.host);
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (ownOrLoopback(url)) return route.continue();
    outside.add(url.href);
    return route.abort();
  });
  context.on('request', (request) => {
    const url = new URL(request.url());
    if (!ownOrLoopback(url)) outside.add(url.href);
  });
  let worker = null;
  if (extensionDir) {
    worker = context.serviceWorkers()[0] ?? await context.waitForEvent('serviceworker', { timeout: 10000 });
    // Wait until the background has loaded the library.
    await worker.evaluate(() => bvidReady.then(() => true));
  }
  return {
    context,
    worker,
    extensionId: worker ? new URL(worker.url()).host : null,
    outside,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** The text of the extension's box in the page, or null when there is none. */
export function boxText(page) {
  return page.evaluate(() => {
    const host = document.querySelector('[data-bvid-extension="video-id"]');
    return host?.shadowRoot ? [...host.shadowRoot.children].filter((child) => child.localName !== 'style')
      .map((child) => child.textContent).join(' ') : null;
  });
}

/**
 * Waits until fn(arg), evaluated in the page, is true; returns its last
 * value. (Playwright's waitForFunction polls with code the page's
 * Content-Security-Policy refuses, and the test pages allow no script.)
 */
export async function until(page, fn, arg, { timeout = 10000 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await page.evaluate(fn, arg);
    if (value || Date.now() > end) return value;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
