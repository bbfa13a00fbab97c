// The web page in headless Chromium: the release's site served on
// 127.0.0.1, the program run by the address and by keys typed on the page,
// its screen read cell by cell, its log file from the page's storage and
// its download, its waits on the page's clock, and a screenshot.
//   ZAMBRIK_WEB_SITE=build-web/site ZAMBRIK_POSIX_BINARY=build/core/zambrik \
//     node --test tests/web/page_test.js
'use strict';

const assert = require('assert/strict');
const {spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {after, before, test} = require('node:test');

const {launch} = require('./browser');
const {serve} = require('./serve');

const SITE = process.env.ZAMBRIK_WEB_SITE;
const SCREENSHOT = process.env.ZAMBRIK_WEB_SCREENSHOT;
// The POSIX build, whose error reports the page's must equal.
const POSIX_BINARY = process.env.ZAMBRIK_POSIX_BINARY &&
    path.resolve(process.env.ZAMBRIK_POSIX_BINARY);
const ROOT = path.resolve(__dirname, '../..');

const BANNER = 'ZAMBRIK  Output also in zambrik.txt';
const KEY_PROMPT = 'Beliebige Taste zum Fortsetzen drücken';

let server;
let chromium;
// Errors the pages threw; none may come.
const pageErrors = [];

before(async () => {
  assert.ok(SITE, 'ZAMBRIK_WEB_SITE names the folder of the site');
  server = await serve(SITE);
  chromium = await launch();
});

after(async () => {
  if (chromium) await chromium.close();
  if (server) await server.close();
});

// A page of a fresh browser context (storage of its own) at `query`.
async function open(query, context) {
  const owner = context || (await chromium.browser.createBrowserContext());
  const page = await owner.newPage();
  await page.setViewport({width: 1000, height: 760, deviceScaleFactor: 1});
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(server.url + 'index.html' + query);
  return {page, context: owner};
}

// The screen's 25 rows, an element each.
async function rows(page) {
  return page.$$eval('#screen .row', (rows) => rows.map((row) => row.textContent));
}

function trimmed(row) {
  return row.replace(/ +$/, '');
}

async function waitForRow(page, row, text, timeout = 5000) {
  await page.waitForFunction(
      (row, text) => {
        const line = document.querySelectorAll('#screen .row')[row - 1];
        return line !== undefined && line.textContent.replace(/ +$/, '') === text;
      },
      {timeout}, row, text);
}

async function waitForEnd(page, timeout = 5000) {
  await page.waitForFunction(() => document.body.dataset.state === 'ended',
                             {timeout});
  return Number(await page.evaluate(() => document.body.dataset.status));
}

async function state(page) {
  return page.evaluate(() => document.body.dataset.state);
}

// zambrik.txt as the page's storage holds it, and as its download gives
// it: each a list of bytes.
async function logBytes(page) {
  return page.evaluate(async () => {
    // One entry holds the file's bytes and its text.
    const entry = localStorage.getItem('zambrik:zambrik.txt');
    const stored = entry === null ? null : JSON.parse(entry).bytes;
    const link = document.getElementById('download');
    const downloaded = link.hidden ?
        null :
        Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer()));
    return {
      stored: stored === null ? null :
                                Array.from(stored, (c) => c.charCodeAt(0)),
      downloaded,
      shown: document.getElementById('log').textContent,
    };
  });
}

function bytesOf(text) {
  return Array.from(Buffer.from(text, 'latin1'));
}

// The page's clock when the row `row` showed `text` and when the run ended:
// kept by an observer put in before the page's script runs.
async function watchTimes(page, row, text) {
  await page.evaluateOnNewDocument((row, text) => {
    window.zambrikTimes = {};
    new MutationObserver(() => {
      const times = window.zambrikTimes;
      if (times.shown === undefined) {
        const line = document.querySelectorAll('#screen .row')[row - 1]?.textContent;
        if (line !== undefined && line.replace(/ +$/, '') === text) {
          times.shown = performance.now();
        }
      }
      if (times.ended === undefined && document.body &&
          document.body.dataset.state === 'ended') {
        times.ended = performance.now();
      }
    }).observe(document, {subtree: true, childList: true, attributes: true,
                          characterData: true});
  }, row, text);
}

test('a command in the address runs at once and its line is the log file', async () => {
  const {page, context} = await open('?cmd=3%2B4');
  await waitForRow(page, 3, '3 + 4 = 7');
  const screen = (await rows(page)).map(trimmed);
  assert.deepEqual(screen.slice(0, 4),
                   [BANNER, 'Cmdline=zambrik 3+4', '3 + 4 = 7', '']);
  assert.equal(screen.length, 25);
  assert.equal(await state(page), 'running');  // the five-second wait
  await page.keyboard.press('x');
  assert.equal(await waitForEnd(page), 0);
  const log = await logBytes(page);
  assert.deepEqual(log.stored, bytesOf('3 + 4 = 7\r\n'));
  assert.deepEqual(log.downloaded, bytesOf('3 + 4 = 7\r\n'));
  assert.equal(log.shown, '3 + 4 = 7\r\n');
  await context.close();
});

test('keys typed at the prompt are the line editor\'s', async () => {
  const cases = [
    {keys: ['3', '+', '4', 'Enter'], typed: '3+4', result: '3 + 4 = 7'},
    // Backspace blanks twenty cells, ends the line, and redraws the line
    // from where it began.
    {keys: ['3', '+', '5', 'Backspace', '4', 'Enter'], typed: '3+4',
     result: '3 + 4 = 7'},
    // Lower case comes in upper case.
    {keys: ['s', 'q', 'r', ' ', '1', '6', 'Enter'], typed: 'SQR 16',
     result: 'sqr(16) = 4'},
  ];
  for (const c of cases) {
    const {page, context} = await open('');
    await waitForRow(page, 1, 'Type calc>');
    for (const key of c.keys) await page.keyboard.press(key);
    await waitForRow(page, 3, c.result);
    assert.deepEqual((await rows(page)).map(trimmed).slice(0, 4),
                     ['Type calc>' + c.typed, BANNER, c.result, '']);
    await page.keyboard.press('Shift');  // any key ends the wait, Shift too
    assert.equal(await waitForEnd(page), 0);
    assert.deepEqual((await logBytes(page)).stored, bytesOf(c.result + '\r\n'));
    await context.close();
  }
});

