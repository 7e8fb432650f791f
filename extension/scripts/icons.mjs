// npm run icons: draws icons/icon.svg as the PNG icons the manifest names
// (16, 32, 48 and 128 pixels), in Debian's Chromium. Run it after changing
// the drawing; the PNG files are kept in the repository.
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const icons = new URL('../icons/', import.meta.url);
const svg = readFileSync(new URL('icon.svg', icons), 'utf8');
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  for (const size of [16, 32, 48, 128]) {
    const page = await browser.newPage({ viewport: { width: size, height: size } });
    await page.setContent(`<style>html,body{margin:0;background:transparent}svg{display:block;width:${size}px;height:${size}px}</style>${svg}`);
    await page.screenshot({ path: new URL(`icon-${size}.png`, icons).pathname, omitBackground: true });
    await page.close();
  }
} finally {
  await browser.close();
}
