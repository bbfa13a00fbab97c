// The web page's figures, in headless Chromium on this machine:
// - the site's files added up;
// - the time from loading `index.html?cmd=3%2B4` to the result on the
//   screen, each load in a fresh browser context: the page's own clock
//   (performance.now, from the start of the navigation) when the screen's
//   third row first reads '3 + 4 = 7';
// - what a screen reader meets: the text nodes of the screen in the
//   accessibility tree, and the live region's announcements in a run of
//   `3+4` typed at the prompt;
// - memory over many runs on one page: the renderer's resident memory
//   (its processes' VmRSS, after a garbage collection) after 10 runs and
//   after RUNS, and how often zambrik.wasm was requested.
//   node bench/measure_web.js SITE [LOADS] [RUNS]
// SITE is a built site (scripts/build-web: build-web/site); the packages
// come from tests/web (npm ci there).
'use strict';

const fs = require('fs');
const path = require('path');

const {launch} = require('../tests/web/browser');
const {serve} = require('../tests/web/serve');

const resultShown = () => {
  const row = document.querySelectorAll('#screen .row')[2];
  return row !== undefined && row.textContent.startsWith('3 + 4 = 7');
};

async function loadTimes(chromium, server, loads) {
  const times = [];
  for (let i = 0; i < loads; i++) {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument((test) => {
      const shown = new Function(`return (${test})()`);
      new MutationObserver((records, observer) => {
        if (document.getElementById('screen') && shown()) {
          window.zambrikResultAt = performance.now();
          observer.disconnect();
        }
      }).observe(document, {subtree: true, childList: true, characterData: true});
    }, resultShown.toString());
    await page.goto(server.url + 'index.html?cmd=3%2B4');
    await page.waitForFunction(() => window.zambrikResultAt !== undefined,
                               {timeout: 10000});
    times.push(await page.evaluate(() => window.zambrikResultAt));
    await context.close();
  }
  return times;
}

async function waitFor(page, wait) {
  await page.waitForFunction((wait) => document.body.dataset.wait === wait,
                             {timeout: 10000}, wait);
}

// The screen's text nodes in the accessibility tree, and the live
// region's changes in a typed run of 3+4.
async function hearing(chromium, server) {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    window.zambrikSaid = 0;
    document.addEventListener('DOMContentLoaded', () => {
      new MutationObserver(() => window.zambrikSaid++)
          .observe(document.getElementById('announcer'),
                   {childList: true, characterData: true, subtree: true});
    });
  });
  await page.goto(server.url + 'index.html');
  await waitFor(page, 'line');
  for (const key of ['3', '+', '4', 'Enter']) await page.keyboard.press(key);
  await waitFor(page, 'timed');
  const screen = await page.$('#screen');
  const tree = await page.accessibility.snapshot({root: screen, interestingOnly: false});
  let texts = 0;
  const walk = (node) => {
    if (node.role === 'StaticText') texts++;
    for (const child of node.children || []) walk(child);
  };
  walk(tree);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.dataset.state === 'ended');
  const said = await page.evaluate(() => window.zambrikSaid);
  await context.close();
  return {texts, said};
}

function residentKiB(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]);
}

// Runs at the prompt, Escape and Enter again, on one page of a browser of
// its own, so that its renderers are this page's.
async function memory(server, runs) {
  const chromium = await launch();
  try {
    const page = await chromium.browser.newPage();
    const client = await page.createCDPSession();
    const renderers = async () => {
      const {processInfo} = await chromium.browser.target().createCDPSession()
                                .then((s) => s.send('SystemInfo.getProcessInfo'));
      return processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
    };
    const measure = async () => {
      await client.send('HeapProfiler.collectGarbage');
      await new Promise((resolve) => setTimeout(resolve, 500));
      await client.send('HeapProfiler.collectGarbage');
      let total = 0;
      for (const pid of await renderers()) total += residentKiB(pid);
      return total;
    };
    await page.goto(server.url + 'index.html');
    const figures = {};
    for (let run = 1; run <= runs; run++) {
      await waitFor(page, 'line');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => document.body.dataset.state === 'ended');
      if (run === 10 || run === runs) figures[run] = await measure();
      await page.keyboard.press('Enter');
    }
    return figures;
  } finally {
    await chromium.close();
  }
}

async function main() {
  const site = process.argv[2];
  const loads = Number(process.argv[3] || 20);
  const runs = Number(process.argv[4] || 300);
  if (!site) throw new Error('usage: node bench/measure_web.js SITE [LOADS] [RUNS]');

  let total = 0;
  for (const name of fs.readdirSync(site).sort()) {
    const size = fs.statSync(path.join(site, name)).size;
    total += size;
    console.log(`${name.padEnd(20)} ${String(size).padStart(8)} bytes`);
  }
  console.log(`${'together'.padEnd(20)} ${String(total).padStart(8)} bytes ` +
              `(${(total / 1024 / 1024).toFixed(3)} MiB)`);

  const server = await serve(site);
  const chromium = await launch();
  try {
    const times = await loadTimes(chromium, server, loads);
    const sorted = [...times].sort((a, b) => a - b);
    const median = sorted[Math.floor(sorted.length / 2)];
    console.log(`load to result, ${loads} loads: first ${times[0].toFixed(1)} ms, ` +
                `median ${median.toFixed(1)} ms, fastest ${sorted[0].toFixed(1)} ms, ` +
                `slowest ${sorted[sorted.length - 1].toFixed(1)} ms`);
    const heard = await hearing(chromium, server);
    console.log(`screen reader: ${heard.texts} text nodes for the screen, ` +
                `${heard.said} announcements for 3+4 typed at the prompt`);
  } finally {
    await chromium.close();
  }
  const before = server.requests['/zambrik.wasm'] || 0;
  const figures = await memory(server, runs);
  const wasm = (server.requests['/zambrik.wasm'] || 0) - before;
  const [early, late] = [figures[10], figures[runs]];
  console.log(`renderer memory: ${(early / 1024).toFixed(1)} MiB after 10 runs, ` +
              `${(late / 1024).toFixed(1)} MiB after ${runs} ` +
              `(${(100 * (late - early) / early).toFixed(1)} %); ` +
              `zambrik.wasm requested ${wasm} times for the page and its offline copy`);
  await server.close();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
