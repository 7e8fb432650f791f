// The built page in Debian's Chromium, opened from file:// with every other
// request refused.
import { existsSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';
export const skip = existsSync(chromiumPath) ? false : `no Chromium at ${chromiumPath} (CHROMIUM= names another)`;
export const pagePath = new URL('../../dist/index.html', import.meta.url).pathname;
export const pageUrl = pathToFileURL(pagePath).href;

/** Starts Chromium (headless, in a profile of its own). */
export async function launch() {
  const { chromium } = await import('playwright-core');
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

/**
 * The page in a fresh context; every request but the page itself is refused
 * and recorded, and so is every error the page reports. `before` runs in the
 * page before its own script.
 */
export async function openPage(browser, { locale = 'zh-CN', width = 1280, height = 900, colorScheme = 'light', before } = {}) {
  const context = await browser.newContext({ locale, viewport: { width, height }, colorScheme });
  const requests = [];
  const errors = [];
  await context.route('**/*', (route) => {
    const url = route.request().url();
    requests.push(url);
    return url === pageUrl ? route.continue() : route.abort();
  });
  if (before) await context.addInitScript(before);
  const page = await context.newPage();
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('requestfailed', (request) => errors.push(`request failed: ${request.url()}`));
  await page.goto(pageUrl);
  await page.locator('html[lang]').waitFor();
  return { page, context, requests, errors };
}