test('a touch screen types through its on-screen keyboard', async () => {
  const {page, context} = await open('');
  await page.setViewport(
      {width: 1000, height: 760, deviceScaleFactor: 1, hasTouch: true});
  await waitForRow(page, 1, 'Type calc>');
  // A tap on the screen gives the focus to the field behind the keyboard.
  await page.tap('#screen');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
  // Such a keyboard's characters come as text without a key of their own
  // (insertText), and its Backspace as an edit of the field.
  for (const character of '3+5') await page.keyboard.sendCharacter(character);
  await page.evaluate(() => document.execCommand('delete'));
  await page.keyboard.sendCharacter('4');
  await waitForRow(page, 1, 'Type calc>3+4');
  await page.keyboard.sendCharacter('\n');
  await waitForRow(page, 3, '3 + 4 = 7');
  await page.keyboard.sendCharacter('x');  // ends the wait as a key does
  assert.equal(await waitForEnd(page), 0);
  assert.deepEqual((await logBytes(page)).stored, bytesOf('3 + 4 = 7\r\n'));
  // Its Enter after the end runs again; a real keyboard's keys, with the
  // field in focus, come once each.
  await page.keyboard.sendCharacter('\n');
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  await waitForRow(page, 1, 'Type calc>');
  for (const key of ['1', '+', '1', 'Backspace', '2']) {
    await page.keyboard.press(key);
  }
  await waitForRow(page, 1, 'Type calc>1+2');
  await page.keyboard.press('Enter');
  await waitForRow(page, 3, '1 + 2 = 3');
  await page.keyboard.press('Escape');
  assert.equal(await waitForEnd(page), 0);
  await context.close();
});

test('an extended key is echoed as its two characters', async () => {
  const {page, context} = await open('');
  await waitForRow(page, 1, 'Type calc>');
  await page.keyboard.press('1');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('F1');
  // The zero character shows an empty cell, then the scan code's glyph:
  // 'K' for Left, ';' for F1.
  await waitForRow(page, 1, 'Type calc>1 K ;');
  await page.keyboard.press('Escape');
  assert.equal(await waitForEnd(page), 0);
  await context.close();
});

test('Escape at the prompt gives the quiet run', async () => {
  const {page, context} = await open('');
  await waitForRow(page, 1, 'Type calc>');
  await page.keyboard.press('7');
  await page.keyboard.press('Escape');
  // Nothing is shown and nothing waits; Escape leaves its glyph.
  assert.equal(await waitForEnd(page, 2000), 0);
  const screen = (await rows(page)).map(trimmed);
  assert.equal(screen[0], 'Type calc>7\u2190');
  assert.ok(screen.slice(1).every((row) => row === ''));
  const log = await logBytes(page);
  assert.deepEqual(log.stored, [13, 10]);
  assert.deepEqual(log.downloaded, [13, 10]);
  await context.close();
});

test('an error shows its German report and the key prompt, and a key ends it', async () => {
  const context = await chromium.browser.createBrowserContext();
  // A log file from an earlier run, which the stop leaves as it was.
  const earlier = (await open('?cmd=2*3', context)).page;
  await waitForRow(earlier, 3, '2 * 3 = 6');
  await earlier.keyboard.press('Enter');
  await waitForEnd(earlier);
  const cases = [
    {query: '?cmd=7%5C0', report: 'Division durch Null', status: 11},
    {query: '?cmd=1e308*10', report: 'Überlauf', status: 6},
  ];
  for (const c of cases) {
    const {page} = await open(c.query, context);
    await page.waitForFunction(
        (prompt) => document.getElementById('screen').textContent.includes(prompt),
        {timeout: 5000}, KEY_PROMPT);
    const screen = (await rows(page)).map(trimmed);
    const report = screen.find((row) => row.startsWith(c.report));
    assert.ok(report, `no report in ${JSON.stringify(screen)}`);
    assert.match(report,
                 / in Zeile 450 von Modul ZAMBRIK  an Adresse [0-9A-F]{4}:[0-9A-F]{4}$/);
    if (POSIX_BINARY) {
      // The same line, failure position and all, as the POSIX build's.
      const command = decodeURIComponent(c.query.slice('?cmd='.length));
      const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zambrik-web-'));
      const posix = spawnSync(POSIX_BINARY, [command],
                              {cwd: scratch, stdio: ['ignore', 'pipe', 'pipe']});
      fs.rmSync(scratch, {recursive: true, force: true});
      assert.equal(posix.status, c.status);
      assert.ok(posix.stdout.toString('utf8').split('\r\n').includes(report),
                `the POSIX build reports ${JSON.stringify(posix.stdout.toString())}`);
    }
    // The prompt begins with a line end of its own, after the report's.
    const at = screen.indexOf(report);
    assert.deepEqual(screen.slice(at + 1, at + 3), ['', KEY_PROMPT]);
    // The key prompt waits as long as it takes.
    await new Promise((resolve) => setTimeout(resolve, 700));
    assert.equal(await state(page), 'running');
    await page.keyboard.press('q');
    assert.equal(await waitForEnd(page), c.status);
    assert.deepEqual((await logBytes(page)).stored, bytesOf('2 * 3 = 6\r\n'));
    await page.close();
  }
  await context.close();
});

test('the page\'s storage failing stops the run as a disk would', async () => {
  const cases = [
    // Full: the browser refuses the new content.
    {fault: 'full', report: 'Diskette/Festplatte voll', status: 61},
    // Switched off: the page has no storage at all.
    {fault: 'off', report: 'Pfad-/Datei-Zugriffsfehler', status: 75},
  ];
  for (const c of cases) {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.evaluateOnNewDocument((fault) => {
      if (fault === 'full') {
        Storage.prototype.setItem = () => {
          throw new DOMException('full', 'QuotaExceededError');
        };
      } else {
        Object.defineProperty(window, 'localStorage', {
          get() {
            throw new DOMException('off', 'SecurityError');
          },
        });
      }
    }, c.fault);
    await page.goto(server.url + 'index.html?cmd=3%2B4');
    await waitForRow(page, 3, '3 + 4 = 7');
    await page.keyboard.press('Enter');  // ends the wait; the log comes next
    await page.waitForFunction(
        (prompt) => document.getElementById('screen').textContent.includes(prompt),
        {timeout: 5000}, KEY_PROMPT);
    const screen = (await rows(page)).map(trimmed);
    assert.ok(screen.some((row) => row.startsWith(c.report + ' in Zeile 450')),
              `no report in ${JSON.stringify(screen)}`);
    await page.keyboard.press('Enter');
    assert.equal(await waitForEnd(page), c.status);
    await context.close();
  }
});

