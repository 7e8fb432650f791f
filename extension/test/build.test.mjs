// The built extension as files (npm run build first): each browser's
// manifest, the permissions, the languages, the wrapped library, and
// web-ext lint for Firefox.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { test } from 'node:test';
import { knownPairs } from './support/data.mjs';
import { bvid } from './support/module.mjs';

const extension = new URL('../', import.meta.url);
const built = (browser, path = '') => new URL(`build/${browser}/${path}`, extension);
const read = (url) => readFileSync(url, 'utf8');
const manifestOf = (browser) => JSON.parse(read(built(browser, 'manifest.json')));
const libraryVersion = /^#define BVID_VERSION_STRING "([0-9.]+)"$/m.exec(read(new URL('../bvid/include/bvid/version.h', extension)))[1];
const browsers = ['chromium', 'firefox'];
const locales = ['zh_CN', 'en'];
const messagesOf = (locale) => JSON.parse(read(new URL(`_locales/${locale}/messages.json`, extension)));

test('each manifest: version 3, the library\'s version, and every file it names is there', () => {
  for (const browser of browsers) {
    const manifest = manifestOf(browser);
    assert.equal(manifest.manifest_version, 3, browser);
    assert.equal(manifest.version, libraryVersion, browser);
    assert.equal(manifest.default_locale, 'zh_CN', browser);
    const named = [...Object.values(manifest.icons), ...Object.values(manifest.action.default_icon), manifest.action.default_popup,
      manifest.options_ui.page, ...manifest.content_scripts.flatMap((script) => script.js),
      ...(manifest.background.scripts ?? [manifest.background.service_worker])];
    for (const file of named) assert.ok(existsSync(built(browser, file)), `${browser}: ${file}`);
  }
  assert.equal(manifestOf('chromium').background.service_worker, 'service-worker.js');
  const imported = /importScripts\(([^)]*)\)/.exec(read(built('chromium', 'service-worker.js')))[1].match(/[\w.-]+\.js/g);
  assert.deepEqual(imported, manifestOf('firefox').background.scripts, 'the service worker loads what Firefox\'s background page lists');
  assert.equal(manifestOf('firefox').browser_specific_settings.gecko.data_collection_permissions.required[0], 'none');
});

test('the permissions are the ones extension/README.md justifies, and no more', () => {
  for (const browser of browsers) {
    const manifest = manifestOf(browser);
    assert.deepEqual([...manifest.permissions].sort(), ['activeTab', 'clipboardWrite', 'contextMenus', 'scripting'], browser);
    assert.equal(manifest.host_permissions, undefined, browser);
    assert.equal(manifest.optional_permissions, undefined, browser);
    assert.equal(manifest.web_accessible_resources, undefined, browser);
    assert.deepEqual(manifest.content_scripts.map((script) => script.matches), [['https://*.bilibili.com/*']], browser);
    // WebAssembly and nothing else beyond the default policy: no eval, no
    // script from anywhere but the extension itself.
    assert.equal(manifest.content_security_policy.extension_pages, "script-src 'self' 'wasm-unsafe-eval'; object-src 'self'", browser);
  }
  const readme = read(new URL('README.md', extension));
  for (const permission of manifestOf('chromium').permissions) assert.match(readme, new RegExp(`\\| \`${permission}\` \\|`), permission);
});

test('both languages have every message, with the same placeholders', () => {
  const [chinese, english] = locales.map(messagesOf);
  assert.deepEqual(Object.keys(english).sort(), Object.keys(chinese).sort());
  for (const [name, { message, placeholders }] of Object.entries(chinese)) {
    assert.deepEqual(Object.keys(english[name].placeholders ?? {}), Object.keys(placeholders ?? {}), name);
    for (const placeholder of Object.keys(placeholders ?? {})) {
      for (const text of [message, english[name].message]) assert.ok(text.includes(`$${placeholder.toUpperCase()}$`), `${name}: ${placeholder}`);
    }
  }
  // Every message the manifest and the scripts ask for.
  const asked = new Set();
  const sources = ['manifest.json', 'background.js', 'content.js', 'options.js', 'options.html'].map((file) => read(built('chromium', file)));
  for (const source of sources) {
    for (const match of source.matchAll(/__MSG_(\w+)__|\bsay\('(\w+)'|data-message="(\w+)"|getMessage\('(\w+)'/g)) {
      asked.add(match.slice(1).find(Boolean));
    }
  }
  for (const source of sources) for (const match of source.matchAll(/say\(\w+ \? '(\w+)' : '(\w+)'/g)) asked.add(match[1]).add(match[2]);
  assert.ok(asked.size >= 15, [...asked].join(' '));
  for (const name of asked) assert.ok(name in chinese, `message ${name}`);
});

test('no script makes a request or loads code from anywhere', () => {
  for (const browser of browsers) {
    for (const file of readdirSync(built(browser)).filter((name) => name.endsWith('.js'))) {
      const code = read(built(browser, file));
      assert.doesNotMatch(code, /\bfetch\(|XMLHttpRequest|WebSocket|sendBeacon|EventSource|\bimport\(|https?:\/\/[^'"`\s]*\.js\b/,
        `${browser}/${file}`);
    }
  }
});

test('the wrapped library gives what the npm package\'s module gives', async () => {
  const code = read(built('chromium', 'bvid.js'));
  const wrapped = await new Function(`${code}\nreturn bvidReady;`)();
  assert.deepEqual(Object.keys(wrapped).sort(), Object.keys(bvid).sort());
  assert.equal(wrapped.version, libraryVersion);
  let text = '';
  for (const [av, id] of knownPairs()) {
    assert.equal(wrapped.encode(av), id);
    assert.equal(wrapped.decode(id), av);
    text += `视频av${av}很好 ${id}\n`;
  }
  assert.equal(wrapped.convertText(text), bvid.convertText(text));
  assert.equal(wrapped.convertText('视频av170001很好 BV1xx411c7mD'), '视频BV17x411w7KC很好 av2');
  assert.throws(() => wrapped.decode('BV1zzzzzzzzz'), (error) => error instanceof wrapped.InvalidIdError && error.problem === 'not_a_real_id');
});

test('the popup is the offline page, with no inline script', () => {
  const popup = read(built('chromium', 'popup.html'));
  assert.doesNotMatch(popup, /<script(?![^>]*\bsrc=)[^>]*>/);
  assert.doesNotMatch(popup, /Content-Security-Policy/);
  for (const [, file] of popup.matchAll(/(?:src|href)="([\w.-]+\.(?:js|css))"/g)) assert.ok(existsSync(built('chromium', file)), file);
  const page = read(new URL('page/index.html', process.env.BVID_WEB ? `file://${process.env.BVID_WEB.replace(/\/$/, '')}/` : new URL('../web/', extension)));
  for (const [element] of page.matchAll(/<(?:textarea|button|input|pre|code)\b[^>]*>/g)) assert.ok(popup.includes(element), element);
});

test('web-ext lint passes the Firefox build with no warning', () => {
  let report;
  try {
    report = execFileSync('npx', ['--no-install', 'web-ext', 'lint', '--source-dir', built('firefox').pathname,
      '--no-config-discovery', '--output', 'json'], { encoding: 'utf8', cwd: extension.pathname, stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (error) {
    report = error.stdout;
  }
  const result = JSON.parse(report.slice(report.indexOf('{')));
  assert.deepEqual([...result.errors, ...result.warnings].map((item) => `${item.code}: ${item.message}`), []);
  assert.equal(result.metadata.version, libraryVersion);
});
