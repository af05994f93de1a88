// Browser test of the example site: starts the built server in a temporary
// copy of examples/site on a free 127.0.0.1 port, drives Debian's chromium
// (headless, fresh profile) through every page reachable from the home page,
// and checks that the page script brings the converter's HTML to life: lazy
// images and their fallback, folding lists, code sample tabs, the language
// switch; last it saves a screenshot of the home page.
//
//   node site.test.mjs [--update-screenshot]
//
// Environment: ZEL_BINARY (default build/zel), CHROMIUM (default
// /usr/bin/chromium). Artefacts (the home page screenshot, the server's
// output) go to tests/browser/artefacts/. With --update-screenshot the home
// page screenshot is also copied to docs/example-site.png for the README.
// Exits non-zero when any check fails.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const repository = path.resolve(here, '..', '..');
const binary = process.env.ZEL_BINARY || path.join(repository, 'build', 'zel');
const browserPath = process.env.CHROMIUM || '/usr/bin/chromium';
const siteSource = path.join(repository, 'examples', 'site');
const artefacts = path.join(here, 'artefacts');
const committedScreenshot = path.join(repository, 'docs', 'example-site.png');

const CHROMIUM_ARGUMENTS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];
// The licence badges are the only pictures the site does not ship: the
// licence component names them on the licences' own hosts. The test answers
// those requests itself, so that it needs no network; any other request that
// leaves 127.0.0.1 is a fault of the site.
const BADGE_HOSTS = ['www.gnu.org', 'i.creativecommons.org'];
const BADGE_STAND_IN = '<svg xmlns="http://www.w3.org/2000/svg" width="88" height="31">' +
  '<rect width="88" height="31" rx="3" fill="#555"/></svg>';
const FALLBACK_PAGE = 'browser-test-fallback.n.md';
const MAX_PAGES = 100;
const SERVER_START_MS = 15000;
const READY_MS = 15000;

// ------------------------------------------------------------- reporting

const results = [];

async function check(name, body) {
  try {
    await body();
    results.push({ name, ok: true });
    console.log(`ok - ${name}`);
  } catch (error) {
    results.push({ name, ok: false });
    console.log(`not ok - ${name}\n    ${String(error.message || error).replace(/\n/g, '\n    ')}`);
  }
}

function expect(condition, message) {
  if (!condition) throw new Error(message);
}

// ---------------------------------------------------------------- server

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

// The site's settings fix its port; the copy gets the free one instead.
function copySite(port) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zel-browser-site-'));
  fs.cpSync(siteSource, folder, { recursive: true });
  const settingsFile = path.join(folder, 'Zel.srv.settings.json');
  const settings = JSON.parse(fs.readFileSync(settingsFile, 'utf8'));
  for (const server of Object.values(settings.http_servers || {})) {
    server.host = '127.0.0.1';
    server.port = port;
  }
  fs.writeFileSync(settingsFile, JSON.stringify(settings, null, 2));
  // A page that no link leads to, whose image must fall back to its second
  // source: the first one does not exist.
  fs.writeFileSync(path.join(folder, 'Pages', FALLBACK_PAGE),
    '```nvl-options\ntitle = Fallback\n```\n\n```nvl\n' +
    '((!image "/images/missing.svg /images/harbour.svg" "A boat"))\n```\n');
  return folder;
}