test('? shows the operator words in their print zones', async () => {
  // The words of the table, in order, from the one list of them.
  const words = [...fs.readFileSync(path.join(ROOT, 'core/operators.def'), 'latin1')
                     .matchAll(/^ZAMBRIK_OPERATOR\(\w+, "((?:[^"\\]|\\.)*)"/gm)]
                    .map((m) => m[1].replace(/\\(.)/g, '$1'))
                    .slice(1);
  assert.equal(words.length, 20);
  const {page, context} = await open('?cmd=%3F');
  const zoned = (word, i) => (' ' + String(i + 1)).padEnd(14) + word;
  await waitForRow(page, 20, zoned(words[19], 19));
  const screen = (await rows(page)).map(trimmed);
  // The number in the first zone (a blank for its sign), the word at the
  // start of the second, column 15.
  words.forEach((word, i) => assert.equal(screen[i], zoned(word, i)));
  assert.equal(await state(page), 'running');  // the ten-second wait
  await page.keyboard.press('Enter');
  assert.equal(await waitForEnd(page), 0);
  assert.deepEqual((await logBytes(page)).stored, [13, 10]);
  await context.close();
});

test('a key ends the five-second wait at once', async () => {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await watchTimes(page, 3, '3 + 4 = 7');
  await page.goto(server.url + 'index.html?cmd=3%2B4');
  await waitForRow(page, 3, '3 + 4 = 7');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const pressed = await page.evaluate(() => performance.now());
  await page.keyboard.press('a');
  await waitForEnd(page);
  const times = await page.evaluate(() => window.zambrikTimes);
  // Bounds are generous: the page's clock, a loaded machine.
  assert.ok(times.ended - pressed < 1000,
            `ended ${times.ended - pressed} ms after the key`);
  assert.ok(times.ended - times.shown < 3500,
            `the wait lasted ${times.ended - times.shown} ms`);
  await context.close();
});

test('without a key the five-second wait lasts its time', async () => {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await watchTimes(page, 3, '3 + 4 = 7');
  await page.goto(server.url + 'index.html?cmd=3%2B4');
  await waitForEnd(page, 15000);
  const times = await page.evaluate(() => window.zambrikTimes);
  const lasted = times.ended - times.shown;
  // 91 ticks of the PC's timer: 4998 ms.
  assert.ok(lasted >= 4900 && lasted < 7000, `the wait lasted ${lasted} ms`);
  await context.close();
});

test('the page runs again, a fresh instance each time', async () => {
  const {page, context} = await open('?cmd=6%3A4');
  await waitForRow(page, 3, '6 : 4 = 1.5');
  await page.keyboard.press('Enter');
  await waitForEnd(page);
  for (const again of ['button', 'Enter']) {
    if (again === 'button') {
      await page.click('#again');
    } else {
      await page.keyboard.press('Enter');
    }
    // A fresh screen and a fresh run of the same command.
    await page.waitForFunction(() => document.body.dataset.state === 'running');
    await waitForRow(page, 3, '6 : 4 = 1.5');
    assert.equal(trimmed((await rows(page))[4]), '');
    await page.keyboard.press('Escape');
    assert.equal(await waitForEnd(page), 0);
  }
  await context.close();
});

test('a screenshot shows the screen in its colours', async () => {
  const {page, context} = await open('?cmd=3%2B4');
  await waitForRow(page, 3, '3 + 4 = 7');
  const png = await page.screenshot({type: 'png'});
  if (SCREENSHOT) fs.writeFileSync(SCREENSHOT, png);
  // Decoded by the browser itself; the pixels of a few cells.
  const found = await page.evaluate(async (data) => {
    const image = await createImageBitmap(
        await (await fetch('data:image/png;base64,' + data)).blob());
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const draw = canvas.getContext('2d');
    draw.drawImage(image, 0, 0);
    const cell = (row, column) => {
      const line = document.querySelectorAll('#screen .row')[row - 1].getBoundingClientRect();
      const width = line.width / 80;
      return {left: line.left + (column - 1) * width, top: line.top, width,
              height: line.height};
    };
    // The brightest pixel of a cell, and whether every pixel is grey.
    const look = (box) => {
      const pixels = draw.getImageData(Math.round(box.left), Math.round(box.top),
                                       Math.round(box.width), Math.round(box.height)).data;
      let brightest = 0;
      let grey = true;
      for (let i = 0; i < pixels.length; i += 4) {
        const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
        brightest = Math.max(brightest, r, g, b);
        if (Math.max(r, g, b) - Math.min(r, g, b) > 24) grey = false;
      }
      return {brightest, grey};
    };
    const screen = document.getElementById('screen').getBoundingClientRect();
    return {
      width: image.width,
      height: image.height,
      letter: look(cell(1, 1)),            // 'Z' of the banner
      blank: look(cell(10, 40)),            // the middle of the screen
      cursor: look(cell(4, 1)),             // under the result line
      outside: look({left: screen.right + 5, top: screen.top + 5, width: 4, height: 4}),
    };
  }, png.toString('base64'));
  assert.equal(found.width, 1000);
  assert.equal(found.height, 760);
  assert.ok(found.letter.brightest >= 140 && found.letter.grey,
            `the letter: ${JSON.stringify(found.letter)}`);
  assert.equal(found.blank.brightest, 0);  // black
  assert.ok(found.cursor.brightest >= 140 && found.cursor.grey,
            `the cursor: ${JSON.stringify(found.cursor)}`);
  assert.ok(found.outside.brightest > 0 && found.outside.brightest < 60,
            `beside the screen: ${JSON.stringify(found.outside)}`);
  await context.close();
});

test('the page says what it is and points to the manual', async () => {
  const {page, context} = await open('?cmd=1%2B1');
  const about = await page.$eval('.about', (p) => ({
    text: p.textContent,
    lang: p.closest('[lang]').lang,
    manual: [...p.querySelectorAll('a')].map((a) => a.getAttribute('href')),
  }));
  assert.equal(about.lang, 'en');
  assert.match(about.text, /calculator/);
  assert.ok(about.manual.includes('zambrik.html'));
  const manual = await page.evaluate(async () => {
    const response = await fetch('zambrik.html');
    return {status: response.status, text: await response.text()};
  });
  assert.equal(manual.status, 200);
  assert.match(manual.text, /Type calc&gt;|Type calc>/);
  await context.close();
});

