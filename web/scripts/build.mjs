// npm run build: builds the WebAssembly (CMakeLists.txt: the bvid library
// and the bridge, with Debian's emscripten), and writes the package
// (dist/bvid.js with the WebAssembly inside, dist/bvid.d.ts, and the
// project's LICENSE beside package.json, where npm takes it into the
// tarball) and the page (dist/index.html, one file). The package's version
// is the library's (scripts/version.mjs).
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { delimiter } from 'node:path';
import { writePackageVersion } from './version.mjs';

const web = new URL('../', import.meta.url);
const at = (path, base = web) => new URL(path, base).pathname;
const read = (path, base = web) => readFileSync(new URL(path, base), 'utf8');

const version = writePackageVersion();

// Debian's emscripten finds its JavaScript tools (acorn) through NODE_PATH.
const env = { ...process.env, NODE_PATH: ['/usr/share/nodejs', process.env.NODE_PATH].filter(Boolean).join(delimiter) };
const run = (command, args) => execFileSync(command, args, { cwd: at('.'), stdio: ['ignore', 'pipe', 'inherit'], env });
try {
  run('emcmake', ['cmake', '-S', '.', '-B', 'build', '-DCMAKE_BUILD_TYPE=Release']);
  run('cmake', ['--build', 'build', '--target', 'bvid_wasm', '--parallel', String(availableParallelism())]);
} catch (error) {
  if (error.code === 'ENOENT') console.error(`${error.path} not found: scripts/install-deps.sh installs Debian's emscripten and cmake`);
  process.exit(1);
}
mkdirSync(at('dist'), { recursive: true });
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
