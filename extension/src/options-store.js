// The extension's options, kept in its own IndexedDB database, which every
// extension page and the background share, so the extension needs no
// "storage" permission. The content script asks the background for them.
// Reading gives the defaults when the database cannot be opened; saving
// reports why it failed.
const optionDefaults = Object.freeze({ linkForms: false });

function openOptionDatabase() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('bvid-options', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('options');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

// One request on the options store; resolves to its result.
async function onOptionStore(mode, makeRequest) {
  const database = await openOptionDatabase();
  try {
    return await new Promise((resolve, reject) => {
      const transaction = database.transaction('options', mode);
      const request = makeRequest(transaction.objectStore('options'));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error ?? new Error('the change was not saved'));
    });
  } finally {
    database.close();
  }
}

async function readOptions() {
  try {
    const saved = await onOptionStore('readonly', (store) => store.get('options'));
    return { ...optionDefaults, ...saved };
  } catch {
    return { ...optionDefaults };
  }
}

async function saveOption(name, value) {
  if (!(name in optionDefaults) || typeof value !== typeof optionDefaults[name]) throw new TypeError(`no option ${name} of that type`);
  const options = await readOptions();
  await onOptionStore('readwrite', (store) => store.put({ ...options, [name]: value }, 'options'));
}
