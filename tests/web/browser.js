// The system's Chromium, headless, for the page's tests and benchmark:
// driven by puppeteer-core, in a fresh profile that the end removes.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const CHROMIUM = process.env.ZAMBRIK_CHROMIUM || '/usr/bin/chromium';

// Resolves to {browser, close()}.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zambrik-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update',
    '--disable-sync', `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args,
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

module.exports = {launch};
