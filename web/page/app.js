// The page: one field; one id or link shows both forms and the video's link,
// a text shows its rewriting, anything else the reason in words. A short
// text is converted here as it is typed; a long one in a worker once typing
// pauses, and its result is put on screen a piece at a time as it is
// scrolled to, while copying and saving take all of it.
const pageTexts = {
  zh: {
    pageTitle: 'AV 号 / BV 号转换',
    title: 'AV 号 / BV 号转换',
    intro: '在这台设备上转换，不发送任何内容。',
    inputLabel: '粘贴 AV 号、BV 号、视频链接或一段文字',
    hint: '例如 av170001、BV17x411w7KC，或含有它们的文字。结果随输入显示。也可以打开或拖入一个 UTF-8 文本文件。',
    open: '打开文件…',
    singleHeading: '结果',
    avLabel: 'AV 号',
    bvLabel: 'BV 号',
    linkLabel: '视频链接',
    copy: '复制',
    copyText: '复制文字',
    save: '保存为文件',
    copied: '已复制',
    copyFailed: '无法复制，请手动选择后复制。',
    textHeading: '转换后的文字',
    direction: '方向',
    swap: '互换',
    toBv: '全部转为 BV 号',
    toAv: '全部转为 av 号',
    converting: '正在转换…',
    held: (all, shown) => `文字有 ${all} 个字符，太长，不在这里编辑：输入框只显示前 ${shown} 个字符，结果是全部文字的。`,
    clear: '清空',
    part: (shown, all) => `显示了前 ${shown} 个字符，共 ${all} 个；向下滚动显示更多。复制和保存的是全部文字。`,
    opened: (name, length) => `已打开“${name}”（${length} 个字符）。`,
    notUtf8: (name) => `“${name}”不是 UTF-8 文本，没有打开：请先把它另存为 UTF-8 再打开。`,
    unreadable: (name) => `无法读取“${name}”。`,
    not_an_identifier: '没有找到 AV 号、BV 号或 bilibili 视频链接。',
    not_a_symbol: (character, position) => `第 ${position} 个字符“${character}”不是 BV 号里会有的字符。`,
    number_too_large: 'AV 号太大了：最大是 2251799813685247。',
    not_a_real_id: '这个 BV 号不存在：没有哪个 AV 号对应它。',
  },
  en: {
    pageTitle: 'AV number / BV id converter',
    title: 'AV number / BV id converter',
    intro: 'Converted on this device; nothing is sent anywhere.',
    inputLabel: 'Paste an AV number, a BV id, a video link or any text',
    hint: 'For example av170001, BV17x411w7KC, or text that holds them. The result shows as you type. You can also open or drop a UTF-8 text file.',
    open: 'Open file…',
    singleHeading: 'Result',
    avLabel: 'AV number',
    bvLabel: 'BV id',
    linkLabel: 'Video link',
    copy: 'Copy',
    copyText: 'Copy text',
    save: 'Save as file',
    copied: 'Copied',
    copyFailed: 'Could not copy; select the text and copy it by hand.',
    textHeading: 'Converted text',
    direction: 'Direction',
    swap: 'Swap',
    toBv: 'All to BV ids',
    toAv: 'All to av numbers',
    converting: 'Converting…',
    held: (all, shown) => `The text is too long to edit here (${all} characters): the field shows its first ${shown}; the result is of the whole text.`,
    clear: 'Clear',
    part: (shown, all) => `Showing the first ${shown} of ${all} characters; scroll down for more. Copying and saving take the whole text.`,
    opened: (name, length) => `Opened “${name}” (${length} characters).`,
    notUtf8: (name) => `“${name}” is not UTF-8 text and was not opened: save it as UTF-8 first.`,
    unreadable: (name) => `Could not read “${name}”.`,
    not_an_identifier: 'No AV number, BV id or bilibili video link found.',
    not_a_symbol: (character, position) => `Character ${position}, “${character}”, never appears in a BV id.`,
    number_too_large: 'That AV number is too large: the largest is 2251799813685247.',
    not_a_real_id: 'No such BV id: no AV number gives it.',
  },
};

