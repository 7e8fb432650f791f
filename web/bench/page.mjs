// node bench/page.mjs [PAGE.html ...]: the built page (dist/index.html, or
// the pages named, side by side) in Debian's Chromium with a 10 MB text in
// its field, and beside it the same page without its script: what the
// browser's own field costs. Each round opens every page afresh, in
// alternating order, and
//   - pastes the text (Ctrl+V) and times it from the paste until the start of
//     the converted text is on screen, and the page's own paste handlers;
//   - types keys at the end of the text, 150 ms apart, and records for each
//     the time the page's own input handlers took, the longest main-thread
//     task while typing, and the time from the last key until the result of
//     the whole text is on screen again; unless the page held the pasted
//     text out of its field (read-only then: no keys to time).
// Prints medians with min-max over every round (and every key).
// BENCH_ROUNDS (5), BENCH_KEYS (8), BENCH_MB (10), CHROMIUM (/usr/bin/chromium).
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { convertText } from '../dist/bvid.js';

const rounds = Number(process.env.BENCH_ROUNDS ?? 5);
const keys = Number(process.env.BENCH_KEYS ?? 8);
const megabytes = Number(process.env.BENCH_MB ?? 10);
const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';
const pages = (process.argv.length > 2 ? process.argv.slice(2) : [new URL('../dist/index.html', import.meta.url).pathname])
  .map((path) => resolve(path));
for (const path of [chromiumPath, ...pages]) if (!existsSync(path)) throw new Error(`${path} does not exist`);
const scratch = mkdtempSync(join(tmpdir(), 'bvid-page-bench-'));
const bare = join(scratch, 'without-script.html');
writeFileSync(bare, readFileSync(pages[0], 'utf8').replace(/<script type="module">[\s\S]*<\/script>/, ''));
pages.push(bare);

// A chat log of lines with ids, links and codec names among Chinese and
// English words; the same every run.
let seed = 0x2545f491;
function random(n) {
  seed ^= seed << 13; seed ^= seed >>> 17; seed ^= seed << 5;
  return (seed >>> 0) % n;
}
const words = ['视频', '很好，', '这个', 'the ', 'video ', '推荐', '（', '）', 'AV1编码 ', 'available ', '😀', '弹幕', 'cave ',
  'av170001 ', 'BV1xx411c7mD ', 'https://www.bilibili.com/video/BV17x411w7KC/?p=2 ', 'bvid=BV17x411w7KC '];
function makeText(bytes) {
  const lines = [];
  let size = 0;
  while (size < bytes) {
    let line = '';
    for (let count = 5 + random(20); count > 0; --count) line += words[random(words.length)];
    lines.push(line);
    size += Buffer.byteLength(line) + 1;
  }
  return `${lines.join('\n')}\n`;
}
const text = makeText(megabytes * 1e6);
const expectedStart = convertText(text).slice(0, 2000);

// Put into the page before its own script: records the work of the page's
// input handlers (from a listener on the window in the capture phase, which
// runs first, to one in the bubble phase, which runs last) and every long
// task; and bench.shown(start) resolves, after the next paint, with the time
// when the converted text starts with `start` and nothing is pending (on the
// page without its script, after the next paint).
function instrument() {
  window.bench = { handler: [], tasks: [], pasteAt: 0 };
  addEventListener('paste', () => { window.bench.pasteAt = performance.now(); }, true);
  addEventListener('paste', () => { window.bench.pasteHandler = performance.now() - window.bench.pasteAt; });
  window.bench.shown = (start) => new Promise((done) => {
    const check = () => {
      const section = document.getElementById('text');
      const shown = section ? document.getElementById('text-result').textContent : '';
      if (!document.querySelector('script')) {
        requestAnimationFrame(() => setTimeout(() => done(performance.now())));
      } else if (!section.hidden && shown.length > 0 && start.startsWith(shown.slice(0, start.length))
        && section.getAttribute('aria-busy') !== 'true') {
        requestAnimationFrame(() => setTimeout(() => done(performance.now())));
      } else {
        requestAnimationFrame(check);
      }
    };
    check();
  });
  let start = 0;
  addEventListener('input', () => { start = window.bench.inputAt = performance.now(); }, true);
  addEventListener('input', () => { window.bench.handler.push(performance.now() - start); });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.bench.tasks.push([entry.startTime, entry.duration]);
  }).observe({ type: 'longtask' });
}

async function measure(browser, path) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  try {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await context.addInitScript(instrument);
    const page = await context.newPage();
    await page.goto(pathToFileURL(path).href);
    await page.locator('#input').waitFor();
    await page.evaluate((value) => navigator.clipboard.writeText(value), text);
    await page.locator('#input').focus();
    await page.keyboard.press('Control+V');
    const paste = await page.evaluate(async (start) => (await window.bench.shown(start)) - window.bench.pasteAt, expectedStart);
    const pasteHandler = await page.evaluate(() => window.bench.pasteHandler);
    if (await page.locator('#input').evaluate((field) => field.readOnly)) return { paste, pasteHandler, held: true };
    await page.evaluate(() => {
      const field = document.getElementById('input');
      field.setSelectionRange(field.value.length, field.value.length);
      window.bench.handler.length = 0;
      window.bench.typingFrom = performance.now();
    });
    for (let key = 0; key < keys; ++key) {
      await page.keyboard.press('x');
      await page.waitForTimeout(150);
    }
    const after = await page.evaluate(async (start) => {
      const at = await window.bench.shown(start);
      const { handler, tasks, typingFrom } = window.bench;
      const longest = Math.max(0, ...tasks.filter(([begin]) => begin >= typingFrom).map(([, duration]) => duration));
      return { handler, longest, settle: at - window.bench.inputAt, length: document.getElementById('input').value.length };
    }, expectedStart);
    if (after.length !== text.length + keys) throw new Error(`${path}: the field holds ${after.length} characters`);
    return { paste, pasteHandler, ...after };
  } finally {
    await context.close();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const figure = (values) => (values.length === 0 ? '- (the text was held out of the field)' : `${median(values).toFixed(0)} ms (${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)})`);

const browser = await chromium.launch({
  executablePath: chromiumPath,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
});
try {
  const results = pages.map(() => []);
  for (let round = 0; round < rounds; ++round) {
    const order = pages.map((_, index) => index);
    if (round % 2) order.reverse();
    for (const index of order) {
      results[index].push(await measure(browser, pages[index]));
      process.stderr.write(`round ${round + 1}: ${pages[index]}: ${JSON.stringify(results[index].at(-1), (key, value) => (typeof value === 'number' ? Math.round(value) : value))}\n`);
    }
  }
  console.log(`Chromium ${browser.version()}, a text of ${(Buffer.byteLength(text) / 1e6).toFixed(1)} MB `
    + `(${text.length} UTF-16 units), ${rounds} rounds interleaved, ${keys} keys a round; median (min-max)`);
  pages.forEach((path, index) => {
    const runs = results[index];
    console.log(path === bare ? `${pages[0]} without its script` : path);
    console.log(`  paste until the result shows      ${figure(runs.map((run) => run.paste))}`);
    console.log(`  paste handlers                    ${figure(runs.map((run) => run.pasteHandler))}`);
    const typed = runs.filter((run) => !run.held);
    console.log(`  input handlers, each key          ${figure(typed.flatMap((run) => run.handler))}`);
    console.log(`  longest task while typing         ${figure(typed.map((run) => run.longest))}`);
    console.log(`  last key until the result shows   ${figure(typed.map((run) => run.settle))}`);
  });
} finally {
  await browser.close();
  rmSync(scratch, { recursive: true, force: true });
}