// Commands run both in the page and by the POSIX build with its output
// redirected: the same lines, the same exit status, the same log bytes.
const SAME_AS_POSIX = [
  '3+4', '2*3', '6:4', '7\\2', '7/2', '2^10', '2^0.5', '-3-4', '1e308*10', '7\\0',
  '7/0', '7 mod 0', '17 mod 5', 'sqr 2', 'sqr -1', 'sin 1', 'cos 0', 'sin 3e9',
  '12 and 10', '12 or 3', 'pi', '2 pi', 'dec2bin 10', 'bin2dec 1010',
  'dec2&h 255', '&h2dec ff', '&h2dec 7fffffff', '32767*2', '0^-1', '(-8)^0.5',
  '1d2+1', '1e3x2', '1.5e-3 + 0', '123456789*987654321', '1/3', '0.1+0.2',
  '3 +4', '  3+4  ', 'abc', '?', 'ä+1', '4 + ',
];

// The page's run of `command`: its lines (a row the screen's wrap filled
// joined to the next), with the key prompt left out; its exit status; the
// log's bytes.
async function pageRun(command) {
  const {page, context} = await open('?cmd=' + encodeURIComponent(command));
  await page.waitForFunction(() => document.body.dataset.state === 'ended' ||
                                   ['timed', 'key'].includes(document.body.dataset.wait),
                             {timeout: 5000});
  const screen = await rows(page);
  if (await state(page) !== 'ended') await page.keyboard.press('Enter');
  const status = await waitForEnd(page);
  const lines = [];
  let line = '';
  for (const row of screen) {
    line += row;
    if (row.length < 80) {
      lines.push(line.replace(/ +$/, ''));
      line = '';
    }
  }
  const log = await logBytes(page);
  await context.close();
  return {lines: lines.filter((l) => l !== '' && l !== KEY_PROMPT), status, log: log.stored};
}