// Chinese unless the browser puts English before Chinese.
const asked = (navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ''])
  .map((tag) => tag.toLowerCase()).find((tag) => tag.startsWith('zh') || tag.startsWith('en'));
const language = asked && asked.startsWith('en') ? 'en' : 'zh';
const say = pageTexts[language];
document.documentElement.lang = language === 'en' ? 'en' : 'zh-CN';
document.title = say.pageTitle;
for (const element of document.querySelectorAll('[data-text]')) element.textContent = say[element.dataset.text];

const byId = (id) => document.getElementById(id);
const field = byId('input');
const single = byId('single');
const textSection = byId('text');
const textResult = byId('text-result');
const partNote = byId('part');
const problemLine = byId('problem');
const status = byId('status');
const fileInput = byId('file');
const heldLine = byId('held');
const heldNote = byId('held-note');

// What the page shows for a text, as plain data: it is worked out here for
// a short text and in the worker (which gets this function's source) for a
// long one. A text converts once; only a text that a one-way direction
// leaves as it is converts again the other way, to tell whether it holds
// identifiers at all.
function outcomeOf(text, to) {
  if (text.trim() === '') return { kind: 'empty' };
  let failure;
  try {
    const aid = parse(text);
    return { kind: 'single', aid, id: encode(aid) };
  } catch (error) {
    if (!(error instanceof InvalidIdError)) throw error;
    failure = error;
  }
  const converted = convertText(text, { to });
  if (converted !== text || (to && convertText(text, { to: to === 'bv' ? 'av' : 'bv' }) !== text)) {
    return { kind: 'text', converted };
  }
  const { problem, index } = failure;
  return index === undefined ? { kind: 'problem', problem }
    : { kind: 'problem', problem, character: String.fromCodePoint(text.codePointAt(index)), position: [...text.slice(0, index)].length + 1 };
}

// Texts up to this many UTF-16 units are converted here at each change (in
// a few milliseconds); longer ones in the worker, at most one at a time: a
// change while it works waits until the changes pause this long.
const quickLength = 100000;
const pause = 250;

// The worker: the package's code (the start of this module script, which
// build.mjs ends with a mark) and outcomeOf, in a function of a classic
// script (a page from file:// can start no module worker). null where it
// cannot run.
let workerUrl = null;
try {
  const script = document.querySelector('script[type="module"]').text;
  const packageEnd = script.indexOf('/* end of the package */');
  const packageCode = script.slice(0, packageEnd);
  if (packageEnd > 0) workerUrl = URL.createObjectURL(new Blob([`'use strict';\nconst ready = (async () => {\n${packageCode}\n${outcomeOf}\nreturn outcomeOf;\n})();\n`
    + 'onmessage = async ({ data }) => postMessage({ serial: data.serial, outcome: (await ready)(data.text, data.to) });\n'],
  { type: 'text/javascript' }));
} catch {
  // No such script, or no Blob URLs: the page converts on its own thread.
}
let worker = null;
let workerBusy = false;

let serial = 0;          // the latest change; an outcome of an earlier one is dropped
let waiting = 0;         // the timer of a long text's conversion
let openedFile = null;   // { name, text } of the file or long paste in the field while it is not edited
let openedNote = '';     // the status line's word on it
let converted = '';      // the whole converted text
let shownLength = 0;     // how much of it is on screen

function chosenTarget() {
  return document.querySelector('input[name="to"]:checked').value || undefined;
}

// Shows one of the two result sections, or neither, and the reason when
// there is one (its line stays in the page, so screen readers hear it change).
function show(section, reason = '') {
  for (const part of [single, textSection]) part.hidden = part !== section;
  problemLine.textContent = reason;
}

