// npm run bench: what the content script adds to the load of a video page
// with 1,000 links, in Debian's Chromium with the built extension
// (build/chromium). The same page is loaded under three host names, in
// turns whose order rotates, each load in a new tab:
//   ours   the site's (www.bilibili.com): the extension's content script runs;
//   empty  another, where a second extension runs an empty content script:
//          what the browser spends on any content script (its world, its
//          extension API);
//   none   another, where no content script runs.
// Per load, from before the navigation until a second after the load event:
//   load    navigation start to the end of the load event (ms, wall time);
//   cpu     the CPU time of the page's main thread (CDP Performance.getMetrics
//           ThreadTime): the content script's work and what it makes the
//           page do, such as style and layout (ms); CPU time, so that other
//           work on the machine weighs less than in wall times;
//   script  the time in JavaScript (ScriptDuration, wall time; the page
//           itself runs none: its policy allows no script).
// Nothing looks into the page until the second is over, so the benchmark's
// own calls weigh the same everywhere; a load counts only if the box (and
// with the option on, the notes) showed by then, and the loads that did not
// are counted and left out.
// Printed: medians with min-max, and of the paired differences, with the
// option for links off (as installed) and on.
// Usage: npm run bench [-- ROUNDS]   (default 21)
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch } from '../test/support/browser.mjs';
import { bvid } from '../test/support/module.mjs';
import { startServer } from '../test/support/server.mjs';

const rounds = Number(process.argv[2] ?? 21);
const links = 1000;
const listIds = (count) => Array.from({ length: count }, (_, index) => (index % 2 ? `av${1000 + index}` : bvid.encode(5000 + index)));
const path = `/video/BV17x411w7KC/?links=${links}`;
const urls = {
  ours: `https://www.bilibili.com${path}`,
  empty: `https://plain.example.test${path}`,
  none: `https://news.example.test${path}`,
};

const emptyExtension = mkdtempSync(join(tmpdir(), 'bvid-bench-empty-'));
writeFileSync(join(emptyExtension, 'manifest.json'), JSON.stringify({
  manifest_version: 3, name: 'empty content script', version: '1',
  content_scripts: [{ matches: ['https://plain.example.test/*'], js: ['empty.js'] }],
}));
writeFileSync(join(emptyExtension, 'empty.js'), '\n');
const server = await startServer({ listIds });
const browser = await launch(server, { otherExtensions: [emptyExtension] });

async function load(which, linkForms) {
  const page = await browser.context.newPage();
  const session = await browser.context.newCDPSession(page);
  await session.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await session.send('Performance.getMetrics')).metrics
    .map((metric) => [metric.name, metric.value]));
  const before = await metrics();
  await page.goto(urls[which], { waitUntil: 'load' });
  await page.waitForTimeout(1000);
  const after = await metrics();
  const { load: loadTime, shown } = await page.evaluate(() => ({
    load: performance.getEntriesByType('navigation')[0].loadEventEnd,
    shown: [document.querySelectorAll('[data-bvid-extension="video-id"]').length,
      document.querySelectorAll('[data-bvid-extension="link-form"]').length],
  }));
  await session.detach();
  await page.close();
  const expected = which === 'ours' ? [1, linkForms ? links + 3 : 0] : [0, 0];
  if (shown.join() !== expected.join()) return null;
  return {
    load: loadTime,
    cpu: (after.ThreadTime - before.ThreadTime) * 1000,
    script: (after.ScriptDuration - before.ScriptDuration) * 1000,
  };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const figure = (values) => `${median(values).toFixed(1)} (${Math.min(...values).toFixed(1)} to ${Math.max(...values).toFixed(1)})`;

async function measure(linkForms) {
  await browser.worker.evaluate((on) => saveOption('linkForms', on), linkForms);
  const kinds = Object.keys(urls);
  // One load of each first, not counted: the first tabs pay for starting up.
  for (const which of kinds) await load(which, linkForms);
  const results = Object.fromEntries(kinds.map((which) => [which, []]));
  let late = 0;
  for (let round = 0; round < rounds; ++round) {
    const loads = {};
    for (let turn = 0; turn < kinds.length; ++turn) {
      const which = kinds[(round + turn) % kinds.length];
      loads[which] = await load(which, linkForms);
    }
    if (Object.values(loads).includes(null)) {
      ++late;
      continue;
    }
    for (const which of kinds) results[which].push(loads[which]);
  }
  console.log(`\nThe option for links ${linkForms ? 'on' : 'off'}: ${rounds - late} rounds, medians (min to max), ms`
    + (late ? ` (${late} more left out: the page was not done a second after its load)` : ''));
  console.log('| | ours | empty | none | ours - none | empty - none | ours - empty |');
  console.log('|---|---|---|---|---|---|---|');
  for (const metric of ['load', 'cpu', 'script']) {
    const values = Object.fromEntries(kinds.map((which) => [which, results[which].map((result) => result[metric])]));
    const difference = (a, b) => values[a].map((value, index) => value - values[b][index]);
    console.log(`| ${metric} | ${kinds.map((which) => figure(values[which])).join(' | ')} | ${figure(difference('ours', 'none'))} | `
      + `${figure(difference('empty', 'none'))} | ${figure(difference('ours', 'empty'))} |`);
  }
}

try {
  console.log(`A video page with ${links} links (${links / 2} cards), Chromium ${browser.context.browser()?.version() ?? ''}`.trim());
  await measure(false);
  await measure(true);
} finally {
  await browser.worker.evaluate(() => saveOption('linkForms', false)).catch(() => {});
  await browser.close();
  await server.close();
  rmSync(emptyExtension, { recursive: true, force: true });
}