function posixRun(command) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zambrik-web-'));
  const run = spawnSync(POSIX_BINARY, [command], {
    cwd: scratch, argv0: 'zambrik', env: {ZAMBRIK_WAIT: '0'},
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const logFile = path.join(scratch, 'zambrik.txt');
  const log = fs.existsSync(logFile) ? Array.from(fs.readFileSync(logFile)) : null;
  fs.rmSync(scratch, {recursive: true, force: true});
  const text = Buffer.from(run.stdout).toString('utf8');
  return {
    lines: text.split('\r\n').map((l) => l.replace(/ +$/, '')).filter((l) => l !== ''),
    status: run.status,
    log,
  };
}

test('commands give the page the lines, exit status and log bytes of the POSIX build', {skip: !POSIX_BINARY}, async () => {
  for (const command of SAME_AS_POSIX) {
    const posix = posixRun(command);
    const web = await pageRun(command);
    assert.deepEqual(web, posix, `zambrik ${JSON.stringify(command)}`);
  }
});

// --- Every screen, every user -----------------------------------------------

// A fresh context's page at `query` of `site` (a server), with `viewport`.
async function openAt(site, query, viewport) {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  if (viewport) await page.setViewport(viewport);
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(site.url + 'index.html' + query);
  return {page, context};
}

async function waitForText(page, selector, text, timeout = 5000) {
  await page.waitForFunction(
      (selector, text) => {
        const element = document.querySelector(selector);
        return element !== null && element.textContent.includes(text);
      },
      {timeout}, selector, text);
}

async function waitForWait(page, wait) {
  await page.waitForFunction((wait) => document.body.dataset.wait === wait,
                             {timeout: 5000}, wait);
}

const VIEWPORTS = [
  {name: 'small phone', width: 320, height: 640, deviceScaleFactor: 2,
   isMobile: true, hasTouch: true},
  {name: 'phone', width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
   hasTouch: true},
  {name: 'tablet', width: 768, height: 1024, deviceScaleFactor: 2,
   isMobile: true, hasTouch: true},
  {name: 'tablet across', width: 1024, height: 768, deviceScaleFactor: 2,
   isMobile: true, hasTouch: true},
  // A desktop of 1280 at 200 % zoom: half the CSS pixels, twice the dots.
  {name: 'zoom 200 %', width: 640, height: 400, deviceScaleFactor: 2},
  {name: 'desktop', width: 1000, height: 760, deviceScaleFactor: 1},
];

// What the page shows of itself: sideways scroll, the screen's box and
// font, every row whole, the report's text wrapped inside the width.
async function layout(page) {
  return page.evaluate(() => {
    const screen = document.getElementById('screen');
    const box = screen.getBoundingClientRect();
    const result = document.getElementById('result');
    const resultBox = result.getBoundingClientRect();
    return {
      viewport: window.innerWidth,
      pageWidth: document.documentElement.scrollWidth,
      left: box.left,
      right: box.right,
      rowsClipped: [...screen.querySelectorAll('.row')]
                       .filter((row) => row.scrollWidth > row.clientWidth + 1 ||
                                        row.getBoundingClientRect().right > box.right)
                       .length,
      font: parseFloat(getComputedStyle(screen).fontSize),
      resultRight: resultBox.right,
      resultOverflows: result.scrollWidth > result.clientWidth + 1,
      result: result.textContent,
    };
  });
}

test('the screen fits every width from 320 px, at 200 % zoom too, and the report wraps below it', async () => {
  for (const viewport of VIEWPORTS) {
    const {page, context} = await openAt(server, '?cmd=1e308*10', viewport);
    await waitForWait(page, 'key');
    const found = await layout(page);
    const where = `${viewport.name}: ${JSON.stringify(found)}`;
    assert.ok(found.pageWidth <= found.viewport, `sideways scroll on the ${where}`);
    assert.ok(found.left >= 0 && found.right <= found.viewport, `the screen sticks out on the ${where}`);
    assert.equal(found.rowsClipped, 0, `rows cut on the ${where}`);
    assert.match(found.result, /^Überlauf in Zeile 450 von Modul ZAMBRIK {2}an Adresse [0-9A-F]{4}:[0-9A-F]{4}\nBeliebige Taste/);
    assert.ok(found.resultRight <= found.viewport && !found.resultOverflows,
              `the report's text is cut on the ${where}`);
    // Where 80 columns of the browser's own size fit, that is the size.
    if (viewport.width >= 1000) assert.equal(found.font, 16, where);
    await context.close();
  }
});

test('the screen\'s font follows the browser\'s font size where the width allows', async () => {
  const cases = [
    {width: 1600, size: 24, font: 24},  // wide enough: the setting itself
    {width: 1600, size: 12, font: 12},
    {width: 390, size: 24, below: 12},  // a phone: what fits
  ];
  for (const c of cases) {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.setViewport({width: c.width, height: 800});
    const client = await page.createCDPSession();
    await client.send('Page.enable');
    await client.send('Page.setFontSizes', {fontSizes: {standard: c.size, fixed: c.size}});
    await page.goto(server.url + 'index.html?cmd=3%2B4');
    await waitForRow(page, 3, '3 + 4 = 7');
    const found = await layout(page);
    if (c.font) assert.equal(found.font, c.font, JSON.stringify(found));
    if (c.below) assert.ok(found.font < c.below, JSON.stringify(found));
    assert.ok(found.pageWidth <= found.viewport && found.rowsClipped === 0,
              JSON.stringify(found));
    await context.close();
  }
});

// The accessibility tree's nodes under the screen, and every live region
// of the page, by the DOM nodes they stand for.
async function accessibility(page) {
  const client = await page.createCDPSession();
  const {nodes} = await client.send('Accessibility.getFullAXTree');
  const {root} = await client.send('DOM.getDocument', {depth: -1});
  const ids = {};
  const walk = (node) => {
    if (node.attributes) {
      const at = node.attributes.indexOf('id');
      if (at >= 0) ids[node.backendNodeId] = node.attributes[at + 1];
    }
    for (const child of node.children || []) walk(child);
  };
  walk(root);
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const screen = nodes.find((node) => ids[node.backendDOMNodeId] === 'screen');
  const texts = [];
  const under = (node) => {
    if (!node) return;
    if (node.role?.value === 'StaticText' && !node.ignored) texts.push(node.name?.value);
    for (const child of node.childIds || []) under(byId.get(child));
  };
  under(screen);
  const live = nodes.filter((node) => !node.ignored && (node.properties || []).some(
      (p) => p.name === 'live' && p.value.value !== 'off'))
                   .map((node) => ids[node.backendDOMNodeId] || node.role?.value);
  await client.detach();
  return {texts, live};
}

// What the live region says, each time anew, kept from the page's start.
async function recordAnnouncements(page) {
  await page.evaluateOnNewDocument(() => {
    window.zambrikSaid = [];
    document.addEventListener('DOMContentLoaded', () => {
      const region = document.getElementById('announcer');
      new MutationObserver(() => window.zambrikSaid.push(region.textContent))
          .observe(region, {childList: true, characterData: true, subtree: true});
    });
  });
}

test('a run is heard once: one text per row, and only the prompt and the result line or the report are said', async () => {
  const cases = [
    {query: '', keys: ['3', '+', '4', 'Enter'], wait: 'timed',
     said: ['Type calc>', '3 + 4 = 7']},
    {query: '?cmd=3%2B4', keys: [], wait: 'timed', said: ['3 + 4 = 7']},
    {query: '?cmd=7%5C0', keys: [], wait: 'key',
     said: [/^Division durch Null in Zeile 450 .*\nBeliebige Taste zum Fortsetzen drücken$/]},
  ];
  for (const c of cases) {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await recordAnnouncements(page);
    await page.goto(server.url + 'index.html' + c.query);
    if (c.keys.length > 0) await waitForWait(page, 'line');
    for (const key of c.keys) await page.keyboard.press(key);
    await waitForWait(page, c.wait);
    const tree = await accessibility(page);
    // The rows with text, one node each; the only live region is the one
    // that speaks.
    const shown = (await rows(page)).map(trimmed).filter((row) => row !== '');
    assert.deepEqual(tree.texts.map((text) => text.replace(/ +$/, '')), shown);
    assert.deepEqual(tree.live, ['announcer']);
    await page.keyboard.press('Enter');
    await waitForEnd(page);
    const said = await page.evaluate(() => window.zambrikSaid);
    assert.equal(said.length, c.said.length, JSON.stringify(said));
    c.said.forEach((expected, i) => {
      if (expected instanceof RegExp) {
        assert.match(said[i], expected);
      } else {
        assert.equal(said[i], expected);
      }
    });
    await context.close();
  }
});

test('Continue and a tap on the screen end the wait and answer the key prompt', async () => {
  const touch = VIEWPORTS[1];
  const cases = [
    {query: '?cmd=3%2B4', wait: 'timed', by: 'button', status: 0},
    {query: '?cmd=3%2B4', wait: 'timed', by: 'tap', status: 0},
    {query: '?cmd=7%5C0', wait: 'key', by: 'button', status: 11},
    {query: '?cmd=7%5C0', wait: 'key', by: 'tap', status: 11},
  ];
  for (const c of cases) {
    const {page, context} = await openAt(server, c.query, touch);
    await waitForWait(page, c.wait);
    assert.equal(await page.$eval('#continue', (b) => b.disabled), false);
    if (c.by === 'button') {
      await page.tap('#continue');
    } else {
      await page.tap('#screen');
    }
    assert.equal(await waitForEnd(page), c.status);
    assert.equal(await page.$eval('#continue', (b) => b.disabled), true);
    await context.close();
  }
  // At the prompt, Continue has nothing to answer, and a tap opens the
  // keyboard.
  const {page, context} = await openAt(server, '', touch);
  await waitForWait(page, 'line');
  assert.equal(await page.$eval('#continue', (b) => b.disabled), true);
  await page.tap('#screen');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
  assert.equal(await state(page), 'running');
  await context.close();
});

test('a key held down never starts a run again', async () => {
  // Held at the prompt: the line ends, the repeats end the wait, and the
  // run that ended stays ended with its line in the log.
  {
    const {page, context} = await open('');
    await waitForWait(page, 'line');
    for (const key of ['3', '+', '4']) await page.keyboard.press(key);
    await page.keyboard.down('Enter');
    await waitForRow(page, 3, '3 + 4 = 7');
    for (let i = 0; i < 10; i++) await page.keyboard.down('Enter');  // repeats
    assert.equal(await waitForEnd(page), 0);
    for (let i = 0; i < 10; i++) await page.keyboard.down('Enter');
    await page.keyboard.up('Enter');
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await state(page), 'ended');
    assert.deepEqual((await logBytes(page)).stored, bytesOf('3 + 4 = 7\r\n'));
    await context.close();
  }
  // Repeats of a key that went down before the page (Enter in the
  // address) are nobody's: the wait goes on; a new press ends it, and its
  // own repeats after the end start nothing.
  {
    const {page, context} = await open('?cmd=3%2B4');
    await waitForRow(page, 3, '3 + 4 = 7');
    const client = await page.createCDPSession();
    const repeat = {type: 'keyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13,
                    autoRepeat: true};
    for (let i = 0; i < 10; i++) await client.send('Input.dispatchKeyEvent', repeat);
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await state(page), 'running');
    await page.keyboard.down('Enter');
    assert.equal(await waitForEnd(page), 0);
    for (let i = 0; i < 10; i++) await page.keyboard.down('Enter');
    await page.keyboard.up('Enter');
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await state(page), 'ended');
    await context.close();
  }
});

