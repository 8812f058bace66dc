// The page around the program: it starts QMW260 on the desktop (again, once it has ended),
// keeps the program's working directory in the browser's local storage, and shows the settings
// file in a panel where the visitor can edit, save, download, upload or delete it.
'use strict';

(function() {
  const kSettingsFile = 'QMW260ini.txt';

  const bytesOfBinary = (binary) => Uint8Array.from(binary, (c) => c.charCodeAt(0));
  const binaryOfBytes = (bytes) => Array.from(bytes, (b) => String.fromCharCode(b)).join('');

  // The program's working directory, its files by name. Local storage keeps it at once and
  // synchronously, so that what the program writes while the page goes is kept; where the
  // browser keeps no local storage, the files last as long as the page.
  class SettingsStore {
    constructor(key) {
      this.key = key;
      this.listeners = new Map();
      this.memory = {};
      this.persistent = true;
      this.seen = null;  // the stored text as last loaded or saved here
      try {
        localStorage.getItem(key);
      } catch (e) {
        this.persistent = false;
      }
    }

    // Another tab of this page writes it. Listening makes the browser load this tab's session
    // storage too, so the page listens only once the program is up, and hears then of a write
    // that it missed before.
    watchOtherTabs() {
      if (!this.persistent) return;
      window.addEventListener('storage', (event) => {
        if (event.key === this.key) this.tell(null);
      });
      if (localStorage.getItem(this.key) !== this.seen) this.tell(null);
    }

    load() {
      if (!this.persistent) return Object.assign({}, this.memory);
      const files = {};
      this.seen = localStorage.getItem(this.key);
      const stored = JSON.parse(this.seen || '{}');
      for (const name of Object.keys(stored)) files[name] = bytesOfBinary(stored[name]);
      return files;
    }

    // Replaces every file; tells everyone listening but the writer. Throws when the browser
    // refuses (its storage full, say).
    save(files, writer) {
      if (this.persistent) {
        const stored = {};
        for (const name of Object.keys(files)) stored[name] = binaryOfBytes(files[name]);
        const text = JSON.stringify(stored);
        localStorage.setItem(this.key, text);
        this.seen = text;
      } else {
        this.memory = Object.assign({}, files);
      }
      this.tell(writer);
    }

    subscribe(listener, who) {
      this.listeners.set(who, listener);
      return () => this.listeners.delete(who);
    }

    tell(writer) {
      const files = this.load();
      for (const [who, listener] of this.listeners) if (who !== writer) listener(files);
    }
  }

  // ------------------------------------------------------------------------------------------
  // The panel with the settings file

  const store = new SettingsStore('QMW260 working directory');
  const panel = {
    text: document.getElementById('settings-text'),
    status: document.getElementById('settings-status'),
    save: document.getElementById('settings-save'),
    editAsText: document.getElementById('settings-edit-as-text'),
    dirty: false,
    bom: false,
  };
  const kBom = [0xEF, 0xBB, 0xBF];
  // What the program writes when it closes, over what the panel saved while it ran.
  const kWrittenAtClose = "its window's Width, Height, Left and Top and the BackGroundOfGraph " +
      'that it read at its start';

  function say(message) {
    panel.status.textContent = message;
  }

  // A file that is not UTF-8 is shown, but kept byte for byte until the visitor chooses to
  // edit it as text, which turns every byte that is not UTF-8 into U+FFFD.
  function showFile(files) {
    const bytes = files[kSettingsFile];
    panel.bom = !!bytes && kBom.every((b, i) => bytes[i] === b);
    let utf8 = true;
    try {
      panel.text.value = bytes ? new TextDecoder('utf-8', {fatal: true}).decode(bytes) : '';
    } catch (e) {
      utf8 = false;
      panel.text.value = new TextDecoder().decode(bytes);
    }
    panel.text.placeholder = bytes ? '' : '(no file yet)';
    panel.dirty = false;
    editable(utf8);
    if (!utf8) {
      say(kSettingsFile + ' is not UTF-8 text, so it is kept as it is, byte for byte. To ' +
          'change it here, choose Edit as text: every byte that is not UTF-8 (shown as \uFFFD) ' +
          'is then saved as U+FFFD.');
    }
  }

  function editable(yes) {
    panel.text.readOnly = !yes;
    panel.save.disabled = !yes;
    panel.editAsText.hidden = yes;
  }

  function fileChanged(files) {
    if (panel.dirty) {
      say('The program has written the file since you began to edit it; Save replaces ' +
          'what it wrote with your text.');
    } else {
      showFile(files);
    }
  }

  function saveFile(bytes, done) {
    const files = store.load();
    if (bytes) files[kSettingsFile] = bytes; else delete files[kSettingsFile];
    try {
      store.save(files, panel);
    } catch (e) {
      say('The browser did not store the file: ' + e.message);
      return;
    }
    showFile(files);
    say(done);
  }

  // The text as the program writes its file: lines ended by CR LF, and the byte-order mark
  // that the file began with, if any.
  function bytesOfText(text) {
    const encoded = new TextEncoder().encode(text.replace(/\r?\n/g, '\r\n'));
    if (!panel.bom) return encoded;
    const bytes = new Uint8Array(kBom.length + encoded.length);
    bytes.set(kBom);
    bytes.set(encoded, kBom.length);
    return bytes;
  }

  panel.text.addEventListener('input', () => {
    panel.dirty = true;
    say('Not saved yet.');
  });
  panel.editAsText.addEventListener('click', () => {
    editable(true);
    panel.text.focus();
    say('Editing as text: Save writes it as UTF-8, with U+FFFD (\uFFFD) for each byte that ' +
        'was not UTF-8.');
  });
  // While the program runs, its closing writes what it writes whatever the file says.
  panel.save.addEventListener('click', () => {
    saveFile(bytesOfText(panel.text.value), state.running ?
        'Saved. QMW260 is running: when it closes, it writes ' + kWrittenAtClose + ' over ' +
        'those keys, and every other line stays as you saved it for its next start.' :
        'Saved. The program reads it at its next start.');
  });
  document.getElementById('settings-delete').addEventListener('click', () => {
    saveFile(null, state.running ?
        'Deleted. QMW260 is running: when it closes, it writes a new file with ' +
        kWrittenAtClose + '; its next start has the defaults of everything else.' :
        'Deleted. The program starts with its defaults next time.');
  });
  document.getElementById('settings-download').addEventListener('click', () => {
    const bytes = store.load()[kSettingsFile];
    if (!bytes) return say('There is no settings file yet.');
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
    link.download = kSettingsFile;
    link.click();
    URL.revokeObjectURL(link.href);
  });
  const upload = document.getElementById('settings-file');
  document.getElementById('settings-upload').addEventListener('click', () => upload.click());
  upload.addEventListener('change', async () => {
    const file = upload.files[0];
    if (!file) return;
    upload.value = '';
    saveFile(new Uint8Array(await file.arrayBuffer()),
             'Uploaded ' + file.name + ' as ' + kSettingsFile + '. The program reads it at ' +
             'its next start.');
  });
  store.subscribe(fileChanged, panel);
  showFile(store.load());
  document.getElementById('storage-off').hidden = store.persistent;

  // ------------------------------------------------------------------------------------------
  // The program

  const desktop = document.getElementById('desktop');
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const startAgain = document.getElementById('start-again');
  // Another of the project's programs for the page (a benchmark's probe) may be asked for.
  const asked = new URLSearchParams(location.search).get('program');
  const program = asked && /^[A-Za-z0-9_]+$/.test(asked) ? asked : 'QMW260';
  let compiled = null;  // the compiled module, kept for a start again

  const state = {running: false, exitStatus: null, stopped: null, store: store};
  window.qmw260 = state;

  // A file of the program that could not be had, and why, in plain words.
  class LoadError extends Error {}

  // HTTP's own words for the statuses that a server answers a missing or refused file with.
  const kReasons = {400: 'Bad Request', 401: 'Unauthorized', 403: 'Forbidden', 404: 'Not Found',
                    410: 'Gone', 500: 'Internal Server Error', 502: 'Bad Gateway',
                    503: 'Service Unavailable', 504: 'Gateway Timeout'};

  function fetchFile(name) {
    const refused = (why) => new LoadError(name + ' could not be loaded: ' + why);
    return fetch(name).then((response) => {
      if (response.ok) return response;
      throw refused(response.status + ' ' + (kReasons[response.status] || response.statusText));
    }, () => {
      throw refused('the server did not answer');
    });
  }

  function compile() {
    const name = program + '.wasm';
    return fetchFile(name).then((response) => WebAssembly.compileStreaming(response.clone())
        .catch(() => response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes))))
        .catch((e) => {
          if (e instanceof LoadError) throw e;
          throw new LoadError(name + ' could not be loaded: it is no program this browser runs');
        });
  }

  // The program's JavaScript, once: a failed load is tried afresh by the next start.
  function loadScript() {
    if (typeof createQMW260 === 'function') return Promise.resolve();
    const name = program + '.js';
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = name;
      script.onload = () => typeof createQMW260 === 'function' ? resolve() :
          reject(new LoadError(name + ' could not be loaded: it holds no program'));
      // The element says only that it failed; the server says why.
      script.onerror = () => {
        script.remove();
        fetchFile(name).then(() => reject(new LoadError(name + ' could not be loaded')), reject);
      };
      document.body.appendChild(script);
    });
  }

  // The notice is a live region, there all the time, so that a screen reader hears it speak.
  function showNotice(message) {
    noticeText.textContent = message;
    notice.classList.toggle('shown', message !== '');
    startAgain.hidden = message === '';
  }

  function ended(message, status) {
    state.running = false;
    showNotice(message);
    startAgain.focus();
    if (status !== undefined) state.exitStatus = status;
  }

  function failed(e) {
    compiled = null;
    ended(e instanceof LoadError ? e.message : 'QMW260 could not be started: ' + e);
  }

  function run() {
    createQMW260({
      desktop: desktop,
      settingsStore: store,
      // Only Cancel in the error box ends the program with a status of its own.
      onProgramEnd: (status) => ended(status === 0 ? 'QMW260 has ended.' :
          'QMW260 was ended by Cancel in its error box, without writing its settings.', status),
      onAbort: (what) => {
        state.stopped = String(what);
        ended('QMW260 stopped: ' + what);
      },
      instantiateWasm: (imports, receive) => {
        compiled = compiled || compile();
        compiled.then((module) => WebAssembly.instantiate(module, imports))
            .then((instance) => receive(instance))
            .catch(failed);
        return {};
      },
    });
  }

  function start() {
    showNotice('');
    state.running = true;
    state.exitStatus = null;
    state.stopped = null;
    // Compiled while the program's script loads; a failure is told where the module is used.
    compiled = compiled || compile();
    compiled.catch(() => {});
    loadScript().then(run).catch(failed);
  }

  startAgain.addEventListener('click', start);
  start();

  // Once the program is up, at the browser's first idle moment, as neither is needed before
  // and both make the browser work: the page names its manifest, which lets the browser
  // install it as an app, and registers its service worker, which keeps the page's files for
  // a visit without the network, and asks the server whether there is a new one, a new build,
  // whose files the next visit then gets. Browsers allow a service worker only on HTTPS and on
  // the machine's own addresses (localhost, 127.0.0.1); elsewhere, and offline, the page does
  // without.
  window.addEventListener('load', () => (window.requestIdleCallback || window.setTimeout)(() => {
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'qmw260.webmanifest';
    document.head.appendChild(manifest);
    store.watchOtherTabs();
    if ('serviceWorker' in navigator) {
      navigator.serviceWorker.register('qmw260-sw.js')
          .then((registration) => registration.update())
          .catch(() => {});
    }
  }));
})();
