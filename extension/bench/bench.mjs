// npm run bench: what the content script adds to the load of a video page
// with 1,000 links, in Debian's Chromium with the built extension
// (build/chromium). The same page is loaded from the site's address, where
// the content script runs, and from another host name, where it does not;
// in pairs, the order alternating, each load in a new tab. Per load:
//   load    navigation start to the end of the load event (ms);
//   main    the page's main-thread task time (CDP Performance.getMetrics
//           TaskDuration) from before the navigation until a second after
//           the load event: the content script's work and what it makes the
//           page do, such as layout (ms);
//   script  the JavaScript part of it (ScriptDuration; the page itself runs
//           none: its policy allows no script).
// Nothing looks into the page until the second is over, so the benchmark's
// own calls weigh the same on both sides; a load with the content script
// counts only if the box (and with the option on, the notes) showed.
// Printed: medians with min-max of each and of the paired differences, with
// the option for links off (as installed) and on.
// Usage: npm run bench [-- ROUNDS]   (default 21)
import { launch } from '../test/support/browser.mjs';
import { bvid } from '../test/support/module.mjs';
import { startServer } from '../test/support/server.mjs';

const rounds = Number(process.argv[2] ?? 21);
const links = 1000;
const listIds = (count) => Array.from({ length: count }, (_, index) => (index % 2 ? `av${1000 + index}` : bvid.encode(5000 + index)));
const path = `/video/BV17x411w7KC/?links=${links}`;
const withScript = `https://www.bilibili.com${path}`;
const withoutScript = `https://plain.example.test${path}`;

const server = await startServer({ listIds });
const browser = await launch(server);

async function load(url, linkForms) {
  const page = await browser.context.newPage();
  const session = await browser.context.newCDPSession(page);
  await session.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await session.send('Performance.getMetrics')).metrics
    .map((metric) => [metric.name, metric.value]));
  const before = await metrics();
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForTimeout(1000);
  const after = await metrics();
  const { load: loadTime, shown } = await page.evaluate(() => ({
    load: performance.getEntriesByType('navigation')[0].loadEventEnd,
    shown: [document.querySelectorAll('[data-bvid-extension="video-id"]').length,
      document.querySelectorAll('[data-bvid-extension="link-form"]').length],
  }));
  await session.detach();
  await page.close();
  const expected = url === withScript ? [1, linkForms ? links + 3 : 0] : [0, 0];
  if (shown.join() !== expected.join()) throw new Error(`${url}: the page shows ${shown}, not ${expected}: a second was not enough`);
  return {
    load: loadTime,
    main: (after.TaskDuration - before.TaskDuration) * 1000,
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
  // One load of each first, not counted: the first tabs pay for starting up.
  await load(withScript, linkForms);
  await load(withoutScript, linkForms);
  const results = { with: [], without: [] };
  for (let round = 0; round < rounds; ++round) {
    const order = round % 2 ? ['without', 'with'] : ['with', 'without'];
    for (const which of order) results[which].push(await load(which === 'with' ? withScript : withoutScript, linkForms));
  }
  console.log(`\nThe option for links ${linkForms ? 'on' : 'off'}: ${rounds} pairs, medians (min to max), ms`);
  console.log('| | with the content script | without | paired difference |');
  console.log('|---|---|---|---|');
  for (const metric of ['load', 'main', 'script']) {
    const withValues = results.with.map((result) => result[metric]);
    const withoutValues = results.without.map((result) => result[metric]);
    const differences = withValues.map((value, index) => value - withoutValues[index]);
    console.log(`| ${metric} | ${figure(withValues)} | ${figure(withoutValues)} | ${figure(differences)} |`);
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
}