// A paste of `text` on the page, as the browser gives it.
async function paste(page, text) {
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    (document.activeElement || document.body).dispatchEvent(
        new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
  }, text);
}

test('pasted text is typed as keys, its line ends as Enter', async () => {
  const cases = [
    {text: '3+4\r\n', result: '3 + 4 = 7', line: 'Type calc>3+4'},
    {text: '6:4\n', result: '6 : 4 = 1.5', line: 'Type calc>6:4'},
    {text: 'sqr 16\r', result: 'sqr(16) = 4', line: 'Type calc>SQR 16'},
  ];
  for (const c of cases) {
    const {page, context} = await open('');
    await waitForWait(page, 'line');
    await paste(page, c.text);
    await waitForRow(page, 3, c.result);
    assert.equal(trimmed((await rows(page))[0]), c.line);
    await page.keyboard.press('Escape');
    await waitForEnd(page);
    await context.close();
  }
  // Ctrl+V takes the clipboard's text; Ctrl+V is no key of its own.
  const context = await chromium.browser.createBrowserContext();
  await context.overridePermissions(server.url.slice(0, -1),
                                    ['clipboard-read', 'clipboard-write',
                                     'clipboard-sanitized-write']);
  const page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(server.url + 'index.html');
  await waitForWait(page, 'line');
  await page.evaluate(() => navigator.clipboard.writeText('2*3\n'));
  await page.keyboard.down('Control');
  await page.keyboard.press('v');
  await page.keyboard.up('Control');
  await waitForRow(page, 3, '2 * 3 = 6');
  assert.equal(trimmed((await rows(page))[0]), 'Type calc>2*3');
  // A right click on the screen puts the field that takes a paste under
  // the pointer, so that the menu there offers Paste.
  await page.keyboard.press('Escape');
  await waitForEnd(page);
  await page.keyboard.press('Enter');
  await waitForWait(page, 'line');
  const box = await page.$eval('#screen', (s) => {
    const r = s.getBoundingClientRect();
    return {x: r.left + 200, y: r.top + 100};
  });
  await page.mouse.click(box.x, box.y, {button: 'right'});
  const field = await page.evaluate(() => {
    const r = document.getElementById('keys').getBoundingClientRect();
    return {focused: document.activeElement.id, x: r.left, y: r.top};
  });
  assert.equal(field.focused, 'keys');
  assert.ok(Math.abs(field.x - box.x) <= 1 && Math.abs(field.y - box.y) <= 1,
            JSON.stringify(field));
  await paste(page, '1+2\n');
  await waitForRow(page, 3, '1 + 2 = 3');
  await context.close();
});

test('Tab moves the focus, Ctrl+I types a tab, and keys that give the program nothing are the browser\'s', async () => {
  const {page, context} = await open('');
  await waitForWait(page, 'line');
  await page.evaluate(() => {
    window.zambrikDefaults = [];
    window.addEventListener('keydown', (event) => {
      if (!['Control', 'Shift', 'Meta'].includes(event.key)) {
        window.zambrikDefaults.push([event.key, event.defaultPrevented]);
      }
    });
  });
  // A click on the screen gives it the focus; Tab leaves it, Shift+Tab
  // comes back.
  await page.click('#screen');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  await page.keyboard.press('Tab');
  assert.notEqual(await page.evaluate(() => document.activeElement.id), 'screen');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  const chords = [['Control', '0'], ['Control', '='], ['Control', 'Tab'], ['Meta', 'r'],
                  ['Control', 'i'], [null, '1']];
  for (const [modifier, key] of chords) {
    if (modifier) await page.keyboard.down(modifier);
    await page.keyboard.press(key);
    if (modifier) await page.keyboard.up(modifier);
  }
  // Ctrl+I's tab goes to the next tab stop, column 17.
  await waitForRow(page, 1, 'Type calc>      1');
  assert.deepEqual(await page.evaluate(() => window.zambrikDefaults), [
    ['Tab', false], ['Tab', false],
    ['0', false], ['=', false], ['Tab', false], ['r', false],
    ['i', true], ['1', true],
  ]);
  // The page names the key.
  assert.match(await page.$eval('main', (m) => m.textContent), /to type a tab into the command,\s+press Ctrl\+I/);
  await page.keyboard.press('Escape');
  await waitForEnd(page);
  await context.close();
});

test('a click that selects keeps its selection, and Copy copies the result line', async () => {
  const context = await chromium.browser.createBrowserContext();
  await context.overridePermissions(server.url.slice(0, -1),
                                    ['clipboard-read', 'clipboard-write',
                                     'clipboard-sanitized-write']);
  const page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(server.url + 'index.html?cmd=3%2B4');
  await waitForRow(page, 3, '3 + 4 = 7');
  const row = await page.$eval('#screen .row:nth-child(3)', (r) => {
    const box = r.getBoundingClientRect();
    return {left: box.left, y: box.top + box.height / 2, cell: box.width / 80};
  });
  await page.mouse.move(row.left + 1, row.y);
  await page.mouse.down();
  await page.mouse.move(row.left + row.cell * 9 - 1, row.y, {steps: 5});
  await page.mouse.up();
  assert.equal(await page.evaluate(() => window.getSelection().toString()), '3 + 4 = 7');
  assert.equal(await state(page), 'running');  // the click answered nothing
  await page.click('#copy');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '3 + 4 = 7');
  assert.equal(await page.evaluate(() => window.getSelection().toString()), '3 + 4 = 7');
  await context.close();
});

// Fills the page's storage until even one more character does not fit.
async function fillStorage(page) {
  await page.evaluate(() => {
    let size = 1 << 20;
    let n = 0;
    while (size >= 1) {
      try {
        localStorage.setItem(String.fromCharCode(0x100 + n), 'x'.repeat(size));
        n++;
      } catch (e) {
        size = Math.floor(size / 2);
      }
    }
  });
}