function present(outcome) {
  status.textContent = openedNote;
  if (outcome.kind === 'single') {
    byId('av').textContent = `av${outcome.aid}`;
    byId('bv').textContent = outcome.id;
    const link = byId('link');
    link.href = link.textContent = `https://www.bilibili.com/video/${outcome.id}/`;
    show(single);
  } else if (outcome.kind === 'text') {
    converted = outcome.converted;
    shownLength = 0;
    textResult.replaceChildren();
    showMore();
    show(textSection);
  } else if (outcome.kind === 'problem') {
    show(null, outcome.problem === 'not_a_symbol' ? say.not_a_symbol(outcome.character, outcome.position)
      : say[outcome.problem] || say.not_an_identifier);
  } else {
    show(null);
  }
}

// Puts the next piece of the converted text on screen, as a block of its
// own (so the ones before need no new layout), ending at a line end where
// one is near.
const pieceLength = 20000;
function showMore() {
  let end = Math.min(converted.length, shownLength + pieceLength);
  if (end < converted.length) {
    const lineEnd = converted.lastIndexOf('\n', end - 1);
    if (lineEnd >= shownLength + pieceLength / 2) end = lineEnd + 1;
    else if (/[\uD800-\uDBFF]/.test(converted[end - 1])) --end;
  }
  const block = document.createElement('span');
  block.textContent = converted.slice(shownLength, end);
  textResult.append(block);
  shownLength = end;
  partNote.textContent = end < converted.length ? say.part(end, converted.length) : '';
}

textResult.addEventListener('scroll', () => {
  while (shownLength < converted.length && textResult.scrollTop + 2 * textResult.clientHeight >= textResult.scrollHeight) showMore();
});

function stopWorker() {
  worker?.terminate();
  worker = null;
  workerBusy = false;
}

function convertElsewhere(text, to) {
  waiting = 0;
  if (workerUrl === null) {
    present(outcomeOf(text, to));
    return;
  }
  if (workerBusy) stopWorker();  // it works on an earlier text, whose outcome would be dropped
  if (worker === null) {
    let started;
    try {
      started = new Worker(workerUrl);
    } catch {  // no workers here: this text and every later one on this thread
      workerUrl = null;
      present(outcomeOf(text, to));
      return;
    }
    // What a stopped worker still sends is dropped, as is an outcome of an
    // earlier change.
    started.onmessage = ({ data }) => {
      if (worker !== started) return;
      workerBusy = false;
      if (data.serial === serial) present(data.outcome);
    };
    // A worker that cannot run: likewise.
    started.onerror = (event) => {
      event.preventDefault();
      if (worker !== started) return;
      stopWorker();
      workerUrl = null;
      changed();
    };
    worker = started;
  }
  workerBusy = true;
  worker.postMessage({ serial, text, to });
}

// The field or the direction changed. A long text goes to the worker in a
// task of its own (handing it over copies it), right after this one when
// the worker is idle, else when the changes pause.
function changed() {
  const text = openedFile?.text ?? field.value;
  const to = chosenTarget();
  ++serial;
  clearTimeout(waiting);
  if (text.length <= quickLength) {
    waiting = 0;
    if (workerBusy) stopWorker();
    present(outcomeOf(text, to));
    return;
  }
  show(null);
  status.textContent = `${openedNote} ${say.converting}`.trim();
  waiting = setTimeout(convertElsewhere, workerBusy || waiting ? pause : 0, text, to);
}

// A browser lays out all the text of a field, for seconds a megabyte (a
// 10 MB paste took some 50 s in Chromium before the page did anything). A
// text longer than the page converts as it is typed, pasted or opened, is
// held by the page instead: the field shows its start, read-only, and a
// line says so, until the field is cleared; the whole text is converted,
// copied and saved. A file's name is kept for saving ('' for a paste).
const heldStart = 10000;
function hold(name, text) {
  let end = Math.min(text.length, heldStart);
  if (end < text.length && /[\uD800-\uDBFF]/.test(text[end - 1])) --end;
  openedFile = { name, text };
  field.value = text.slice(0, end);
  field.readOnly = true;
  heldNote.textContent = say.held(text.length, end);
  heldLine.hidden = false;
}
function letGo() {
  field.readOnly = false;
  heldLine.hidden = true;
  heldNote.textContent = '';
}

