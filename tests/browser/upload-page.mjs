// Opens the upload page in headless Chromium, chooses a file in the page's form, submits it and
// checks that the listing the server answers with shows the file.
// Usage: node upload-page.mjs <page URL> <file to upload> <profile folder>
import { chromium } from 'playwright-core';
import path from 'node:path';

const [url, file, profile] = process.argv.slice(2);
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  timeout: 30000,
});
try {
  const page = context.pages()[0] ?? await context.newPage();
  await page.goto(url, { timeout: 15000 });
  await page.setInputFiles('#file', file);
  await Promise.all([page.waitForNavigation({ timeout: 15000 }), page.click('#button')]);
  const name = path.basename(file);
  const links = await page.$$eval('a', (as) => as.map((a) => a.textContent));
  if (!links.includes(name)) {
    console.error(`"${name}" is not listed after the upload: ${JSON.stringify(links)}`);
    process.exitCode = 1;
  } else {
    console.log('listed');
  }
} finally {
  await context.close();
}
