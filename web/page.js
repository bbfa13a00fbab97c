// The page around the program: the 80 x 25 screen, the keys typed on the
// page, the page's storage for zambrik.txt, and a fresh instance of the
// program (zambrik.js, zambrik.wasm) for every run. The program reaches the
// page only through the object that run() hands it as Module.page.
'use strict';

(() => {
  const ROWS = 25;
  const COLUMNS = 80;
  const STORAGE_PREFIX = 'zambrik:';
  const LOG_NAME = 'zambrik.txt';

  const screen = document.getElementById('screen');
  const logView = document.getElementById('log');
  const again = document.getElementById('again');
  const download = document.getElementById('download');

  // The screen's cells, a span each, rows apart by a line end, so that the
  // element's text is the 25 rows.
  const cells = [];
  for (let row = 0; row < ROWS; row++) {
    const line = document.createElement('span');
    line.className = 'row';
    const rowCells = [];
    for (let column = 0; column < COLUMNS; column++) {
      const cell = document.createElement('span');
      cell.className = 'cell';
      cell.textContent = ' ';
      line.appendChild(cell);
      rowCells.push(cell);
    }
    cells.push(rowCells);
    screen.appendChild(line);
    if (row < ROWS - 1) screen.appendChild(document.createTextNode('\n'));
  }
  let cursorCell = null;

  function clearRows(first, last) {
    for (let row = first; row <= last; row++) {
      for (const cell of cells[row]) cell.textContent = ' ';
    }
  }

  // Rows 1 to `bottom` move up one; `bottom` comes in blank.
  function scrollUp(bottom) {
    for (let row = 0; row < bottom - 1; row++) {
      for (let column = 0; column < COLUMNS; column++) {
        cells[row][column].textContent = cells[row + 1][column].textContent;
      }
    }
    clearRows(bottom - 1, bottom - 1);
  }

  function showCursor(row, column) {
    if (cursorCell) cursorCell.classList.remove('cursor');
    cursorCell = cells[row - 1][column - 1];
    cursorCell.classList.add('cursor');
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

  // --- The page's storage --------------------------------------------------

  function storage() {
    try {
      return window.localStorage;
    } catch (e) {
      return null;  // storage switched off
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

  let downloadUrl = null;

  // Shows zambrik.txt as the storage holds it, and offers its bytes.
  function showLog() {
    const store = storage();
    const bytes = store && store.getItem(STORAGE_PREFIX + LOG_NAME);
    const text = store && store.getItem(STORAGE_PREFIX + LOG_NAME + ':text');
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
    if (bytes === null || bytes === undefined) {
      logView.textContent = '';
      download.hidden = true;
      return;
    }
    logView.textContent = text === null ? '' : text;
    downloadUrl = URL.createObjectURL(
        new Blob([stringToBytes(bytes)], {type: 'application/octet-stream'}));
    download.href = downloadUrl;
    download.hidden = false;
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

  let current = null;  // the page side of the running instance

  function setState(state, status) {
    document.body.dataset.state = state;
    if (status === undefined) {
      delete document.body.dataset.status;
    } else {
      document.body.dataset.status = String(status);
    }
    again.disabled = state !== 'ended';
  }

  // One run: a fresh instance of the program and the page side it talks to.
  // An instance that a newer run has replaced is dead: nothing it asks for
  // reaches the page, and its waits never end.
  function run() {
    if (current) current.live = false;
    clearRows(0, ROWS - 1);
    showCursor(1, 1);
    const waiters = [];
    const page = {
      live: true,
      keys: [],
      presses: 0,
      // The screen model's changes, four numbers each (kind, row, column,
      // character), the kinds numbered as platform/browser/host.cpp does:
      // 0 a cell, 1 the window's scroll, 2 its clear, 3 the bell, 4 the
      // whole screen's scroll; then the cursor.
      draw(changes, row, column) {
        if (!page.live) return;
        for (let i = 0; i < changes.length; i += 4) {
          const kind = changes[i];
          if (kind === 0) {
            cells[changes[i + 1] - 1][changes[i + 2] - 1].textContent =
                String.fromCodePoint(changes[i + 3]);
          } else if (kind === 1) {
            scrollUp(ROWS - 1);
          } else if (kind === 2) {
            clearRows(0, ROWS - 2);
          } else if (kind === 3) {
            ringBell();
          } else if (kind === 4) {
            scrollUp(ROWS);
          }
        }
        showCursor(row, column);
      },
      keyCount: () => page.keys.length,
      pressCount: () => page.presses,
      takeKey: () => page.keys.shift(),
      discardKeys() {
        page.keys.length = 0;
      },
      // Settles when a key goes down after the first `presses`, or at
      // `deadline` on the page's clock (performance.now).
      waitForPress(presses, deadline) {
        return new Promise((resolve) => {
          if (!page.live) return;
          if (page.presses > presses) {
            resolve();
            return;
          }
          const waiter = {presses, resolve, timer: null};
          if (Number.isFinite(deadline)) {
            waiter.timer = setTimeout(() => {
              const at = waiters.indexOf(waiter);
              if (at >= 0) waiters.splice(at, 1);
              if (page.live) resolve();
            }, Math.max(0, deadline - performance.now()));
          }
          waiters.push(waiter);
        });
      },
      // A key press: KeyboardEvent's key and code, and the modifier bits
      // of platform/browser/keys.h.
      press(key, code, modifiers) {
        page.keys.push({key, code, modifiers});
        page.presses++;
        for (const waiter of waiters.splice(0)) {
          if (waiter.timer !== null) clearTimeout(waiter.timer);
          waiter.resolve();
        }
      },
      output(bytes) {
        // Both standard handles are the screen here; nothing comes this way.
        console.log(new TextDecoder().decode(bytes));
      },
      hasStorage: () => storage() !== null,
      storeFile(name, bytes, text) {
        const store = storage();
        if (!store) return 2;
        const key = STORAGE_PREFIX + name.toLowerCase();
        try {
          store.setItem(key, bytesToString(bytes));
          store.setItem(key + ':text', text);
          return 0;
        } catch (e) {
          return 1;  // the storage is full
        }
      },
      end(status) {
        if (!page.live) return;
        page.live = false;
        showLog();
        setState('ended', status);
      },
    };
    current = page;
    setState('running');
    const command = commandFromAddress();
    createZambrik({
      arguments: command === '' ? [] : [command],
      thisProgram: 'zambrik',
      page,
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    }).catch((error) => {
      if (!page.live) return;
      page.live = false;
      logView.textContent = 'ZAMBRIK could not start: ' + error;
      setState('failed');
    });
  }

  function modifiersOf(event) {
    let modifiers = 0;
    if (event.shiftKey) modifiers |= 1;
    if (event.ctrlKey) modifiers |= 2;
    if (event.altKey) modifiers |= 4;
    if (event.getModifierState && event.getModifierState('AltGraph')) {
      modifiers |= 8;
    }
    if (event.metaKey) modifiers |= 16;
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

  // The keys of a touch screen. A tap on the screen gives the focus to a
  // text field that cannot be seen, which brings up the on-screen
  // keyboard. Such a keyboard often types without a key of its own (its
  // keydown says 'Unidentified', or comes while it composes a word), so
  // what it puts into the field is read back from it: each character as
  // its key, a line end as Enter, each character taken away as Backspace.
  // The field holds a filler between reads, so that a Backspace always has
  // something to take.
  const FILLER = '\u00a0'.repeat(8);
  const field = document.getElementById('keys');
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
    for (const character of typed) {
      if (character === '\n' || character === '\r') {
        press('Enter', 'Enter', 0);
      } else {
        press(character, '', 0);
      }
    }
  }
  resetField();
  field.addEventListener('input', (event) => {
    if (!event.isComposing) readField();
  });
  field.addEventListener('compositionend', () => readField());
  screen.addEventListener('click', () => field.focus({preventScroll: true}));

  document.addEventListener('keydown', (event) => {
    if (event.metaKey) return;  // the browser's own shortcuts
    // An on-screen keyboard's key: what it types comes through the field.
    if (event.key === 'Unidentified' || event.isComposing ||
        event.keyCode === 229) {
      return;
    }
    const live = current && current.live;
    // Enter on the button or a link is theirs once the run has ended.
    if (!live && event.target !== document.body && event.target !== field) {
      return;
    }
    if (!live && event.key !== 'Enter') return;
    event.preventDefault();
    press(event.key, event.code, modifiersOf(event));
  });
  again.addEventListener('click', () => run());

  showLog();
  run();
})();
