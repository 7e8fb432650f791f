// On the site's pages: the other form of the video's id beside its title,
// with a button that copies it, following the page when it changes video
// without a reload; and, when the option is on, the other form beside each
// link to a video. The conversions come from the background, where the
// library runs: nothing here compiles WebAssembly, so the page's
// Content-Security-Policy does not matter.
(() => {
  const extensionApi = globalThis.browser ?? globalThis.chrome;
  // The id in the address of a video page: /video/BV17x411w7KC or /video/av170001.
  const videoPath = /^\/video\/(av[0-9]+|bv[0-9a-z]{10})(?:\/|$)/i;
  const siteHost = /(?:^|\.)bilibili\.com$/;
  // Where a video page shows its title, the most particular first; with none
  // of them the box stands in a corner of the window.
  const titleSelectors = ['h1.video-title', '.video-info-title h1', '.video-info h1', '.video-info .title', 'h1.title', 'main h1', 'h1'];
  // The site may draw the title again after it changed the address: the box
  // is put back beside it after these delays (ms).
  const placeAgainAfter = [300, 1000, 3000];
  // Ids in one lookup of links.
  const lookupSize = 1000;

  let box = null;           // made when first shown
  let addressSeen = null;   // location.href when last looked at
  let idShown;              // the id the box is for (null: no video page)
  let latestLookup = 0;     // answers to older lookups are dropped
  let linkFormsOn = false;

  // The background's answer: each id's two forms, the options, and with
  // `texts` the box's words in the browser's language (asked of the
  // background, so that a page without a video pays nothing for them).
  function lookUp(ids, texts = false) {
    return extensionApi.runtime.sendMessage({ type: 'lookup', ids, texts })
      .then((answer) => (answer && !answer.error ? answer : null), () => null);
  }

  function followAddress() {
    if (location.href === addressSeen) return;
    addressSeen = location.href;
    const id = videoPath.exec(location.pathname)?.[1] ?? null;
    if (id === idShown) {
      placeSoon();
    } else {
      idShown = id;
      showFormOf(id);
    }
  }

  async function showFormOf(id) {
    const lookup = ++latestLookup;
    if (box) {
      box.wanted = false;
      box.host.remove();
    }
    const answer = await lookUp(id === null ? [] : [id], id !== null && box === null);
    if (lookup !== latestLookup || answer === null) return;
    if (answer.options.linkForms && !linkFormsOn) {
      linkFormsOn = true;
      showLinkForms();
    }
    const forms = id === null ? null : answer.forms[0];
    if (!forms) return;
    box ??= makeBox(answer.texts);
    const addressHasAv = /^av/i.test(id);
    box.show(addressHasAv ? 'bvId' : 'avNumber', addressHasAv ? forms.bv : forms.av);
    box.wanted = true;
    placeSoon();
  }

  function placeSoon() {
    placeBox();
    for (const delay of placeAgainAfter) setTimeout(placeBox, delay);
  }

  function placeBox() {
    if (!box?.wanted) return;
    const title = findTitle();
    if (title) {
      box.host.classList.remove('floating');
      if (box.host.previousElementSibling !== title || !box.host.isConnected) title.after(box.host);
    } else if (!box.host.isConnected || !box.host.classList.contains('floating')) {
      box.host.classList.add('floating');
      document.body.append(box.host);
    }
  }

  function findTitle() {
    for (const selector of titleSelectors) {
      const title = document.querySelector(selector);
      if (title) return title;
    }
    return null;
  }

  function makeBox(texts) {
    const host = document.createElement('span');
    host.dataset.bvidExtension = 'video-id';
    const shadow = host.attachShadow({ mode: 'open' });
    const style = document.createElement('style');
    style.textContent = `
      :host { all: initial; display: flex; flex-wrap: wrap; align-items: baseline; gap: 6px; width: fit-content;
              margin: 4px 0; font: 14px/1.5 system-ui, -apple-system, "PingFang SC", "Microsoft YaHei", sans-serif; color: inherit; }
      :host(.floating) { position: fixed; z-index: 2147483647; right: 16px; bottom: 16px; margin: 0; padding: 6px 10px;
              color-scheme: light dark; color: CanvasText; background: Canvas; border: 1px solid GrayText; border-radius: 6px;
              box-shadow: 0 2px 8px rgb(0 0 0 / 20%); }
      .label { opacity: 0.75; }
      code { font: 15px ui-monospace, Menlo, Consolas, monospace; user-select: all; }
      button { font: inherit; font-size: 13px; padding: 0 8px; color: inherit; background: transparent; cursor: pointer;
               border: 1px solid currentColor; border-radius: 4px; opacity: 0.85; }
      button:hover { opacity: 1; }
      button:focus-visible { outline: 2px solid #00aeec; outline-offset: 1px; }`;
    const label = document.createElement('span');
    label.className = 'label';
    const value = document.createElement('code');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = texts.copy;
    button.addEventListener('click', async () => {
      const copied = await navigator.clipboard.writeText(value.textContent).then(() => true, () => false);
      button.textContent = copied ? texts.copied : texts.copyFailed;
      setTimeout(() => { button.textContent = texts.copy; }, 1500);
    });
    shadow.append(style, label, value, button);
    return {
      host,
      wanted: false,
      // form: 'avNumber' or 'bvId'
      show(form, text) {
        label.textContent = texts[form];
        value.textContent = text;
        button.setAttribute('aria-label', texts.copyForm[form]);
      },
    };
  }

  // The option: a note with the other form after every link to a video
  // (links with text only: a card's picture and its title both link to the
  // video), now and whenever the page adds links.
  function showLinkForms() {
    const seen = new WeakSet();
    let scanning = 0;
    const scan = async () => {
      scanning = 0;
      const linksById = new Map();
      for (const link of document.querySelectorAll('a[href*="/video/"]')) {
        if (seen.has(link)) continue;
        seen.add(link);
        const id = link instanceof HTMLAnchorElement && siteHost.test(link.hostname)
          && link.textContent.trim() !== '' ? videoPath.exec(link.pathname)?.[1] : undefined;
        if (id === undefined) continue;
        if (!linksById.has(id)) linksById.set(id, []);
        linksById.get(id).push(link);
      }
      const entries = [...linksById];
      for (let start = 0; start < entries.length; start += lookupSize) {
        const part = entries.slice(start, start + lookupSize);
        const answer = await lookUp(part.map(([id]) => id));
        if (answer === null) return;
        part.forEach(([id, links], index) => {
          const forms = answer.forms[index];
          if (forms) for (const link of links) link.after(linkNote(/^av/i.test(id) ? forms.bv : forms.av));
        });
      }
    };
    new MutationObserver(() => { scanning ||= setTimeout(scan, 250); })
      .observe(document.documentElement, { childList: true, subtree: true });
    scan();
  }

  function linkNote(text) {
    const note = document.createElement('span');
    note.dataset.bvidExtension = 'link-form';
    note.textContent = text;
    note.style.cssText = 'margin-inline-start: 0.35em; font: 0.85em ui-monospace, Menlo, Consolas, monospace; opacity: 0.75;';
    return note;
  }

  // A change of video without a reload: the site calls history.pushState,
  // which a content script cannot hook (it runs beside the page's scripts,
  // not among them). The Navigation API reports every change of the
  // current entry; without it, the address is looked at every second.
  if (globalThis.navigation?.addEventListener) {
    globalThis.navigation.addEventListener('currententrychange', followAddress);
  } else {
    addEventListener('popstate', followAddress);
    setInterval(followAddress, 1000);
  }
  followAddress();
})();
