// The options page: one checkbox, saved as soon as it changes.
const extensionApi = globalThis.browser ?? globalThis.chrome;
const say = (name, ...substitutions) => extensionApi.i18n.getMessage(name, substitutions);
document.documentElement.lang = extensionApi.i18n.getUILanguage();
for (const element of document.querySelectorAll('[data-message]')) element.textContent = say(element.dataset.message);

const linkForms = document.getElementById('link-forms');
const statusLine = document.getElementById('status');
linkForms.disabled = true;
readOptions().then((options) => {
  linkForms.checked = options.linkForms;
  linkForms.disabled = false;
});
linkForms.addEventListener('change', async () => {
  try {
    await saveOption('linkForms', linkForms.checked);
    statusLine.textContent = say('optionSaved');
  } catch (error) {
    statusLine.textContent = say('optionNotSaved', error?.message || String(error));
  }
});
