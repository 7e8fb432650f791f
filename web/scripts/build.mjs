// npm run build: compiles the bvid library's sources to WebAssembly with
// emscripten, and writes the package (dist/bvid.js with the WebAssembly
// inside, dist/bvid.d.ts, and the project's LICENSE beside package.json,
// where npm takes it into the tarball) and the page (dist/index.html, one file).
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { delimiter } from 'node:path';

const web = new URL('../', import.meta.url);
const library = new URL('../bvid/', web);
const at = (path, base = web) => new URL(path, base).pathname;
const read = (path, base = web) => readFileSync(new URL(path, base), 'utf8');

// The package's version is the library's.
const version = /^#define BVID_VERSION_STRING "([0-9.]+)"$/m.exec(read('include/bvid/version.h', library))[1];
const packageVersion = JSON.parse(read('package.json')).version;
if (packageVersion !== version) {
  console.error(`package.json has version ${packageVersion}, the library ${version}: make them the same`);
  process.exit(1);
}

mkdirSync(at('build'), { recursive: true });
mkdirSync(at('dist'), { recursive: true });

// The functions src/bvid_wasm.cpp defines for the package.
const bridge = read('src/bvid_wasm.cpp');
const exported = [...bridge.matchAll(/^[\w:*]+\** (bvid_\w+)\(/gm)].map((m) => `_${m[1]}`);
// Every source of the library, in its folders too (those of other processors
// build to nothing here).
const sourcesIn = (folder) => readdirSync(folder, { withFileTypes: true }).flatMap((entry) => (entry.isDirectory()
  ? sourcesIn(`${folder}/${entry.name}`) : entry.name.endsWith('.cpp') ? [`${folder}/${entry.name}`] : []));
const sources = sourcesIn(at('src', library)).sort();
// Debian's emscripten finds its JavaScript tools (acorn) through NODE_PATH.
const env = { ...process.env, NODE_PATH: ['/usr/share/nodejs', process.env.NODE_PATH].filter(Boolean).join(delimiter) };
try {
  execFileSync('emcc', [
    '-O3', '-std=c++20', '-fno-exceptions', '-fno-rtti', '-DNDEBUG', '-Wall', '-Wextra', '-Werror',
    `-I${at('include', library)}`, ...sources, at('src/bvid_wasm.cpp'),
    '--no-entry', '-sSTANDALONE_WASM', '-sALLOW_MEMORY_GROWTH', '-sMALLOC=emmalloc',
    `-sEXPORTED_FUNCTIONS=${exported.join(',')}`, '-o', at('build/bvid.wasm'),
  ], { stdio: 'inherit', env });
} catch (error) {
  if (error.code === 'ENOENT') console.error('emcc not found: scripts/install-deps.sh installs Debian\'s emscripten');
  process.exit(1);
}
const wasm = readFileSync(at('build/bvid.wasm'));

const packageCode = read('src/bvid.js')
  .replace("'@VERSION@'", JSON.stringify(version))
  .replace("'@WASM_BASE64@'", `'${wasm.toString('base64')}'`);
writeFileSync(at('dist/bvid.js'), packageCode);
writeFileSync(at('dist/bvid.d.ts'), read('src/bvid.d.ts'));
copyFileSync(new URL('../LICENSE', web), at('LICENSE'));

// The page: its markup, style and script, and the package's code in the
// same module script (a page opened from file:// may load no other module),
// ended by a mark: the page makes its worker of the code before it. Both
// scripts go without their lines and blocks of comment (neither has a
// template literal holding such a line).
const withoutComments = (code) => code.replace(/^[ \t]*\/\/.*\n/gm, '').replace(/^[ \t]*\/\*\*[^]*?\*\/\n/gm, '');
const pageScript = withoutComments(read('page/app.js'));
const pagePackage = withoutComments(packageCode).replace(/^export /gm, '');
const page = read('page/index.html')
  .replace('/* @STYLE@ */', () => read('page/style.css'))
  .replace('/* @SCRIPT@ */', () => `${pagePackage}\n/* end of the package */\n{\n${pageScript}}\n`);
writeFileSync(at('dist/index.html'), page);

console.log(`dist/bvid.js ${packageCode.length} bytes (WebAssembly ${wasm.length}), dist/index.html ${Buffer.byteLength(page)} bytes`);
