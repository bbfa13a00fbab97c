// The web page's size and speed: the site's files added up, and the time
// from loading the page to the result on the screen, in headless Chromium
// on this machine, each load in a fresh browser context (nothing cached;
// the server forbids caching), for `index.html?cmd=3%2B4`. The time is the
// page's own clock (performance.now, from the start of the navigation) when
// the screen's third row first reads '3 + 4 = 7'.
//   node bench/measure_web.js SITE [LOADS]
// SITE is a built site (scripts/build-web: build-web/site); the packages
// come from tests/web (npm ci there).
'use strict';

const fs = require('fs');
const path = require('path');

const {launch} = require('../tests/web/browser');
const {serve} = require('../tests/web/serve');

async function main() {
  const site = process.argv[2];
  const loads = Number(process.argv[3] || 20);
  if (!site) throw new Error('usage: node bench/measure_web.js SITE [LOADS]');

  let total = 0;
  for (const name of fs.readdirSync(site).sort()) {
    const size = fs.statSync(path.join(site, name)).size;
    total += size;
    console.log(`${name.padEnd(14)} ${String(size).padStart(8)} bytes`);
  }
  console.log(`${'together'.padEnd(14)} ${String(total).padStart(8)} bytes ` +
              `(${(total / 1024 / 1024).toFixed(3)} MiB)`);

  const server = await serve(site);
  const chromium = await launch();
  const times = [];
  try {
    for (let i = 0; i < loads; i++) {
      const context = await chromium.browser.createBrowserContext();
      const page = await context.newPage();
      await page.evaluateOnNewDocument(() => {
        new MutationObserver((records, observer) => {
          const screen = document.getElementById('screen');
          const row = screen && screen.textContent.split('\n')[2];
          if (row && row.startsWith('3 + 4 = 7')) {
            window.zambrikResultAt = performance.now();
            observer.disconnect();
          }
        }).observe(document, {subtree: true, childList: true,
                              characterData: true});
      });
      await page.goto(server.url + 'index.html?cmd=3%2B4');
      await page.waitForFunction(() => window.zambrikResultAt !== undefined,
                                 {timeout: 10000});
      times.push(await page.evaluate(() => window.zambrikResultAt));
      await context.close();
    }
  } finally {
    await chromium.close();
    await server.close();
  }
  const sorted = [...times].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  console.log(`load to result, ${loads} loads: first ${times[0].toFixed(1)} ms, ` +
              `median ${median.toFixed(1)} ms, fastest ${sorted[0].toFixed(1)} ms, ` +
              `slowest ${sorted[sorted.length - 1].toFixed(1)} ms`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
