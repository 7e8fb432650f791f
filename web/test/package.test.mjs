// The package as users get it: packed, installed into a fresh project,
// imported by name, its types checked with tsc --strict.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { version } from 'bvid';

const web = new URL('../', import.meta.url).pathname;
const project = mkdtempSync(join(tmpdir(), 'bvid-consumer-'));
after(() => rmSync(project, { recursive: true, force: true }));

let tarball;
before(() => {
  const packed = JSON.parse(execFileSync('npm', ['pack', '--json', '--pack-destination', project], { cwd: web, encoding: 'utf8' }));
  tarball = packed[0];
  writeFileSync(join(project, 'package.json'), JSON.stringify({ name: 'consumer', private: true, type: 'module' }));
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', join(project, tarball.filename)], { cwd: project, stdio: 'pipe' });
});

test('the package holds the module, its types, its page, the license and nothing of the build', () => {
  const files = tarball.files.map((file) => file.path).sort();
  assert.deepEqual(files, ['LICENSE', 'README.md', 'dist/bvid.d.ts', 'dist/bvid.js', 'package.json']);
});

test('its version is the library\'s', () => {
  const header = readFileSync(new URL('../../bvid/include/bvid/version.h', import.meta.url), 'utf8');
  const libraryVersion = /BVID_VERSION_STRING "(.*)"/.exec(header)[1];
  assert.equal(version, libraryVersion);
  assert.equal(tarball.version, libraryVersion);
});

test('its version is written once, in version.h: the build writes it for npm, npm pack refuses another', () => {
  // A copy of the package's npm files beside a copy of the library's header.
  const copy = mkdtempSync(join(tmpdir(), 'bvid-version-'));
  try {
    const copyWeb = join(copy, 'web');
    mkdirSync(join(copyWeb, 'scripts'), { recursive: true });
    mkdirSync(join(copy, 'bvid', 'include', 'bvid'), { recursive: true });
    copyFileSync(new URL('../../bvid/include/bvid/version.h', import.meta.url), join(copy, 'bvid', 'include', 'bvid', 'version.h'));
    copyFileSync(new URL('../scripts/version.mjs', import.meta.url), join(copyWeb, 'scripts', 'version.mjs'));
    for (const file of ['package.json', 'package-lock.json']) {
      writeFileSync(join(copyWeb, file), readFileSync(join(web, file), 'utf8').replaceAll(`"version": "${version}"`, '"version": "0.0.1"'));
    }
    const pack = () => execFileSync('npm', ['pack', '--dry-run', '--json'], { cwd: copyWeb, encoding: 'utf8', stdio: 'pipe' });
    assert.throws(pack, /package.json has version 0.0.1, the library/);
    execFileSync(process.execPath, [join(copyWeb, 'scripts', 'version.mjs')]);
    assert.equal(JSON.parse(pack())[0].version, version);
    const lock = JSON.parse(readFileSync(join(copyWeb, 'package-lock.json'), 'utf8'));
    assert.deepEqual([lock.version, lock.packages[''].version], [version, version]);
    assert.equal(readFileSync(join(copyWeb, 'package.json'), 'utf8'),
      readFileSync(join(web, 'package.json'), 'utf8'), 'the rest of package.json as it was');
  } finally {
    rmSync(copy, { recursive: true, force: true });
  }
});

test('installed, it works by name with no init call, from any working folder', () => {
  const script = `import { encode, decode, convertText } from 'bvid';
    console.log(encode(170001), decode('BV17x411w7KC'), convertText('视频BV17x411w7KC很好'));`;
  writeFileSync(join(project, 'use.mjs'), script);
  const output = execFileSync(process.execPath, [join(project, 'use.mjs')], { cwd: tmpdir(), encoding: 'utf8' });
  assert.equal(output, 'BV17x411w7KC 170001 视频av170001很好\n');
});

test('its types pass tsc --strict on an example, and refuse wrong calls', () => {
  copyFileSync(new URL('consumer/example.ts', import.meta.url), join(project, 'example.ts'));
  const tsc = join(web, 'node_modules', 'typescript', 'bin', 'tsc');
  execFileSync(process.execPath, [tsc, '--strict', '--noEmit', '--target', 'es2022', '--module', 'nodenext',
    '--moduleResolution', 'nodenext', '--lib', 'es2022,dom', join(project, 'example.ts')], { cwd: project, encoding: 'utf8' });
});

// The module inside, from the installed package's code.
function installedModule() {
  const code = readFileSync(join(project, 'node_modules', 'bvid', 'dist', 'bvid.js'), 'utf8');
  return Buffer.from(/^const wasmBase64 = '([A-Za-z0-9+/=]+)';$/m.exec(code)[1], 'base64');
}

test('its WebAssembly stays within its size and imports no C library I/O', () => {
  // What the module takes now (some 23 KB), with a little room. The
  // library computes in WebAssembly what its native look-up tables hold
  // (bvid/detail/lookup_tables.h): with them the module was 87 KB, no faster
  // at convertText; -Os and -Oz save a fifth more and make convertText 1.5x,
  // encode 2x and decode 5x slower (npm run bench -- --builds).
  const limit = 26 * 1024;
  const bytes = installedModule();
  assert.ok(bytes.length <= limit, `${bytes.length} bytes, above ${limit}`);
  // Streams, locales or stdio would bring calls to WASI's files and environment.
  const imports = WebAssembly.Module.imports(new WebAssembly.Module(bytes)).map(({ module, name }) => `${module}.${name}`);
  assert.deepEqual(imports.sort(), ['env.emscripten_notify_memory_growth', 'wasi_snapshot_preview1.proc_exit']);
});
