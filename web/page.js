// The page around the program: the 80 x 25 screen, the keys typed, pasted
// and tapped on the page, the page's storage for zambrik.txt, the lines
// that matter said once to a screen reader and shown again as text, and a
// fresh instance of the program (zambrik.js, zambrik.wasm) for every run,
// from a module compiled once. The program reaches the page only through
// the object that run() hands it as Module.page.
'use strict';

(() => {
  const ROWS = 25;
  const COLUMNS = 80;
  const STORAGE_PREFIX = 'zambrik:';
  const LOG_NAME = 'zambrik.txt';

  // The numbers that cross to the program, named as
  // platform/browser/page_codes.h and platform/browser/keys.h name them.
  const PageDraw = Object.freeze({
    kPut: 0,
    kScrollWindow: 1,
    kClearWindow: 2,
    kBell: 3,
    kScrollScreen: 4,
  });
  const PageStore = Object.freeze({kStored: 0, kFull: 1, kNoStorage: 2});
  const PageWait = Object.freeze({kLine: 0, kTimed: 1, kKey: 2});
  const DomModifier = Object.freeze({
    kDomShift: 1,
    kDomCtrl: 2,
    kDomAlt: 4,
    kDomAltGraph: 8,
    kDomMeta: 16,
  });

  // [German report text, its English meaning], from errors/error_codes.def:
  // the build fills the list in.
  const MEANINGS = [];

  const byId = (id) => document.getElementById(id);
  const screen = byId('screen');
  const status = byId('status');
  const announcer = byId('announcer');
  const resultView = byId('result');
  const meaningView = byId('meaning');
  const storageNote = byId('storage-note');
  const logView = byId('log');
  const again = byId('again');
  const goOn = byId('continue');
  const copy = byId('copy');
  const download = byId('download');
  const field = byId('keys');

  // --- The screen ----------------------------------------------------------
  // One element and one text node per row; the cursor is a bar of its own
  // over them, unheard.

  const cells = [];
  const rowText = [];
  for (let row = 0; row < ROWS; row++) {
    const line = document.createElement('div');
    line.className = 'row';
    const text = document.createTextNode('');
    line.appendChild(text);
    screen.appendChild(line);
    rowText.push(text);
    cells.push(new Array(COLUMNS).fill(' '));
  }
  const cursor = document.createElement('span');
  cursor.className = 'cursor';
  cursor.setAttribute('aria-hidden', 'true');
  screen.appendChild(cursor);
  let cursorAt = {row: 1, column: 1};
  const changedRows = new Set();

  // The row's text as shown: its cells without the blanks at the end.
  function rowString(row) {
    return cells[row].join('').replace(/ +$/, '');
  }

  function showRows() {
    for (const row of changedRows) {
      const text = rowString(row);
      if (rowText[row].data !== text) rowText[row].data = text;
    }
    changedRows.clear();
  }

  function clearRows(first, last) {
    for (let row = first; row <= last; row++) {
      cells[row].fill(' ');
      changedRows.add(row);
    }
  }

  // Rows 1 to `bottom` move up one; `bottom` comes in blank.
  function scrollUp(bottom) {
    for (let row = 0; row < bottom - 1; row++) {
      cells[row] = cells[row + 1];
      changedRows.add(row);
    }
    cells[bottom - 1] = new Array(COLUMNS).fill(' ');
    changedRows.add(bottom - 1);
  }

  function showCursor(row, column) {
    cursorAt = {row, column};
    cursor.style.setProperty('--row', String(row - 1));
    cursor.style.setProperty('--column', String(column - 1));
  }

  // The advance of the screen's font in em, which the page's style needs
  // to fit 80 columns into the width there is.
  function measureAdvance() {
    const probe = document.createElement('span');
    probe.textContent = '0'.repeat(COLUMNS);
    probe.style.cssText = 'position:absolute;visibility:hidden;' +
        'white-space:pre;font-size:100px';
    screen.appendChild(probe);
    const advance = probe.getBoundingClientRect().width / COLUMNS / 100;
    probe.remove();
    if (advance > 0) {
      document.documentElement.style.setProperty('--advance', advance.toFixed(4));
    }
  }

  function ringBell() {
    screen.classList.add('bell');
    setTimeout(() => screen.classList.remove('bell'), 150);
    try {
      const Audio = window.AudioContext || window.webkitAudioContext;
      if (!Audio) return;
      const audio = new Audio();
      const tone = audio.createOscillator();
      tone.frequency.value = 800;
      tone.connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.15);
      tone.onended = () => audio.close();
    } catch (e) {
      // A page without sound keeps the flash alone.
    }
  }

  // --- What the page says --------------------------------------------------

  function say(text, lang) {
    announcer.lang = lang;
    announcer.textContent = text;
  }

  function showStatus(text) {
    status.textContent = text;
  }

  // The line of the screen that ends in row `row` (from 1): the rows above
  // it that the screen's wrap filled to the last column belong to it.
  function lineEndingAt(row, first) {
    let top = row;
    while (top > first && cells[top - 2][COLUMNS - 1] !== ' ') top--;
    let text = '';
    for (let r = top; r <= row; r++) {
      text += r < row ? cells[r - 1].join('') : rowString(r - 1);
    }
    return text;
  }

  function meaningOf(report) {
    let best = null;
    for (const [german, english] of MEANINGS) {
      if ((report === german || report.startsWith(german + ' ')) &&
          (best === null || german.length > best[0].length)) {
        best = [german, english];
      }
    }
    return best;
  }

  // The result line, or the report and its key prompt, as text under the
  // screen, with the English meaning of a report.
  function showResult(text, report) {
    resultView.textContent = text;
    copy.disabled = text === '';
    meaningView.hidden = true;
    meaningView.textContent = '';
    if (!report) return;
    const lines = text.split('\n');
    const parts = [];
    for (const line of lines) {
      const meaning = meaningOf(line);
      if (meaning) parts.push(`“${meaning[0]}” means “${meaning[1]}”.`);
    }
    if (parts.length > 0) {
      meaningView.textContent = 'In English: ' + parts.join(' ');
      meaningView.hidden = false;
    }
  }

  // --- The page's storage --------------------------------------------------

  function storage() {
    try {
      return window.localStorage;
    } catch (e) {
      return null;  // the browser keeps no site data for the page
    }
  }

  // Bytes as a string of one character per byte, which storage keeps.
  function bytesToString(bytes) {
    let text = '';
    for (const byte of bytes) text += String.fromCharCode(byte);
    return text;
  }

  function stringToBytes(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // A file in storage: one entry of its bytes and its text together, so
  // that one write replaces both.
  function readFile(name) {
    const store = storage();
    if (!store) return null;
    let value;
    try {
      value = store.getItem(STORAGE_PREFIX + name);
    } catch (e) {
      return null;
    }
    if (value === null) return null;
    try {
      const file = JSON.parse(value);
      if (typeof file.bytes === 'string' && typeof file.text === 'string') {
        return file;
      }
    } catch (e) {
      // An older page's entry: the bytes alone, the text beside them.
    }
    const text = store.getItem(STORAGE_PREFIX + name + ':text');
    return {bytes: value, text: text === null ? value : text};
  }

  function storeFile(name, bytes, text) {
    const store = storage();
    if (!store) return PageStore.kNoStorage;
    // One entry for each name as the program tells names apart: the case of
    // A to Z alone is folded, as a DOS file system does.
    const key = STORAGE_PREFIX + name.replace(/[A-Z]/g, (c) => c.toLowerCase());
    try {
      store.setItem(key, JSON.stringify({bytes: bytesToString(bytes), text}));
    } catch (e) {
      if (e && (e.name === 'QuotaExceededError' || e.code === 22)) {
        storageNote.textContent = 'The browser\'s storage for this page is ' +
            'full, so zambrik.txt keeps its last line, and the program ' +
            'stops with error 61 as on a full disk.';
        storageNote.hidden = false;
        return PageStore.kFull;
      }
      return PageStore.kNoStorage;
    }
    store.removeItem(key + ':text');
    return PageStore.kStored;
  }

  let downloadUrl = null;

  // Shows zambrik.txt as the storage holds it now, and offers its bytes.
  function showLog() {
    const file = readFile(LOG_NAME);
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
    if (file === null) {
      logView.textContent = '';
      download.hidden = true;
      return;
    }
    logView.textContent = file.text;
    downloadUrl = URL.createObjectURL(new Blob(
        [stringToBytes(file.bytes)], {type: 'application/octet-stream'}));
    download.href = downloadUrl;
    download.hidden = false;
  }

  function noteStorage() {
    if (storage() !== null) return;
    storageNote.textContent = 'This browser keeps no data for this page ' +
        '(its site data is blocked or switched off), so zambrik.txt has ' +
        'nowhere to go: a run that writes it stops with error 75 as on a ' +
        'disk that may not be written.';
    storageNote.hidden = false;
  }

  // --- The program ---------------------------------------------------------

  // The command from the address: ?cmd= and the URL-encoded command tail.
  // A '+' stays a plus sign, as in 3+4; a blank is written %20.
  function commandFromAddress() {
    const match = /[?&]cmd=([^&]*)/.exec(window.location.search);
    if (!match) return '';
    try {
      return decodeURIComponent(match[1]);
    } catch (e) {
      return match[1];
    }
  }

  // The command of every run of this page: the address's as the page
  // loaded. A command typed at the prompt goes into the address, to be
  // kept and shared; the page itself runs again as it began, at the prompt.
  const runCommand = commandFromAddress();
  function keepCommand(command) {
    if (command === '' || command === commandFromAddress()) return;
    const url = new URL(window.location.href);
    url.search = '?cmd=' + encodeURIComponent(command);
    history.replaceState(null, '', url.href);
  }

  class MissingFile extends Error {
    constructor(name, detail) {
      super(`The file ${name} could not be loaded (${detail}). It belongs ` +
            'in the folder of this page, with index.html, page.js, ' +
            'zambrik.js and zambrik.wasm; unpack the zip file whole.');
    }
  }

  // The program's module, compiled once for the page.
  let compiled = null;
  function compileProgram() {
    if (compiled === null) {
      compiled = (async () => {
        let response;
        try {
          response = await fetch('zambrik.wasm');
        } catch (e) {
          throw new MissingFile('zambrik.wasm', 'the server did not answer');
        }
        if (!response.ok) {
          throw new MissingFile('zambrik.wasm', `the server says ${response.status}`);
        }
        try {
          return await WebAssembly.compileStreaming(response.clone());
        } catch (e) {
          // A server that gives it another type than application/wasm.
          return WebAssembly.compile(await response.arrayBuffer());
        }
      })();
    }
    return compiled;
  }

  let current = null;  // the page side of the running instance
  const ended = {live: false};  // what a key belongs to once a run is over

  function setState(state, exitStatus) {
    document.body.dataset.state = state;
    if (exitStatus === undefined) {
      delete document.body.dataset.status;
    } else {
      document.body.dataset.status = String(exitStatus);
    }
    again.disabled = state !== 'ended';
    if (state !== 'running') setWait(null);
  }

  // What the body's data-wait says of each wait.
  const WAIT_NAMES = new Map([
    [PageWait.kLine, 'line'], [PageWait.kTimed, 'timed'], [PageWait.kKey, 'key'],
  ]);

  function setWait(purpose) {
    if (purpose === null) {
      delete document.body.dataset.wait;
    } else {
      document.body.dataset.wait = WAIT_NAMES.get(purpose);
    }
    goOn.disabled = purpose !== PageWait.kTimed && purpose !== PageWait.kKey;
  }

  function fail(text) {
    if (current) current.live = false;
    showStatus(text);
    say(text, 'en');
    setState('failed');
  }

  // What a wait says, once each run: the prompt; the result line, or the
  // screen's lines when there are more (the list); the report with its key
  // prompt.
  function speakAt(page, purpose) {
    showRows();
    const {row, column} = cursorAt;
    if (purpose === PageWait.kLine) {
      if (page.prompt) return;
      page.prompt = {row, column};
      say(rowString(row - 1), 'de');
      return;
    }
    if (page.prompt && !page.commandKept) {
      page.commandKept = true;
      const promptRow = cells[page.prompt.row - 1];
      // A line that reached the row's end is read to the end of the row.
      const typed = page.lineEnd !== undefined && page.lineEnd < COLUMNS ?
          promptRow.slice(page.prompt.column - 1, page.lineEnd - 1).join('') :
          promptRow.slice(page.prompt.column - 1).join('').replace(/ +$/, '');
      keepCommand(typed);
    }
    if (purpose === PageWait.kTimed) {
      if (page.spokeResult) return;
      page.spokeResult = true;
      const shown = [];
      for (let r = 1; r < row; r++) {
        if (rowString(r - 1) !== '') shown.push(rowString(r - 1));
      }
      const text = shown.length > 3 ? shown.join('\n') : lineEndingAt(row - 1, 1);
      say(text === '' ? ' ' : text, 'de');
      showResult(text, false);
      return;
    }
    if (page.spokeReport) return;
    page.spokeReport = true;
    // The key prompt on the cursor's row, a blank row, the report above.
    const lines = [lineEndingAt(row, row)];
    let r = row - 1;
    while (r >= 1 && rowString(r - 1) === '') r--;
    if (r >= 1) lines.unshift(lineEndingAt(r, 1));
    const text = lines.join('\n');
    say(text, 'de');
    showResult(text, true);
  }

  // One run: a fresh instance of the program and the page side it talks
  // to. An instance that a newer run has replaced is dead: nothing it asks
  // for reaches the page, and its waits never end.
  function run() {
    if (current) current.live = false;
    clearRows(0, ROWS - 1);
    showRows();
    showCursor(1, 1);
    showResult('', false);
    const waiters = [];
    const page = {
      live: true,
      keys: [],
      presses: 0,
      waiting: null,
      // Set by the program as it starts: whether a press gives it a key.
      givesKey: null,
      // The screen model's changes, four numbers each (a PageDraw, row,
      // column, character); then the cursor.
      draw(changes, row, column) {
        if (!page.live) return;
        if (status.textContent !== '') showStatus('');
        for (let i = 0; i < changes.length; i += 4) {
          const kind = changes[i];
          if (kind === PageDraw.kPut) {
            const at = changes[i + 1] - 1;
            cells[at][changes[i + 2] - 1] = String.fromCodePoint(changes[i + 3]);
            changedRows.add(at);
          } else if (kind === PageDraw.kScrollWindow) {
            scrollUp(ROWS - 1);
          } else if (kind === PageDraw.kClearWindow) {
            clearRows(0, ROWS - 2);
          } else if (kind === PageDraw.kBell) {
            ringBell();
          } else if (kind === PageDraw.kScrollScreen) {
            scrollUp(ROWS);
          }
        }
        showRows();
        showCursor(row, column);
        // Where the typed line ends: the cursor on the prompt's row, as
        // the line editor leaves it (a Backspace may leave a glyph behind
        // it on the screen that the line no longer holds).
        if (page.prompt && !page.commandKept && row === page.prompt.row) {
          page.lineEnd = column;
        }
      },
      keyCount: () => page.keys.length,
      pressCount: () => page.presses,
      takeKey: () => page.keys.shift(),
      discardKeys() {
        page.keys.length = 0;
      },
      // Settles when a key goes down after the first `presses`, or at
      // `deadline` on the page's clock (performance.now). `purpose`, a
      // PageWait, says what the program waits for.
      waitForPress(presses, deadline, purpose) {
        return new Promise((resolve) => {
          if (!page.live) return;
          if (page.presses > presses) {
            resolve();
            return;
          }
          speakAt(page, purpose);
          page.waiting = purpose;
          setWait(purpose);
          const waiter = {resolve, timer: null};
          const settle = () => {
            const at = waiters.indexOf(waiter);
            if (at >= 0) waiters.splice(at, 1);
            if (!page.live) return;
            page.waiting = null;
            setWait(null);
            resolve();
          };
          waiter.settle = settle;
          if (Number.isFinite(deadline)) {
            waiter.timer = setTimeout(settle, Math.max(0, deadline - performance.now()));
          }
          waiters.push(waiter);
        });
      },
      // A key press: KeyboardEvent's key and code, and DomModifier bits.
      press(key, code, modifiers) {
        page.keys.push({key, code, modifiers});
        page.presses++;
        for (const waiter of waiters.slice()) {
          if (waiter.timer !== null) clearTimeout(waiter.timer);
          waiter.settle();
        }
      },
      output(bytes) {
        // Both standard handles are the screen here; nothing comes this way.
        console.log(new TextDecoder().decode(bytes));
      },
      hasStorage: () => storage() !== null,
      storeFile,
      end(exitStatus) {
        if (!page.live) return;
        page.live = false;
        showRows();
        showLog();
        setState('ended', exitStatus);
      },
    };
    current = page;
    setState('running');
    createZambrik({
      arguments: runCommand === '' ? [] : [runCommand],
      thisProgram: 'zambrik',
      page,
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      instantiateWasm(imports, receive) {
        compileProgram()
            .then(async (module) => {
              const instance = await WebAssembly.instantiate(module, imports);
              if (page.live) receive(instance, module);
            })
            .catch((error) => {
              if (page.live) fail(error.message);
            });
        return {};
      },
    }).catch((error) => {
      if (page.live) fail('ZAMBRIK could not start: ' + error);
    });
  }

  // --- Keys ----------------------------------------------------------------

  function modifiersOf(event) {
    let modifiers = 0;
    if (event.shiftKey) modifiers |= DomModifier.kDomShift;
    if (event.ctrlKey) modifiers |= DomModifier.kDomCtrl;
    if (event.altKey) modifiers |= DomModifier.kDomAlt;
    if (event.getModifierState && event.getModifierState('AltGraph')) {
      modifiers |= DomModifier.kDomAltGraph;
    }
    if (event.metaKey) modifiers |= DomModifier.kDomMeta;
    return modifiers;
  }

  // A key for the program, or, once a run has ended, Enter runs again.
  function press(key, code, modifiers) {
    if (current && current.live) {
      current.press(key, code, modifiers);
    } else if (key === 'Enter' && document.body.dataset.state === 'ended') {
      run();
    }
  }

  // Text given to the page (pasted, or put in by a touch screen's
  // keyboard), typed as keys: a line end as Enter, a tab as Tab.
  function typeText(text) {
    for (const character of text.replace(/\r\n?/g, '\n')) {
      if (character === '\n') {
        press('Enter', 'Enter', 0);
      } else if (character === '\t') {
        press('Tab', 'Tab', 0);
      } else if (character >= ' ') {
        press(character, '', 0);
      }
    }
  }

  // The keys of a touch screen. A tap on the screen gives the focus to a
  // text field that cannot be seen, which brings up the on-screen
  // keyboard. Such a keyboard often types without a key of its own (its
  // keydown says 'Unidentified', or comes while it composes a word), so
  // what it puts into the field is read back from it: each character as
  // its key, a line end as Enter, each character taken away as Backspace.
  // The field holds a filler between reads, so that a Backspace always has
  // something to take.
  const FILLER = '\u00a0'.repeat(8);
  function resetField() {
    field.value = FILLER;
    field.setSelectionRange(FILLER.length, FILLER.length);
  }
  function readField() {
    const value = field.value;
    let kept = 0;
    while (kept < value.length && kept < FILLER.length &&
           value[kept] === FILLER[kept]) {
      kept++;
    }
    const typed = value.slice(kept);
    resetField();
    for (let i = kept; i < FILLER.length; i++) press('Backspace', '', 0);
    typeText(typed);
  }
  resetField();
  field.addEventListener('input', (event) => {
    if (!event.isComposing) readField();
  });
  field.addEventListener('compositionend', () => readField());
  field.addEventListener('blur', () => {
    field.style.left = '';
    field.style.top = '';
  });

  document.addEventListener('paste', (event) => {
    if (!current || !current.live || !event.clipboardData) return;
    event.preventDefault();
    typeText(event.clipboardData.getData('text/plain'));
  });

  // The user's selection on the page, which a click must not take away.
  function selecting() {
    const selection = window.getSelection();
    return selection !== null && !selection.isCollapsed &&
        selection.toString() !== '';
  }

  function answerWait() {
    if (current && current.live && current.waiting !== null &&
        current.waiting !== PageWait.kLine) {
      press('Enter', 'Enter', 0);
    }
  }

  let pointer = 'mouse';
  screen.addEventListener('pointerdown', (event) => {
    pointer = event.pointerType;
  });
  screen.addEventListener('click', () => {
    if (selecting()) return;
    if (current && current.live && current.waiting !== null &&
        current.waiting !== PageWait.kLine) {
      answerWait();
    } else if (pointer === 'mouse') {
      screen.focus({preventScroll: true});
    } else {
      field.focus({preventScroll: true});
    }
  });
  // A right click on the screen: the field under the pointer, so that the
  // menu there has Paste; a selection keeps the menu that copies it.
  screen.addEventListener('contextmenu', (event) => {
    if (!current || !current.live || selecting()) return;
    const box = screen.parentElement.getBoundingClientRect();
    field.style.left = `${event.clientX - box.left}px`;
    field.style.top = `${event.clientY - box.top}px`;
    field.focus({preventScroll: true});
  });
  goOn.addEventListener('click', answerWait);

  copy.addEventListener('click', async () => {
    const text = resultView.textContent;
    try {
      await navigator.clipboard.writeText(text);
    } catch (e) {
      // Without the clipboard's interface: the text selected and copied.
      const range = document.createRange();
      range.selectNodeContents(resultView);
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      document.execCommand('copy');
    }
  });

  // Which run a key held down went down in: its repeats go to that run
  // alone, so that holding a key never starts one again nor types into a
  // new one.
  const held = new Map();
  document.addEventListener('keyup', (event) => held.delete(event.code || event.key));

  document.addEventListener('keydown', (event) => {
    // An on-screen keyboard's key: what it types comes through the field.
    if (event.key === 'Unidentified' || event.isComposing ||
        event.keyCode === 229) {
      return;
    }
    // The buttons' and links' own keys are theirs.
    const target = event.target;
    if (target !== document.body && target !== screen && target !== field &&
        target !== document.documentElement) {
      return;
    }
    // Tab and Shift+Tab move the focus; Ctrl+I types a tab.
    if (event.key === 'Tab' && !event.ctrlKey && !event.altKey) return;
    const id = event.code || event.key;
    const live = current && current.live;
    if (event.repeat) {
      if (!live || held.get(id) !== current) return;
    } else {
      held.set(id, live ? current : ended);
    }
    const modifiers = modifiersOf(event);
    if (!live) {
      if (event.key === 'Enter' && modifiers === 0 &&
          document.body.dataset.state === 'ended') {
        event.preventDefault();
        run();
      }
      return;
    }
    // Ctrl+V and Shift+Insert paste, through the field.
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    if ((key === 'v' && modifiers === DomModifier.kDomCtrl) ||
        (key === 'Insert' && modifiers === DomModifier.kDomShift)) {
      if (target !== field) field.focus({preventScroll: true});
      return;
    }
    // A press that gives the program no key (Ctrl+0, Ctrl+Tab, Meta with
    // anything) is the browser's; as any press, it ends a wait.
    const givesKey = current.givesKey === null ||
        current.givesKey(event.key, event.code, modifiers);
    if (givesKey) event.preventDefault();
    current.press(event.key, event.code, modifiers);
  });
  again.addEventListener('click', () => run());

  // --- Other tabs, a page restored, offline --------------------------------

  window.addEventListener('storage', (event) => {
    if (event.key === null || event.key.startsWith(STORAGE_PREFIX)) showLog();
  });
  window.addEventListener('pageshow', (event) => {
    if (event.persisted) showLog();
  });

  function startWorker() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js').catch(() => {
      // No offline copy; the page works as it is.
    });
  }

  // --- The start -----------------------------------------------------------

  measureAdvance();
  showLog();
  noteStorage();
  if (window.location.protocol === 'file:') {
    fail('This page was opened from a file, and a browser does not let ' +
         'such a page load its program (zambrik.wasm). Serve the folder ' +
         'with a web server instead: for example run ' +
         '“python3 -m http.server” in the folder, then open ' +
         'http://localhost:8000/ in the browser.');
    return;
  }
  if (typeof createZambrik !== 'function') {
    fail(new MissingFile('zambrik.js', 'the page has no program').message);
    return;
  }
  startWorker();
  run();
})();