async function startServer(folder, port) {
  const output = fs.openSync(path.join(artefacts, 'server.out.log'), 'w');
  const errors = fs.openSync(path.join(artefacts, 'server.err.log'), 'w');
  const server = spawn(binary, [], { cwd: folder, stdio: ['ignore', output, errors] });
  let exited = false;
  server.once('exit', () => { exited = true; });
  const deadline = Date.now() + SERVER_START_MS;
  while (Date.now() < deadline && !exited) {
    if (await accepts(port)) return server;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  server.kill('SIGKILL');
  throw new Error(`the server did not listen on 127.0.0.1:${port} (see ${artefacts}/server.*.log)`);
}

function stopServer(server) {
  return new Promise((resolve) => {
    if (!server || server.exitCode !== null || server.signalCode !== null) return resolve();
    const timer = setTimeout(() => server.kill('SIGKILL'), 3000);
    server.once('exit', () => { clearTimeout(timer); resolve(); });
    server.kill('SIGTERM');
  });
}

// --------------------------------------------------------------- browser

// Opens one page and collects everything that went wrong while it loaded:
// console errors, uncaught exceptions, failed or refused requests.
async function openPage(context, url) {
  const page = await context.newPage();
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`exception: ${error.message}`));
  page.on('requestfailed', (request) =>
    problems.push(`request failed: ${request.url()} ${request.failure()?.errorText || ''}`));
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
  });
  const response = await page.goto(url, { waitUntil: 'load' });
  if (!response || response.status() !== 200) {
    problems.push(`HTTP ${response ? response.status() : 'no answer'} for the page itself`);
  }
  await page.waitForSelector('html[data-zel-ready="true"]', { timeout: READY_MS, state: 'attached' });
  return { page, problems };
}

