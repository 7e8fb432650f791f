// npm run build: the extension for each browser, unpacked, in build/chromium/
// and build/firefox/, from
//   - the npm package's module (web/dist/bvid.js, which web's own build
//     writes; BVID_WEB names another web/ folder, with dist/bvid.js built
//     and page/ beside it),
//   - the offline page's sources (web/page/), which become the popup,
//   - this folder's src/, _locales/, icons/ and manifest.json.
// No bundler: the scripts are classic scripts that share the background's
// global scope, and the package's module is wrapped in a function (below).
import { cpSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const extension = new URL('../', import.meta.url);
const root = new URL('../', extension);
const web = process.env.BVID_WEB ? pathToFileURL(`${process.env.BVID_WEB.replace(/\/$/, '')}/`) : new URL('web/', root);
const read = (path, base = extension) => readFileSync(new URL(path, base), 'utf8');
const fail = (message) => {
  console.error(`build: ${message}`);
  process.exit(1);
};

// The extension's version is the library's.
const version = /^#define BVID_VERSION_STRING "([0-9.]+)"$/m.exec(read('bvid/include/bvid/version.h', root))?.[1];
if (!version) fail('no BVID_VERSION_STRING in bvid/include/bvid/version.h');
const packageVersion = JSON.parse(read('package.json')).version;
if (packageVersion !== version) fail(`package.json has version ${packageVersion}, the library ${version}: make them the same`);

const modulePath = new URL('dist/bvid.js', web);
if (!existsSync(modulePath)) fail(`no ${modulePath.pathname}: build the npm package first (cd web && npm run build)`);
const moduleCode = readFileSync(modulePath, 'utf8');
const bvid = await import(modulePath.href);
if (bvid.version !== version) fail(`${modulePath.pathname} holds library ${bvid.version}, this tree ${version}: rebuild it`);

// The module as a classic script: the same code in an async function that
// returns what the module exports, started at once; `bvidReady` is its
// promise. (A service worker can import no module that awaits at its top
// level, and a content script no module at all.)
const exportedNames = [];
const body = moduleCode.replace(/^export (?=(?:async )?(?:const|let|function|class) )/gm, '');
for (const match of moduleCode.matchAll(/^export (?:async )?(?:const|let|function|class) (\w+)/gm)) exportedNames.push(match[1]);
if (/^\s*(?:export|import)\b/m.test(body)) fail(`${modulePath.pathname} has an import or export this build cannot wrap`);
const missing = Object.keys(bvid).filter((name) => !exportedNames.includes(name));
if (missing.length > 0) fail(`the module exports ${missing.join(', ')} in a form this build does not see`);
const wrappedModule = `// The bvid npm package's module (${version}), wrapped by the extension's build:
// bvidReady resolves to its exports once its WebAssembly is ready.
const bvidReady = (async () => {
'use strict';
${body}
return { ${exportedNames.join(', ')} };
})();
`;

// The popup is the offline page: its markup with the style and the script
// as files of their own (an extension page may run no inline script), and
// the page's script run once the module is ready.
const pageDir = new URL('page/', web);
let popupHtml = read('index.html', pageDir);
const replaceOnce = (pattern, replacement, what) => {
  if (!pattern.test(popupHtml)) fail(`web/page/index.html: no ${what} found; the popup build needs it`);
  popupHtml = popupHtml.replace(pattern, replacement);
};
replaceOnce(/<meta http-equiv="Content-Security-Policy"[^>]*>\n?/, '', 'Content-Security-Policy meta element');
replaceOnce(/<style>\/\* @STYLE@ \*\/<\/style>/,
  '<link rel="stylesheet" href="page.css">\n<link rel="stylesheet" href="popup.css">', 'style placeholder');
replaceOnce(/<script type="module">\/\* @SCRIPT@ \*\/<\/script>/,
  '<script src="bvid.js"></script>\n<script type="module" src="popup.js"></script>', 'script placeholder');
const popupScript = `// The offline page's script (web/page/app.js), run in the popup once the
// library is ready, with the package's exports as the page has them.
const { ${exportedNames.join(', ')} } = await bvidReady;
// The page may hand long texts to a worker made of its own inline script,
// which the popup has not (an extension page may run no inline script): here
// every text converts on the popup's thread, as the page does where it can
// make no worker.
class Worker {
  constructor() {
    throw new Error('the popup converts on its own thread');
  }
}
{
${read('app.js', pageDir)}}
${read('src/popup.js')}`;

// The background's scripts, in order: Firefox's background page lists them,
// Chromium's service worker imports them.
const backgroundScripts = ['bvid.js', 'options-store.js', 'conversions.js', 'background.js'];
// The other files of src/ that go into the extension as they are.
const copiedSources = ['content.js', 'options.html', 'options.css', 'options.js', 'popup.css'];
const manifest = JSON.parse(read('manifest.json'));
const browsers = {
  chromium: {
    background: { service_worker: 'service-worker.js' },
    // The first release with 'wasm-unsafe-eval'.
    minimum_chrome_version: '103',
  },
  firefox: {
    background: { scripts: backgroundScripts },
    browser_specific_settings: {
      gecko: {
        id: 'bvid@bvid-project.github.io',
        // The first releases that read data_collection_permissions.
        strict_min_version: '140.0',
        data_collection_permissions: { required: ['none'] },
      },
      gecko_android: { strict_min_version: '142.0' },
    },
  },
};

const built = new URL('build/', extension);
for (const [browser, extra] of Object.entries(browsers)) {
  const out = new URL(`${browser}/`, built);
  rmSync(out, { recursive: true, force: true });
  mkdirSync(out, { recursive: true });
  const write = (name, text) => writeFileSync(new URL(name, out), text);
  const ordered = { manifest_version: manifest.manifest_version, name: manifest.name, version, ...manifest, ...extra };
  write('manifest.json', `${JSON.stringify(ordered, null, 2)}\n`);
  cpSync(new URL('_locales/', extension), new URL('_locales/', out), { recursive: true });
  mkdirSync(new URL('icons/', out));
  for (const icon of readdirSync(new URL('icons/', extension)).filter((name) => name.endsWith('.png'))) {
    cpSync(new URL(`icons/${icon}`, extension), new URL(`icons/${icon}`, out));
  }
  for (const name of [...backgroundScripts.filter((script) => script !== 'bvid.js'), ...copiedSources]) {
    cpSync(new URL(`src/${name}`, extension), new URL(name, out));
  }
  cpSync(new URL('LICENSE', root), new URL('LICENSE', out));
  write('bvid.js', wrappedModule);
  write('page.css', read('style.css', pageDir));
  write('popup.html', popupHtml);
  write('popup.js', popupScript);
  if (extra.background.service_worker) {
    write('service-worker.js', `// Chromium runs the background as a service worker: the scripts Firefox's
// background page lists, in the same order.
importScripts(${backgroundScripts.map((name) => `'${name}'`).join(', ')});
`);
  }
}
console.log(`build/chromium and build/firefox: version ${version}, from ${modulePath.pathname}`);