// A file opened or dropped: UTF-8 only (a byte-order mark is kept); any other
// file is refused, the field left as it is. While the field holds the file
// unchanged, the file's own text is converted, its line ends (CR LF) too.
async function open(file) {
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(await file.arrayBuffer());
  } catch (error) {
    problemLine.textContent = error instanceof TypeError ? say.notUtf8(file.name) : say.unreadable(file.name);
    return;
  }
  if (text.length > quickLength) {
    hold(file.name, text);
  } else {
    letGo();
    field.value = text;
    openedFile = { name: file.name, text };
  }
  openedNote = say.opened(file.name, text.length);
  changed();
}

// The converted text as a UTF-8 file, named after the file it came from.
let savedUrl = null;
function save() {
  const name = openedFile?.name ?? '';
  const dot = name.lastIndexOf('.');
  const link = document.createElement('a');
  link.download = name === '' ? 'converted.txt' : dot > 0 ? `${name.slice(0, dot)}-converted${name.slice(dot)}` : `${name}-converted`;
  if (savedUrl !== null) URL.revokeObjectURL(savedUrl);
  link.href = savedUrl = URL.createObjectURL(new Blob([converted], { type: 'text/plain;charset=utf-8' }));
  document.body.append(link);
  link.click();
  link.remove();
}

async function copy(button) {
  const text = button.dataset.copy === 'text-result' ? converted : byId(button.dataset.copy).textContent;
  let done = false;
  try {
    await navigator.clipboard.writeText(text);
    done = true;
  } catch {
    const holder = document.createElement('textarea');
    holder.value = text;
    document.body.append(holder);
    holder.select();
    done = document.execCommand('copy');
    holder.remove();
    button.focus();
  }
  status.textContent = done ? `${say.copied}: ${text.length > 40 ? `${text.slice(0, 40)}…` : text}` : say.copyFailed;
  if (done) {
    button.textContent = say.copied;
    setTimeout(() => { button.textContent = say[button.dataset.text]; }, 1500);
  }
}

field.addEventListener('input', () => {
  openedFile = null;
  openedNote = '';
  changed();
});
// A paste that would make the field's text long is held; the field's line
// ends are LF, as they would be after the paste.
field.addEventListener('paste', (event) => {
  if (field.readOnly) return;
  const pasted = event.clipboardData?.getData('text/plain') ?? '';
  const { value, selectionStart, selectionEnd } = field;
  if (value.length - (selectionEnd - selectionStart) + pasted.length <= quickLength) return;
  event.preventDefault();
  hold('', value.slice(0, selectionStart) + pasted.replace(/\r\n?/g, '\n') + value.slice(selectionEnd));
  openedNote = '';
  changed();
});
byId('clear').addEventListener('click', () => {
  openedFile = null;
  openedNote = '';
  letGo();
  field.value = '';
  field.focus();
  changed();
});
for (const radio of document.querySelectorAll('input[name="to"]')) radio.addEventListener('change', changed);
for (const button of document.querySelectorAll('button.copy')) button.addEventListener('click', () => copy(button));
byId('save').addEventListener('click', save);
byId('open').addEventListener('click', () => fileInput.click());
fileInput.addEventListener('change', () => {
  if (fileInput.files.length > 0) open(fileInput.files[0]);
  fileInput.value = '';
});
const carriesFiles = (event) => event.dataTransfer && [...event.dataTransfer.types].includes('Files');
document.addEventListener('dragover', (event) => {
  if (carriesFiles(event)) event.preventDefault();
});
document.addEventListener('drop', (event) => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  if (event.dataTransfer.files.length > 0) open(event.dataTransfer.files[0]);
});
changed();
