// The package's version is the library's, written in one place:
// bvid/include/bvid/version.h. npm run build writes it into package.json
// and the package's own entries of package-lock.json where they differ;
// npm pack runs this with --check (prepack), which fails when package.json
// has another (npm has read the version for the tarball by then).
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const web = new URL('../', import.meta.url);

export function libraryVersion() {
  const header = readFileSync(new URL('../bvid/include/bvid/version.h', web), 'utf8');
  const found = /^#define BVID_VERSION_STRING "([0-9]+\.[0-9]+\.[0-9]+)"$/m.exec(header);
  if (!found) throw new Error('bvid/include/bvid/version.h defines no BVID_VERSION_STRING "x.y.z"');
  return found[1];
}

// Sets the version of the package in a file of npm's, keeping the rest of
// the file as it is written: the first "version" (the package's), and in a
// lock file the one of its root entry ("packages" / "").
function writeVersion(file, version) {
  const url = new URL(file, web);
  let text;
  try {
    text = readFileSync(url, 'utf8');
  } catch (error) {
    if (error.code === 'ENOENT') return;
    throw error;
  }
  const updated = text.replace(/^( {2}"version": )"[^"]*"/m, `$1"${version}"`)
    .replace(/^( {4}"": \{\n(?: {6}.*\n)*? {6}"version": )"[^"]*"/m, `$1"${version}"`);
  if (updated !== text) writeFileSync(url, updated);
}

export function writePackageVersion() {
  const version = libraryVersion();
  writeVersion('package.json', version);
  writeVersion('package-lock.json', version);
  return version;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  if (process.argv[2] === '--check') {
    const version = libraryVersion();
    const packageVersion = JSON.parse(readFileSync(new URL('package.json', web), 'utf8')).version;
    if (packageVersion !== version) {
      console.error(`package.json has version ${packageVersion}, the library ${version}: npm run build writes it`);
      process.exit(1);
    }
  } else {
    writePackageVersion();
  }
}