test('full storage keeps the old log whole: both views and the download agree', async () => {
  const context = await chromium.browser.createBrowserContext();
  const first = (await open('?cmd=2*3', context)).page;
  await waitForRow(first, 3, '2 * 3 = 6');
  await first.keyboard.press('Enter');
  assert.equal(await waitForEnd(first), 0);
  await fillStorage(first);
  await first.close();
  // A longer line than the old one, with no room for it.
  const {page} = await open('?cmd=123456789*987654321', context);
  await waitForRow(page, 3, '123456789 * 987654321 = 1.219326311126353D+17');
  await page.keyboard.press('Enter');
  await waitForText(page, '#result', 'Diskette/Festplatte voll in Zeile 450');
  assert.match(await page.$eval('#storage-note', (n) => n.hidden ? '' : n.textContent), /full.*error 61/);
  await page.keyboard.press('Enter');
  assert.equal(await waitForEnd(page), 61);
  for (const view of [page, (await open('', context)).page]) {
    const log = await logBytes(view);
    assert.deepEqual(log.stored, bytesOf('2 * 3 = 6\r\n'));
    assert.deepEqual(log.downloaded, bytesOf('2 * 3 = 6\r\n'));
    assert.equal(log.shown, '2 * 3 = 6\r\n');
  }
  await context.close();
});

test('other tabs and a page restored from the history show the current line', async () => {
  const context = await chromium.browser.createBrowserContext();
  const other = (await open('', context)).page;
  await waitForWait(other, 'line');
  const restored = (await open('?cmd=1%2B1', context)).page;
  await waitForRow(restored, 3, '1 + 1 = 2');
  await restored.keyboard.press('Enter');
  await waitForEnd(restored);
  await restored.evaluate(() => {
    sessionStorage.setItem('restored', '');
    window.addEventListener('pageshow', (event) => {
      if (event.persisted) sessionStorage.setItem('restored', 'yes');
    });
  });
  await restored.goto(server.url + 'zambrik.html');
  // Meanwhile a third page writes a new line.
  const writer = (await open('?cmd=2*3', context)).page;
  await waitForRow(writer, 3, '2 * 3 = 6');
  await writer.keyboard.press('Enter');
  await waitForEnd(writer);
  await waitForText(other, '#log', '2 * 3 = 6');
  assert.deepEqual((await logBytes(other)).downloaded, bytesOf('2 * 3 = 6\r\n'));
  await restored.goBack();
  await waitForText(restored, '#log', '2 * 3 = 6');
  assert.deepEqual((await logBytes(restored)).downloaded, bytesOf('2 * 3 = 6\r\n'));
  // It came from the back-forward cache, not from a new load.
  assert.equal(await restored.evaluate(() => sessionStorage.getItem('restored')), 'yes');
  await context.close();
});

test('the page says what it does while it loads, without scripts, from a file, and when a file is missing', async () => {
  // Loading: the program comes late.
  const slow = await serve(SITE, {delays: {'zambrik.wasm': 1500}});
  {
    const {page, context} = await openAt(slow, '?cmd=3%2B4');
    assert.equal(await page.$eval('#status', (s) => s.textContent), 'Loading ZAMBRIK…');
    assert.ok(await page.$eval('#status', (s) => s.getBoundingClientRect().height > 0));
    await waitForRow(page, 3, '3 + 4 = 7', 8000);
    assert.equal(await page.$eval('#status', (s) => s.getBoundingClientRect().height), 0);
    await context.close();
  }
  await slow.close();
  // No scripts.
  {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.setJavaScriptEnabled(false);
    await page.goto(server.url + 'index.html');
    assert.match(await page.evaluate(() => document.body.innerText), /allow JavaScript for this page/);
    await context.close();
  }
  // From the disk.
  {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.goto('file://' + path.resolve(SITE, 'index.html'));
    await waitForText(page, '#status', 'python3 -m http.server');
    assert.equal(await state(page), 'failed');
    await context.close();
  }
  // A file missing from the server.
  for (const name of ['zambrik.wasm', 'zambrik.js']) {
    const broken = await serve(SITE, {missing: [name]});
    const {page, context} = await openAt(broken, '?cmd=3%2B4');
    await waitForText(page, '#status', `The file ${name} could not be loaded`);
    assert.equal(await state(page), 'failed');
    assert.doesNotMatch(await page.$eval('#status', (s) => s.textContent), /ASSERTIONS|TypeError/);
    await context.close();
    await broken.close();
  }
});

test('300 runs on one page come from one compile: zambrik.wasm is fetched once', async () => {
  const counted = await serve(SITE);
  const {page, context} = await openAt(counted, '');
  for (let i = 0; i < 300; i++) {
    await waitForWait(page, 'line');
    await page.keyboard.press('Escape');
    await waitForEnd(page);
    await page.keyboard.press('Enter');
  }
  await waitForWait(page, 'line');
  for (const key of ['3', '+', '4', 'Enter']) await page.keyboard.press(key);
  await waitForRow(page, 3, '3 + 4 = 7');
  // The page's fetch; the offline copy's own is the second at most.
  assert.ok(counted.requests['/zambrik.wasm'] <= 2, JSON.stringify(counted.requests));
  const pageFetches = await page.evaluate(() => performance.getEntriesByType('resource')
                                                    .filter((e) => e.name.endsWith('/zambrik.wasm'))
                                                    .length);
  assert.equal(pageFetches, 1);
  await context.close();
  await counted.close();
});

test('offline: the page installs and a reload with the network cut runs 3+4', async () => {
  const site = await serve(SITE);
  const {page, context} = await openAt(site, '?cmd=1%2B1');
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    return (await fetch(link.href)).json();
  });
  assert.equal(manifest.name, 'ZAMBRIK');
  assert.ok(manifest.icons.length > 0 && manifest.start_url);
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
  });
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null ||
                                   document.body.dataset.state !== 'loading');
  const cached = await page.evaluate(async () => {
    const names = await caches.keys();
    const cache = await caches.open(names[0]);
    return {names, files: (await cache.keys()).map((r) => new URL(r.url).pathname).sort()};
  });
  assert.equal(cached.names.length, 1);
  assert.match(cached.names[0], /^zambrik-\d+\.\d+\.\d+-[0-9a-f]{16}$/);
  for (const name of ['/index.html', '/page.css', '/page.js', '/zambrik.js', '/zambrik.wasm',
                      '/zambrik.html']) {
    assert.ok(cached.files.includes(name), JSON.stringify(cached.files));
  }
  await site.close();
  await page.goto(site.url + 'index.html?cmd=3%2B4');
  await waitForRow(page, 3, '3 + 4 = 7');
  await page.keyboard.press('Enter');
  assert.equal(await waitForEnd(page), 0);
  await context.close();
});