// Scrolls through the whole page so that every lazy image comes into view,
// then waits until none is still loading.
async function revealImages(page) {
  await page.evaluate(async () => {
    const step = Math.max(200, window.innerHeight / 2);
    for (let y = 0; y < document.body.scrollHeight; y += step) {
      window.scrollTo(0, y);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    window.scrollTo(0, 0);
  });
  await page.waitForFunction(() => !document.querySelector(
    ':is(.emd-image, span.image)[data-status="loading"]'), null, { timeout: READY_MS });
  await page.waitForLoadState('networkidle');
}

async function sameSiteLinks(page, origin) {
  const hrefs = await page.$$eval('a[href]', (anchors) => anchors.map((anchor) => anchor.href));
  return hrefs
    .map((href) => new URL(href))
    .filter((url) => url.origin === origin)
    .map((url) => url.pathname);
}

// ------------------------------------------------------------------ main

async function main() {
  fs.mkdirSync(artefacts, { recursive: true });
  expect(fs.existsSync(binary), `no server binary at ${binary}: build it first`);
  expect(fs.existsSync(browserPath), `no browser at ${browserPath}: run scripts/install.sh`);

  const port = await freePort();
  const folder = copySite(port);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zel-browser-profile-'));
  const origin = `http://127.0.0.1:${port}`;
  let server;
  let context;
  try {
    server = await startServer(folder, port);
    context = await chromium.launchPersistentContext(profile, {
      executablePath: browserPath,
      headless: true,
      args: CHROMIUM_ARGUMENTS,
      viewport: { width: 1280, height: 860 },
      locale: 'en-US',
    });
    const outside = [];
    await context.route('**/*', (route) => {
      const url = new URL(route.request().url());
      if (url.origin === origin) return route.continue();
      outside.push(url.href);
      if (BADGE_HOSTS.includes(url.hostname)) {
        return route.fulfill({ status: 200, contentType: 'image/svg+xml', body: BADGE_STAND_IN });
      }
      return route.abort('blockedbyclient');
    });

    // Every page reachable from the home page, each loaded on its own.
    const visited = new Set();
    const queue = ['/'];
    while (queue.length > 0 && visited.size < MAX_PAGES) {
      const pagePath = queue.shift();
      if (visited.has(pagePath)) continue;
      visited.add(pagePath);
      await check(`page ${pagePath} loads with no console error`, async () => {
        const { page, problems } = await openPage(context, origin + pagePath);
        try {
          await revealImages(page);
          for (const link of await sameSiteLinks(page, origin)) {
            if (!visited.has(link) && !queue.includes(link)) queue.push(link);
          }
          expect(problems.length === 0, problems.join('\n'));
        } finally {
          await page.close();
        }
      });
    }
    await check('the guide reaches every page of the example site', async () => {
      const pages = [];
      const walk = (folderPath, prefix) => {
        for (const entry of fs.readdirSync(folderPath, { withFileTypes: true })) {
          if (entry.isDirectory()) walk(path.join(folderPath, entry.name), `${prefix}${entry.name}/`);
          else if (entry.name.endsWith('.n.md') && entry.name !== 'index.n.md') pages.push(prefix + entry.name);
        }
      };
      walk(path.join(siteSource, 'Pages'), '/');
      // The not-found page answers missing addresses; no link needs to lead there.
      const applications = JSON.parse(fs.readFileSync(path.join(siteSource, 'JSON', 'Zel.applications.json'), 'utf8'));
      const notFound = Object.values(applications).map((application) =>
        String(application.not_found || '').replace(/^\/Pages/, ''));
      const missing = pages.filter((page) => !visited.has(page) && !notFound.includes(page));
      expect(missing.length === 0, `not linked from any page: ${missing.join(', ')}`);
    });
    await check('nothing but the licence badges is asked from outside 127.0.0.1', async () => {
      const foreign = outside.filter((url) => !BADGE_HOSTS.includes(new URL(url).hostname));
      expect(foreign.length === 0, foreign.join('\n'));
    });

    await check('a lazy image shows its real source', async () => {
      const { page, problems } = await openPage(context, `${origin}/guide/media.n.md`);
      try {
        const served = await (await page.request.get(`${origin}/guide/media.n.md`)).text();
        expect(served.includes('<img src="/images/Nuvel.png"'), 'the server did not write the placeholder');
        const host = page.locator('.emd-image[data-type="image"]').first();
        const img = host.locator('img[data-sources]');
        await host.scrollIntoViewIfNeeded();
        await page.waitForFunction((element) => element.dataset.status === 'loaded',
          await host.elementHandle(), { timeout: READY_MS });
        const shown = await img.evaluate((element) => ({
          source: element.currentSrc, width: element.naturalWidth, index: element.dataset.i,
        }));
        expect(new URL(shown.source).pathname === '/images/landscape.svg',
          `the image shows ${shown.source}`);
        expect(shown.width > 0, 'the image has no pixels');
        expect(shown.index === '0', `data-i is ${shown.index}`);
        expect(problems.length === 0, problems.join('\n'));
      } finally {
        await page.close();
      }
    });

    await check('a lazy image falls back to its next source', async () => {
      const { page, problems } = await openPage(context, `${origin}/${FALLBACK_PAGE}`);
      try {
        const host = page.locator('.emd-image').first();
        await page.waitForFunction((element) => element.dataset.status === 'loaded',
          await host.elementHandle(), { timeout: READY_MS });
        const shown = await host.locator('img[data-sources]').evaluate((element) => ({
          source: element.currentSrc, index: element.dataset.i,
        }));
        expect(new URL(shown.source).pathname === '/images/harbour.svg', `the image shows ${shown.source}`);
        expect(shown.index === '1', `data-i is ${shown.index}`);
        const unexpected = problems.filter((problem) => !problem.includes('404') && !problem.includes('missing.svg'));
        expect(unexpected.length === 0, unexpected.join('\n'));
      } finally {
        await page.close();
      }
    });

    await check('the interface switches to the second language', async () => {
      const { page, problems } = await openPage(context, `${origin}/guide/code.n.md`);
      try {
        const home = page.locator('nav.main-menu span[data-i18n="home"]');
        expect(await home.textContent() === 'Home', 'the menu is not in English at first');
        await page.locator('.language-switch button[data-language="spanish"]').click();
        expect(await home.textContent() === 'Inicio', `the menu label reads ${await home.textContent()}`);
        expect(await page.locator('html').getAttribute('lang') === 'es', 'the page language is not "es"');
        const copyright = await page.locator('.license.copyright').textContent();
        expect(copyright.includes('Todos los derechos reservados.'), `the copyright reads ${copyright}`);
        await page.locator('.language-switch button[data-language="english"]').click();
        expect(await home.textContent() === 'Home', 'the menu does not come back to English');
        expect(problems.length === 0, problems.join('\n'));
      } finally {
        await page.evaluate(() => localStorage.clear());
        await page.close();
      }
    });

    await check('a missing page answers 404 with the site\'s own page', async () => {
      const page = await context.newPage();
      try {
        const response = await page.goto(`${origin}/no/such/page`);
        expect(response.status() === 404, `status ${response.status()}`);
        await page.waitForSelector('html[data-zel-ready="true"]', { timeout: READY_MS, state: 'attached' });
        const title = await page.locator('h1.nvl-title').textContent();
        expect(title.trim().startsWith('Page not found'), `the page says ${title}`);
      } finally {
        await page.close();
      }
    });

    await check('a folded list opens on click', async () => {
      const { page, problems } = await openPage(context, `${origin}/guide/lists.n.md`);
      try {
        const list = page.locator('.nvl-list[data-deployed="false"]').first();
        expect(await list.count() === 1, 'no folded list on the lists page');
        expect(!(await list.isVisible()), 'the folded list is visible before the click');
        const item = page.locator('li.nvl-foldable', { has: list }).first();
        expect(await item.getAttribute('aria-expanded') === 'false', 'the item is not marked folded');
        await item.click();
        const opened = page.locator('li.nvl-foldable[aria-expanded="true"] > .nvl-list[data-deployed="true"]').first();
        await opened.waitFor({ state: 'visible', timeout: 5000 });
        expect(problems.length === 0, problems.join('\n'));
      } finally {
        await page.close();
      }
    });

    await check('a code sample tab switches the code shown', async () => {
      const { page, problems } = await openPage(context, `${origin}/guide/code.n.md`);
      try {
        const sample = page.locator('[data-processed="true"]:has(> nav.languages)').first();
        const tabs = sample.locator('nav.languages li[data-language]');
        const blocks = sample.locator(':scope > .content > .nvl-code-block');
        expect(await tabs.count() >= 2, 'the code sample has fewer than two tabs');
        expect(await tabs.nth(0).getAttribute('data-selected') === 'true', 'the first tab is not chosen');
        expect(await blocks.nth(1).isHidden(), 'the second language shows before the click');
        await tabs.nth(1).click();
        expect(await tabs.nth(1).getAttribute('data-selected') === 'true', 'the second tab is not chosen');
        expect(await tabs.nth(0).getAttribute('data-selected') === 'false', 'the first tab stays chosen');
        expect(await blocks.nth(1).isVisible(), 'the second language is not shown');
        expect(await blocks.nth(0).isHidden(), 'the first language is still shown');
        expect(problems.length === 0, problems.join('\n'));
      } finally {
        await page.close();
      }
    });

    await check('the home page screenshot is saved', async () => {
      const { page, problems } = await openPage(context, `${origin}/`);
      try {
        await revealImages(page);
        const file = path.join(artefacts, 'home.png');
        await page.screenshot({ path: file });
        expect(fs.statSync(file).size > 0, 'the screenshot is empty');
        if (process.argv.includes('--update-screenshot')) {
          fs.mkdirSync(path.dirname(committedScreenshot), { recursive: true });
          fs.copyFileSync(file, committedScreenshot);
        }
        console.log(`    screenshot: ${file}`);
        expect(problems.length === 0, problems.join('\n'));
      } finally {
        await page.close();
      }
    });
  } finally {
    await context?.close();
    await stopServer(server);
    fs.rmSync(folder, { recursive: true, force: true });
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

try {
  await main();
} catch (error) {
  results.push({ name: 'setting up the browser test', ok: false });
  console.log(`not ok - setting up the browser test\n    ${error.message || error}`);
}
const failed = results.filter((result) => !result.ok).length;
console.log(`browser: ${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
