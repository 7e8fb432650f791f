// The background: the context-menu item that converts selected text, and
// the conversions the content script asks for (the library runs here, in
// the extension's own context, never in the site's pages). Chromium runs it
// as a service worker, Firefox as an event page; bvid.js, options-store.js
// and conversions.js are loaded before it.
const extensionApi = globalThis.browser ?? globalThis.chrome;
const convertMenuItem = 'convert-selection';
// A lookup's ids: as many as a page of links holds, each no longer than a
// BV id or the longest AV number with its "av".
const lookupLimit = 10000;
const idLength = 20;
// Pairs named in the notice (more are counted), and the characters of the
// converted text shown when it could not be copied.
const noticePairs = 3;
const noticeTextLength = 300;

extensionApi.runtime.onInstalled.addListener(async () => {
  await extensionApi.contextMenus.removeAll();
  extensionApi.contextMenus.create({
    id: convertMenuItem,
    title: extensionApi.i18n.getMessage('menuConvert'),
    contexts: ['selection'],
  });
});

extensionApi.contextMenus.onClicked.addListener(convertSelection);

extensionApi.runtime.onMessage.addListener((message, sender, sendResponse) => {
  if (sender.id !== extensionApi.runtime.id || message?.type !== 'lookup') return false;
  lookUp(message.ids, message.texts === true).then(sendResponse, (error) => sendResponse({ error: String(error) }));
  return true;  // the answer comes later
});

// Both forms of each id the content script found in an address (null for
// one that is no id), the options it follows, and when asked the words of
// its box.
async function lookUp(ids, withTexts) {
  if (!Array.isArray(ids) || ids.length > lookupLimit) throw new TypeError(`a lookup is a list of at most ${lookupLimit} ids`);
  const { parse, encode, InvalidIdError } = await bvidReady;
  const forms = ids.map((id) => {
    if (typeof id !== 'string' || id.length > idLength) return null;
    try {
      const aid = parse(id);
      return { av: `av${aid}`, bv: encode(aid) };
    } catch (error) {
      if (error instanceof InvalidIdError) return null;
      throw error;
    }
  });
  return { forms, options: await readOptions(), texts: withTexts ? boxTexts() : undefined };
}

function boxTexts() {
  const say = (name, ...substitutions) => extensionApi.i18n.getMessage(name, substitutions);
  const texts = Object.fromEntries(['avNumber', 'bvId', 'copy', 'copied', 'copyFailed'].map((name) => [name, say(name)]));
  texts.copyForm = { avNumber: say('copyWhat', texts.avNumber), bvId: say('copyWhat', texts.bvId) };
  return texts;
}

// The menu item: converts every AV number and BV id in the selection,
// copies the result and says in the page what was converted.
async function convertSelection(info, tab) {
  if (info.menuItemId !== convertMenuItem || tab?.id === undefined) return;
  const { convertText } = await bvidReady;
  const text = info.selectionText ?? '';
  const converted = convertText(text);
  const say = (name, ...substitutions) => extensionApi.i18n.getMessage(name, substitutions);
  let notice;
  if (converted === text) {
    notice = say('noticeNothing');
  } else {
    const pairs = conversionsIn(text, converted, convertText);
    const named = pairs?.slice(0, noticePairs).map(({ original, replacement }) => `${original} → ${replacement}`);
    notice = pairs ? say('noticeConverted', String(pairs.length),
      named.join(say('listSeparator')) + (pairs.length > noticePairs ? '…' : '')) : say('noticeCopied');
  }
  const copied = converted === text ? null : converted;
  try {
    await extensionApi.scripting.executeScript({
      target: { tabId: tab.id },
      func: showConversion,
      args: [copied, notice, say('noticeNotCopied', converted.length > noticeTextLength
        ? `${converted.slice(0, noticeTextLength)}…` : converted)],
    });
  } catch {
    // A page the browser lets no extension into (its own pages, the
    // extension stores): the badge says so for a few seconds.
    await extensionApi.action.setBadgeText({ tabId: tab.id, text: '!' });
    await extensionApi.action.setTitle({ tabId: tab.id, title: say('cannotShowHere') });
    setTimeout(() => {
      extensionApi.action.setBadgeText({ tabId: tab.id, text: '' }).catch(() => {});
      extensionApi.action.setTitle({ tabId: tab.id, title: say('actionTitle') }).catch(() => {});
    }, 5000);
  }
}

// Runs in the page (the browser copies this function there, so it uses
// nothing from outside): copies the text unless it is null, and shows the
// notice, or failing the copy the other notice, for a few seconds.
async function showConversion(text, notice, noticeIfNotCopied) {
  let copied = text === null;
  if (!copied) {
    try {
      await navigator.clipboard.writeText(text);
      copied = true;
    } catch {
      // No clipboard API (an http: page) or the page has not the focus (the
      // selection is in a frame): the older way, keeping the selection.
      const selection = getSelection();
      const ranges = Array.from({ length: selection.rangeCount }, (_, index) => selection.getRangeAt(index));
      const focused = document.activeElement;
      const area = document.createElement('textarea');
      area.value = text;
      area.style.cssText = 'position:fixed;top:0;left:0;opacity:0;';
      document.documentElement.append(area);
      area.select();
      try {
        copied = document.execCommand('copy');
      } catch {
        copied = false;
      }
      area.remove();
      if (focused instanceof HTMLElement) focused.focus();
      selection.removeAllRanges();
      for (const range of ranges) selection.addRange(range);
    }
  }
  const id = 'bvid-extension-notice';
  document.getElementById(id)?.remove();
  const host = document.createElement('div');
  host.id = id;
  const shadow = host.attachShadow({ mode: 'open' });
  const style = document.createElement('style');
  style.textContent = `
    :host { all: initial; position: fixed; z-index: 2147483647; right: 16px; bottom: 16px; max-width: min(32rem, calc(100vw - 32px)); }
    p { margin: 0; padding: 10px 14px; border-radius: 8px; font: 14px/1.5 system-ui, sans-serif; overflow-wrap: anywhere;
        color: #fff; background: #1b1b1f; box-shadow: 0 2px 10px rgb(0 0 0 / 30%); }`;
  const line = document.createElement('p');
  line.setAttribute('role', 'status');
  line.textContent = copied ? notice : noticeIfNotCopied;
  shadow.append(style, line);
  document.documentElement.append(host);
  setTimeout(() => host.remove(), copied ? 5000 : 15000);
  return copied;
}