test('a German report has its English meaning beside it, and a typed command goes into the address', async () => {
  const cases = [
    {query: '?cmd=7%5C0', meaning: /“Division durch Null” means “Division by zero”\..*“Beliebige Taste zum Fortsetzen drücken” means “Press any key to continue”\./},
    {query: '?cmd=1e308*10', meaning: /“Überlauf” means “Overflow”/},
  ];
  for (const c of cases) {
    const {page, context} = await open(c.query);
    await waitForWait(page, 'key');
    const meaning = await page.$eval('#meaning', (m) => ({text: m.textContent, hidden: m.hidden,
                                                         lang: m.closest('[lang]').lang}));
    assert.match(meaning.text, c.meaning);
    assert.equal(meaning.hidden, false);
    assert.equal(meaning.lang, 'en');
    // The screen keeps the program's bytes: German only.
    assert.doesNotMatch((await rows(page)).join('\n'), /Division by|Overflow/);
    await context.close();
  }
  // The line as the editor holds it: after a Backspace, a line of more
  // than twenty characters leaves its last one on the screen.
  {
    const {page, context} = await open('');
    await waitForWait(page, 'line');
    for (const key of [...'1234567890+12345678901', 'Backspace', 'Enter']) {
      await page.keyboard.press(key);
    }
    await waitForWait(page, 'timed');
    assert.equal(trimmed((await rows(page))[0]), 'Type calc>1234567890+12345678901');
    assert.equal(await page.evaluate(() => location.search), '?cmd=1234567890%2B1234567890');
    await context.close();
  }
  const {page, context} = await open('');
  await waitForWait(page, 'line');
  for (const key of ['s', 'q', 'r', ' ', '1', '6', 'Enter']) await page.keyboard.press(key);
  await waitForRow(page, 3, 'sqr(16) = 4');
  assert.equal(await page.evaluate(() => location.search), '?cmd=SQR%2016');
  assert.equal(await page.$eval('#meaning', (m) => m.hidden), true);
  await page.keyboard.press('Enter');
  await waitForEnd(page);
  // The address, loaded, runs it again.
  await page.reload();
  await waitForRow(page, 3, 'sqr(16) = 4');
  assert.equal(trimmed((await rows(page))[1]), 'Cmdline=zambrik SQR 16');
  await context.close();
});

// Forced colours on or off, as a system's high-contrast setting gives them.
async function forceColours(page, value) {
  const client = await page.createCDPSession();
  await client.send('Emulation.setEmulatedMedia',
                    {features: [{name: 'forced-colors', value}]});
  return client;
}

// axe-core in the page: the rules that find a violation, with where.
async function axeViolations(page) {
  await page.addScriptTag({path: require.resolve('axe-core/axe.min.js')});
  return page.evaluate(async () => {
    const results = await window.axe.run(document, {resultTypes: ['violations']});
    return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
  });
}

test('axe-core finds no violation in any state of the page, nor on the manual', async () => {
  const slow = await serve(SITE, {delays: {'zambrik.wasm': 3000}});
  const states = [
    {name: 'loading', site: slow, query: '?cmd=3%2B4', ready: (page) => page.waitForSelector('#status')},
    {name: 'prompt', query: '', ready: (page) => waitForWait(page, 'line')},
    {name: 'wait', query: '', ready: async (page) => {
      await waitForWait(page, 'line');
      for (const key of ['3', '+', '4', 'Enter']) await page.keyboard.press(key);
      await waitForWait(page, 'timed');
    }},
    {name: 'result', query: '?cmd=3%2B4', ready: (page) => waitForText(page, '#result', '3 + 4 = 7')},
    {name: 'report', query: '?cmd=7%5C0', ready: (page) => waitForWait(page, 'key')},
    {name: 'list', query: '?cmd=%3F', ready: (page) => waitForWait(page, 'timed')},
    {name: 'ended', query: '?cmd=3%2B4', ready: async (page) => {
      await waitForWait(page, 'timed');
      await page.keyboard.press('Enter');
      await waitForEnd(page);
    }},
  ];
  for (const s of states) {
    const {page, context} = await openAt(s.site || server, s.query);
    await s.ready(page);
    assert.deepEqual(await axeViolations(page), [], s.name);
    await context.close();
  }
  await slow.close();
  const {page, context} = await openAt(server, '');
  await page.goto(server.url + 'zambrik.html');
  assert.deepEqual(await axeViolations(page), [], 'the manual');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
  assert.equal(await page.$$eval('main', (m) => m.length), 1);
  await context.close();
});

test('forced colours keep the cursor and the screen\'s edges; one h1, and each part\'s language', async () => {
  const {page, context} = await open('');
  await waitForWait(page, 'line');
  for (const colours of ['none', 'active']) {
    await forceColours(page, colours);
    const look = await page.evaluate(() => {
      const screen = document.getElementById('screen');
      const cursor = screen.querySelector('.cursor');
      const s = getComputedStyle(screen);
      const c = getComputedStyle(cursor);
      const box = cursor.getBoundingClientRect();
      return {forced: matchMedia('(forced-colors: active)').matches,
              cursor: c.backgroundColor, screen: s.backgroundColor,
              border: s.borderTopColor, borderWidth: parseFloat(s.borderTopWidth),
              visible: box.width > 0 && box.height > 0};
    });
    assert.equal(look.forced, colours === 'active');
    assert.ok(look.visible, JSON.stringify(look));
    assert.notEqual(look.cursor, look.screen, JSON.stringify(look));
    assert.notEqual(look.cursor, 'rgba(0, 0, 0, 0)', JSON.stringify(look));
    if (colours === 'active') {
      assert.ok(look.borderWidth >= 1 && look.border !== 'rgba(0, 0, 0, 0)' &&
                look.border !== look.screen, JSON.stringify(look));
    }
  }
  const parts = await page.evaluate(() => ({
    h1: document.querySelectorAll('h1').length,
    page: document.documentElement.lang,
    screen: document.getElementById('screen').lang,
    result: document.getElementById('result').lang,
    log: document.getElementById('log').lang,
    keys: document.querySelector('main > p:not([lang])') !== null,
  }));
  assert.deepEqual(parts, {h1: 1, page: 'en', screen: 'de', result: 'de', log: 'de', keys: true});
  await context.close();
});

test('no page threw an error', () => {
  assert.deepEqual(pageErrors, []);
});
