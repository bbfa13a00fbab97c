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

// The screen's 25 rows, from the element's text.
async function rows(page) {
  const text = await page.$eval('#screen', (screen) => screen.textContent);
  return text.split('\n');
}

function trimmed(row) {
  return row.replace(/ +$/, '');
}

async function waitForRow(page, row, text, timeout = 5000) {
  await page.waitForFunction(
      (row, text) => {
        const rows = document.getElementById('screen').textContent.split('\n');
        return rows[row - 1] !== undefined &&
            rows[row - 1].replace(/ +$/, '') === text;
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
    const stored = localStorage.getItem('zambrik:zambrik.txt');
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
      const screen = document.getElementById('screen');
      if (times.shown === undefined && screen) {
        const line = screen.textContent.split('\n')[row - 1];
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
    const cell = (row, column) => document.querySelectorAll('#screen .row')[row - 1]
                                      .children[column - 1].getBoundingClientRect();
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
    lang: p.lang,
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

test('no page threw an error', () => {
  assert.deepEqual(pageErrors, []);
});
