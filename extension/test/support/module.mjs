// The npm package's module the extension was built from (BVID_WEB as for
// npm run build), for the tests' expected values.
import { pathToFileURL } from 'node:url';

const web = process.env.BVID_WEB ? pathToFileURL(`${process.env.BVID_WEB.replace(/\/$/, '')}/`)
  : new URL('../../../web/', import.meta.url);
export const bvid = await import(new URL('dist/bvid.js', web).href);
