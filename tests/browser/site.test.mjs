// Browser test of the example site: starts the built server in a temporary
// copy of examples/site on a free 127.0.0.1 port, drives Debian's chromium
// (headless, fresh profile) through every page reachable from the home page,
// and checks that the page script brings the converter's HTML to life: lazy
// images and their fallback, folding lists, code sample tabs, syntax
// highlighting, the language switch, the theme switch, the menu button of
// phones. Every page is also seen on a 390 px phone, in the dark theme, by
// axe-core in both themes and with JavaScript turned off. A page whose file
// changes reloads itself. Then it saves screenshots: desktop, dark theme,
// phone, and the three side by side. Last it writes a new site with
// scripts/new-site.sh, serves it, and checks its first page and when live
// reload asks for pages and when it does not.
//
//   node site.test.mjs [--update-screenshot]
//
// Environment: ZEL_BINARY (default build/zel), CHROMIUM (default
// /usr/bin/chromium). Artefacts (the screenshots, the server's output) go to
// tests/browser/artefacts/. With --update-screenshot the composed screenshot
// is also copied to docs/example-site.png for the README.
// Exits non-zero when any check fails.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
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
const newSite = path.join(repository, 'scripts', 'new-site.sh');
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// A host name that is not this machine's, as a real site has: the browser
// leads it to 127.0.0.1.
const FOREIGN_HOST = 'site.example';
const CHROMIUM_ARGUMENTS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  `--host-resolver-rules=MAP ${FOREIGN_HOST} 127.0.0.1`,
];
// The licence badges are the only pictures the site does not ship: the
// licence component names them on the licences' own hosts. The test answers
// those requests itself, so that it needs no network; any other request that
// leaves 127.0.0.1 is a fault of the site.
const BADGE_HOSTS = ['www.gnu.org', 'i.creativecommons.org'];
const BADGE_STAND_IN = '<svg xmlns="http://www.w3.org/2000/svg" width="88" height="31">' +
  '<rect width="88" height="31" rx="3" fill="#555"/></svg>';
const FALLBACK_PAGE = 'browser-test-fallback.n.md';
// A page written in another language than the site's.
const SPANISH_PAGE = 'browser-test-spanish.n.md';
// A page that the live reload check rewrites on disk.
const LIVE_PAGE = 'browser-test-live.n.md';
// Live reload asks once a second: this long without a request shows that it
// does not ask.
const LIVE_RELOAD_QUIET_MS = 2500;
const LIVE_RELOAD_WAIT_MS = 5000;
const MAX_PAGES = 100;
const SERVER_START_MS = 15000;
const READY_MS = 15000;
const DESKTOP = { width: 1280, height: 860 };
const PHONE = { width: 390, height: 844 };
// One row of header: the logo and two round buttons, never a wrapped menu.
const PHONE_HEADER_MAX_PX = 72;
const PLACEHOLDER = '/images/Nuvel.png';
const HIGHLIGHTER = '/vendor/highlight/';
// Code of these types is shown as written (the page script's own list).
const PLAIN_CODE_TYPES = ['', 'text', 'txt', 'plain', 'plaintext'];
const GRAVE_IMPACTS = ['serious', 'critical'];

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
  // The npm packages stay behind: the site serves the copy in Public/vendor.
  fs.cpSync(siteSource, folder, { recursive: true, filter: (source) => path.basename(source) !== 'node_modules' });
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
  fs.writeFileSync(path.join(folder, 'Pages', SPANISH_PAGE),
    '```nvl-options\ntitle = Barco\nlanguage = es\n```\n\n```nvl\n# Un barco en el puerto\n```\n');
  fs.writeFileSync(path.join(folder, 'Pages', LIVE_PAGE), simplePage('First text'));
  return folder;
}

// A title and a paragraph: a title as the last line of a block would be a list.
function simplePage(title, options = '') {
  return `\`\`\`nvl-options\ntitle = ${title}\n${options}\`\`\`\n\n` +
    `\`\`\`nvl\n# ${title}\n\nA page of the browser test.\n\`\`\`\n`;
}

async function startServer(folder, port, name = 'server') {
  const output = fs.openSync(path.join(artefacts, `${name}.out.log`), 'w');
  const errors = fs.openSync(path.join(artefacts, `${name}.err.log`), 'w');
  const server = spawn(binary, [], { cwd: folder, stdio: ['ignore', output, errors] });
  let exited = false;
  server.once('exit', () => { exited = true; });
  const deadline = Date.now() + SERVER_START_MS;
  while (Date.now() < deadline && !exited) {
    if (await accepts(port)) return server;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  server.kill('SIGKILL');
  throw new Error(`the server did not listen on 127.0.0.1:${port} (see ${artefacts}/${name}.*.log)`);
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
// console errors, uncaught exceptions, failed or refused requests; and the
// requests live reload makes, the page's fetches of its own address.
async function openPage(context, url) {
  const page = await context.newPage();
  const problems = [];
  const requested = [];
  const polls = [];
  const address = url.replace(/#.*$/, '');
  const isPoll = (request) => request.resourceType() === 'fetch' && request.url() === address;
  page.on('request', (request) => {
    requested.push(new URL(request.url()).pathname);
    if (isPoll(request)) polls.push(request);
  });
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`exception: ${error.message}`));
  page.on('requestfailed', (request) => {
    const failure = request.failure()?.errorText || '';
    // A poll cut short by a reload of the page is no fault of the site.
    if (isPoll(request) && failure === 'net::ERR_ABORTED') return;
    problems.push(`request failed: ${request.url()} ${failure}`);
  });
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
  });
  const response = await page.goto(url, { waitUntil: 'load' });
  if (!response || response.status() !== 200) {
    problems.push(`HTTP ${response ? response.status() : 'no answer'} for the page itself`);
  }
  await page.waitForSelector('html[data-zel-ready="true"]', { timeout: READY_MS, state: 'attached' });
  return { page, problems, requested, polls };
}

// The polls that name the answer the page holds: every one after the first.
function conditionalPolls(polls) {
  return polls.filter((request) => 'if-none-match' in request.headers());
}

async function until(condition, timeout, message) {
  const deadline = Date.now() + timeout;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(message);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Answers the licence badges' hosts with a stand-in picture, refuses every
// other host, and notes each address asked outside the site.
async function keepToTheSite(context, origins, outside) {
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (origins.includes(url.origin)) return route.continue();
    outside.push(url.href);
    if (BADGE_HOSTS.includes(url.hostname)) {
      return route.fulfill({ status: 200, contentType: 'image/svg+xml', body: BADGE_STAND_IN });
    }
    return route.abort('blockedbyclient');
  });
}

// ----------------------------------------------------------- what is seen

// Relative luminance of a computed CSS colour, "rgb(r, g, b)".
function luminance(colour) {
  const [red, green, blue] = colour.match(/[\d.]+/g).slice(0, 3).map((part) => {
    const value = Number(part) / 255;
    return value <= 0.03928 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * red + 0.7152 * green + 0.0722 * blue;
}

// The colours that make a theme: the page, its text, the header, a code block.
async function themeColours(page) {
  return page.evaluate(() => {
    const colours = (selector, property) => {
      const element = document.querySelector(selector);
      return element ? getComputedStyle(element)[property] : null;
    };
    return {
      page: colours('body', 'backgroundColor'),
      text: colours('body', 'color'),
      header: colours('.site-header', 'backgroundColor'),
      code: colours('.nvl-code-block', 'backgroundColor'),
    };
  });
}

function expectTheme(colours, theme) {
  const dark = theme === 'dark';
  for (const part of ['page', 'header', 'code']) {
    if (colours[part] === null) continue;
    const light = luminance(colours[part]);
    expect(dark ? light < 0.05 : light > 0.75, `the ${part} is ${colours[part]} in the ${theme} theme`);
  }
  const text = luminance(colours.text);
  expect(dark ? text > 0.6 : text < 0.05, `the text is ${colours.text} in the ${theme} theme`);
}

// axe-core's serious and critical findings on the page as it is now.
async function graveAccessibilityFaults(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  const { violations } = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return violations
    .filter((violation) => GRAVE_IMPACTS.includes(violation.impact))
    .map((violation) => `${violation.impact} ${violation.id}: ${violation.help}\n      ` +
      violation.nodes.slice(0, 5).map((node) => node.target.join(' ')).join('\n      '));
}

// Boxes that stick out of the box they stand in: a card wider than its
// column, code or a table that does not scroll inside its own frame.
async function strayBoxes(page) {
  return page.$$eval('fieldset.nvl-code-doc, .nvl-code-block, .nvl-table, figure.nvl-example > div, main.page',
    (boxes) => boxes.filter((box) => box.getClientRects().length > 0).flatMap((box) => {
      const own = box.getBoundingClientRect();
      const frame = box.parentElement.getBoundingClientRect();
      const out = Math.max(own.right - frame.right, frame.left - own.left);
      return out > 1 ? [`${box.tagName.toLowerCase()}.${box.className} sticks out ${Math.round(out)} px`] : [];
    }));
}

// How the page lies in its viewport: sideways overflow, and whether the
// page hides it rather than avoiding it.
async function horizontalLayout(page) {
  return page.evaluate(() => ({
    width: document.documentElement.scrollWidth,
    viewport: window.innerWidth,
    clipped: [document.documentElement, document.body]
      .some((element) => ['hidden', 'clip'].includes(getComputedStyle(element).overflowX)),
  }));
}

function expectNoOverflow(layout) {
  expect(!layout.clipped, 'the page hides its sideways overflow instead of avoiding it');
  expect(layout.width <= layout.viewport, `the page is ${layout.width} px wide in a ${layout.viewport} px viewport`);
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

// Two desktop screenshots stacked, the phone beside them, drawn by the
// browser itself into one picture for the README.
async function composeScreenshots(context, desktops, phone, file) {
  const image = (source, width) =>
    `<img src="data:image/png;base64,${fs.readFileSync(source).toString('base64')}" width="${width}">`;
  const page = await context.newPage();
  try {
    await page.setViewportSize({ width: 1400, height: 800 });
    await page.setContent(`<!DOCTYPE html><style>
      body { margin: 0; background: #d9d3c4; }
      main { display: inline-flex; gap: 28px; align-items: flex-start; padding: 28px; }
      div { display: flex; flex-direction: column; gap: 28px; }
      img { display: block; border-radius: 10px; box-shadow: 0 6px 24px rgba(0, 0, 0, 0.25); }
    </style><main><div>${desktops.map((source) => image(source, 820)).join('')}</div>${image(phone, 504)}</main>`);
    const size = await page.locator('main').boundingBox();
    await page.setViewportSize({ width: Math.ceil(size.width), height: Math.ceil(size.height) });
    await page.locator('main').screenshot({ path: file });
  } finally {
    await page.close();
  }
}

// ------------------------------------------------------------------ main

// Each page once more, as a phone, a visitor without JavaScript and, on the
// desktop page already open, in the dark theme and to axe-core.
async function checkPage(pagePath, origin, contexts, desktop, highlighted) {
  const { page, problems, requested } = desktop;
  await check(`page ${pagePath}: code is highlighted, and only pages with code load the highlighter`, async () => {
    const blocks = await page.$$eval('.nvl-code-block', (found) => found.map((block) => ({
      type: (block.dataset.type || '').trim().toLowerCase(),
      tokens: block.querySelectorAll('pre.content [class^="hljs-"], pre.content [class*=" hljs-"]').length,
    })));
    const coloured = blocks.filter((block) => !PLAIN_CODE_TYPES.includes(block.type));
    const bare = coloured.filter((block) => block.tokens === 0).map((block) => block.type);
    expect(bare.length === 0, `no highlighted token in the code of type ${bare.join(', ')}`);
    const loaded = requested.some((url) => url.startsWith(HIGHLIGHTER));
    expect(loaded === coloured.length > 0, loaded
      ? 'the page loads the highlighter without code to colour' : 'the page has code and no highlighter');
    if (coloured.length > 0) highlighted.push(pagePath);
  });
  await check(`page ${pagePath}: cards, code and tables keep to their column at ${DESKTOP.width} px`, async () => {
    const strays = await strayBoxes(page);
    expect(strays.length === 0, strays.join('\n'));
  });
  await check(`page ${pagePath}: no serious accessibility fault in the light theme`, async () => {
    expectTheme(await themeColours(page), 'light');
    const faults = await graveAccessibilityFaults(page);
    expect(faults.length === 0, faults.join('\n'));
  });
  await check(`page ${pagePath}: the dark theme follows prefers-color-scheme`, async () => {
    await page.emulateMedia({ colorScheme: 'dark' });
    expectTheme(await themeColours(page), 'dark');
  });
  await check(`page ${pagePath}: no serious accessibility fault in the dark theme`, async () => {
    const faults = await graveAccessibilityFaults(page);
    expect(faults.length === 0, faults.join('\n'));
    expect(problems.length === 0, problems.join('\n'));
  });

  await check(`page ${pagePath}: fits a ${PHONE.width} px phone under a one-row header`, async () => {
    const phone = await openPage(contexts.phone, origin + pagePath);
    try {
      expectNoOverflow(await horizontalLayout(phone.page));
      const strays = await strayBoxes(phone.page);
      expect(strays.length === 0, strays.join('\n'));
      const header = await phone.page.locator('.site-header').boundingBox();
      expect(header.height <= PHONE_HEADER_MAX_PX, `the header is ${header.height} px high`);
      expect(await phone.page.locator('#site-menu').isHidden(), 'the menu shows before its button is pressed');
      expect(phone.problems.length === 0, phone.problems.join('\n'));
    } finally {
      await phone.page.close();
    }
  });

  await check(`page ${pagePath}: readable without JavaScript, each image shown once`, async () => {
    const bare = await contexts.noScript.newPage();
    const problems = [];
    bare.on('response', (response) => {
      if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
    });
    try {
      await bare.goto(origin + pagePath, { waitUntil: 'load' });
      // Timers do not run without JavaScript: everything here is synchronous.
      const seen = await bare.evaluate(() => {
        const shown = (element) => element.getClientRects().length > 0 &&
          getComputedStyle(element).visibility !== 'hidden' && element.getBoundingClientRect().width > 0;
        const where = (img) => new URL(img.currentSrc || img.src, location.href).pathname;
        const images = [...document.querySelectorAll('img')].filter(shown);
        return {
          hosts: [...document.querySelectorAll('.emd-image')].map((host) => ({
            first: JSON.parse(atob(host.querySelector('img[data-sources]').dataset.sources))[0],
            shown: [...host.querySelectorAll('img')].filter(shown).map(where),
          })),
          sources: images.map(where),
          broken: images.filter((img) => !img.complete || img.naturalWidth === 0).map(where),
          logos: [...document.querySelectorAll('.brand img')].filter(shown).length,
          hiddenLists: [...document.querySelectorAll('main .nvl-list')].filter((list) => !shown(list)).length,
          text: document.querySelector('main').innerText.trim().length,
        };
      });
      for (const host of seen.hosts) {
        expect(host.shown.length === 1 && host.shown[0] === host.first,
          `an image of ${host.first} shows ${JSON.stringify(host.shown)}`);
      }
      expect(!seen.sources.includes(PLACEHOLDER), 'the placeholder picture shows');
      expect(seen.broken.length === 0, `broken images: ${seen.broken.join(', ')}`);
      expect(seen.logos === 1, `the logo shows ${seen.logos} times`);
      expect(seen.hiddenLists === 0, `${seen.hiddenLists} folded lists cannot be read`);
      expect(seen.text > 0, 'the page shows no text');
      expectNoOverflow(await horizontalLayout(bare));
      expect(problems.length === 0, problems.join('\n'));
    } finally {
      await bare.close();
    }
  });
}

// A site written by scripts/new-site.sh, served as its author would: its
// first page, its not-found page, and when its pages ask to be reloaded.
async function checkStarter(browser) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zel-browser-starter-'));
  const site = path.join(folder, 'site');
  const port = await freePort();
  const local = `http://127.0.0.1:${port}`;
  const foreign = `http://${FOREIGN_HOST}:${port}`;
  let server;
  let context;
  try {
    await check('scripts/new-site.sh writes a site with the example\'s page script, and never overwrites one', async () => {
      execFileSync(newSite, ['--port', String(port), site], { stdio: 'pipe' });
      const firstPage = path.join(site, 'Pages', 'index.n.md');
      const written = fs.readFileSync(firstPage, 'utf8');
      for (const file of ['Public/js/zel.js', 'Public/css/zel.css']) {
        expect(fs.readFileSync(path.join(site, file)).equals(fs.readFileSync(path.join(siteSource, file))),
          `${file} is not the example site's`);
      }
      fs.writeFileSync(firstPage, 'kept');
      const again = spawnSync(newSite, [site], { encoding: 'utf8' });
      expect(again.status === 1 && again.stderr.includes('not empty'),
        `a second run into the same folder exits with ${again.status}: ${again.stderr}`);
      expect(fs.readFileSync(firstPage, 'utf8') === 'kept', 'a second run overwrote the first page');
      fs.writeFileSync(firstPage, written);
    });
    if (!fs.existsSync(path.join(site, 'Zel.srv.settings.json'))) return;

    server = await startServer(site, port, 'starter-server');
    context = await browser.newContext({ locale: 'en-US', colorScheme: 'light', viewport: DESKTOP });
    const outside = [];
    await keepToTheSite(context, [local, foreign], outside);

    await check('the new site\'s first page loads with no console error and no failed request', async () => {
      const { page, problems } = await openPage(context, `${local}/`);
      try {
        await page.waitForLoadState('networkidle');
        const title = await page.locator('main h1').textContent();
        expect(title.includes('A new site'), `the first page's title reads ${title}`);
        expect(await page.locator('nav.main-menu a[aria-current="page"]').textContent() === 'Home',
          'the menu does not show its one entry as the current page');
        const faults = await graveAccessibilityFaults(page);
        expect(faults.length === 0, faults.join('\n'));
        const missing = await page.request.get(`${local}/no/such/page`);
        expect(missing.status() === 404 && (await missing.text()).includes('Page not found'),
          `a missing address answers ${missing.status()} without the site's not-found page`);
        expect(outside.length === 0, `asked outside the site: ${outside.join(', ')}`);
        expect(problems.length === 0, problems.join('\n'));
      } finally {
        await page.close();
      }
    });

    await check('live reload asks on this machine or when the template says "on", never when it says "off" or the tab is hidden', async () => {
      // Here each page chooses with an option; a page without one leaves the
      // attribute unfilled, which leaves the choice to the host.
      const template = path.join(site, 'HTML', 'Zel.nuvel.html');
      const html = fs.readFileSync(template, 'utf8');
      expect(html.includes('<body data-live-reload="auto">'), 'the template does not show the live reload attribute');
      fs.writeFileSync(template, html.replace('data-live-reload="auto"', 'data-live-reload="{live_reload}"'));
      for (const choice of ['on', 'off']) {
        fs.writeFileSync(path.join(site, 'Pages', `live-${choice}.n.md`), simplePage(`Live ${choice}`, `live_reload = ${choice}\n`));
      }
      const cases = [
        { address: `${local}/`, asks: true },
        { address: `${foreign}/`, asks: false },
        { address: `${foreign}/live-on.n.md`, asks: true },
        { address: `${local}/live-off.n.md`, asks: false },
        { address: `${local}/`, asks: true, hidden: true },
      ];
      // All at once, so that the quiet ones take one wait between them.
      const faults = await Promise.all(cases.map(async ({ address, asks, hidden }) => {
        const { page, problems, polls } = await openPage(context, address);
        const name = `${address}${hidden ? ' (hidden)' : ''}`;
        try {
          if (!asks) {
            await page.waitForTimeout(LIVE_RELOAD_QUIET_MS);
            return polls.length === 0 ? problems : [`${name} asks for itself ${polls.length} times`, ...problems];
          }
          if (hidden) {
            const show = (visible) => page.evaluate((shown) => {
              Object.defineProperty(document, 'hidden', { configurable: true, get: () => !shown });
              Object.defineProperty(document, 'visibilityState', {
                configurable: true, get: () => (shown ? 'visible' : 'hidden'),
              });
              document.dispatchEvent(new Event('visibilitychange'));
            }, visible);
            await until(() => polls.length > 0, LIVE_RELOAD_WAIT_MS, `${name} does not ask for itself`);
            await polls[0].response();
            await show(false);
            // A request already under way is reported a little later.
            await page.waitForTimeout(300);
            const before = polls.length;
            await page.waitForTimeout(LIVE_RELOAD_QUIET_MS);
            if (polls.length !== before) return [`${name} asks ${polls.length - before} times while hidden`];
            await show(true);
            await until(() => polls.length > before, LIVE_RELOAD_WAIT_MS, `${name} does not ask again once visible`);
            return problems;
          }
          await until(() => conditionalPolls(polls).length > 0, LIVE_RELOAD_WAIT_MS, `${name} does not ask for itself`);
          const answer = await conditionalPolls(polls)[0].response();
          if (answer?.status() !== 304) return [`${name} is answered with ${answer?.status()} when unchanged`];
          return problems;
        } catch (error) {
          return [error.message];
        } finally {
          await page.close();
        }
      }));
      expect(faults.flat().length === 0, faults.flat().join('\n'));
    });
  } finally {
    await context?.close();
    await stopServer(server);
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

async function main() {
  fs.mkdirSync(artefacts, { recursive: true });
  expect(fs.existsSync(binary), `no server binary at ${binary}: build it first`);
  expect(fs.existsSync(browserPath), `no browser at ${browserPath}: run scripts/install.sh`);
  expect(fs.existsSync(path.join(siteSource, 'Public', 'vendor', 'highlight', 'highlight.min.js')),
    'no highlight.js in examples/site/Public/vendor: run scripts/install.sh');

  const port = await freePort();
  const folder = copySite(port);
  const origin = `http://127.0.0.1:${port}`;
  let server;
  let browser;
  try {
    server = await startServer(folder, port);
    browser = await chromium.launch({ executablePath: browserPath, headless: true, args: CHROMIUM_ARGUMENTS });
    const settings = { locale: 'en-US', colorScheme: 'light' };
    const context = await browser.newContext({ ...settings, viewport: DESKTOP });
    const contexts = {
      phone: await browser.newContext({ ...settings, viewport: PHONE }),
      noScript: await browser.newContext({ ...settings, viewport: PHONE, javaScriptEnabled: false }),
    };
    const outside = [];
    for (const each of [context, contexts.phone, contexts.noScript]) await keepToTheSite(each, [origin], outside);

    // Every page reachable from the home page, each loaded on its own.
    const visited = new Set();
    const queue = ['/'];
    const highlighted = [];
    while (queue.length > 0 && visited.size < MAX_PAGES) {
      const pagePath = queue.shift();
      if (visited.has(pagePath)) continue;
      visited.add(pagePath);
      let desktop = null;
      await check(`page ${pagePath} loads with no console error`, async () => {
        desktop = await openPage(context, origin + pagePath);
        await revealImages(desktop.page);
        for (const link of await sameSiteLinks(desktop.page, origin)) {
          if (!visited.has(link) && !queue.includes(link)) queue.push(link);
        }
        expect(desktop.problems.length === 0, desktop.problems.join('\n'));
      });
      if (desktop) {
        try {
          await checkPage(pagePath, origin, contexts, desktop, highlighted);
        } finally {
          await desktop.page.close();
        }
      }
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
    await check('the code page is among the pages whose code is highlighted', async () => {
      expect(highlighted.includes('/guide/code.n.md'), `highlighted pages: ${highlighted.join(', ') || 'none'}`);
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
        // The page stays English; the Spanish labels say what they are.
        expect(await page.locator('html').getAttribute('lang') === 'en', 'the page language changed with the interface');
        expect(await home.getAttribute('lang') === 'es', 'the Spanish menu label is not marked "es"');
        const copyright = await page.locator('.license.copyright').textContent();
        expect(copyright.includes('Todos los derechos reservados.'), `the copyright reads ${copyright}`);
        await page.locator('.language-switch button[data-language="english"]').click();
        expect(await home.textContent() === 'Home', 'the menu does not come back to English');
        expect(await home.getAttribute('lang') === null, 'the English label keeps a language of its own');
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

    await check('a folded list opens on click and with the keyboard', async () => {
      const { page, problems } = await openPage(context, `${origin}/guide/lists.n.md`);
      try {
        // Fixed to the first foldable item: a locator of "the folded list"
        // would move on to the next one once this one opens.
        const item = page.locator('li.nvl-foldable').first();
        const list = item.locator('.nvl-list').first();
        expect(await list.getAttribute('data-deployed') === 'false', 'no folded list on the lists page');
        expect(!(await list.isVisible()), 'the folded list is visible before the click');
        // The item's button carries the state: a list item cannot.
        const button = item.locator('button.nvl-fold').first();
        expect(await button.getAttribute('aria-expanded') === 'false', 'the item is not marked folded');
        await item.click();
        await list.waitFor({ state: 'visible', timeout: 5000 });
        expect(await button.getAttribute('aria-expanded') === 'true', 'the item is not marked open');
        await button.focus();
        await page.keyboard.press('Enter');
        expect(await button.getAttribute('aria-expanded') === 'false', 'Enter does not fold the list again');
        expect(!(await list.isVisible()), 'the list stays open after Enter');
        await page.keyboard.press('Space');
        expect(await list.isVisible(), 'Space does not open the list');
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
        await tabs.nth(1).focus();
        await page.keyboard.press('ArrowRight');
        expect(await tabs.nth(2).getAttribute('data-selected') === 'true', 'the arrow key does not choose the next tab');
        expect(await blocks.nth(2).isVisible(), 'the third language is not shown');
        expect(problems.length === 0, problems.join('\n'));
      } finally {
        await page.close();
      }
    });

    await check('the code page colours each language by its own grammar', async () => {
      const { page, problems } = await openPage(context, `${origin}/guide/code.n.md`);
      try {
        const tokens = (type, scope) => page.locator(`.nvl-code-block[data-type="${type}"] pre.content .hljs-${scope}`)
          .allTextContents();
        expect((await tokens('python', 'keyword')).includes('def'), 'Python\'s "def" is not a keyword');
        expect((await tokens('javascript', 'title')).includes('log'), 'JavaScript\'s "log" is not a function name');
        expect((await tokens('c++', 'string')).includes('"Hello, world!"'), 'the C++ string is not a string');
        expect((await tokens('nuvel', 'meta')).includes("'''python"), 'the Nuvel code fence is not marked');
        // The copy button copies the code as written, not the coloured markup.
        await page.evaluate(() => {
          window.copiedText = null;
          const clipboard = { writeText: async (text) => { window.copiedText = text; } };
          Object.defineProperty(navigator, 'clipboard', { value: clipboard });
        });
        await page.locator('.nvl-code-block[data-type="python"] button.copy').first().click();
        const copied = await page.evaluate(() => window.copiedText);
        expect(copied && copied.startsWith('def greet(name, times=1):') && !copied.includes('<'),
          `the copy button copied ${JSON.stringify(copied)}`);
        expect(problems.length === 0, problems.join('\n'));
      } finally {
        await page.close();
      }
    });

    await check('<html lang> is the page\'s own language, else the site\'s', async () => {
      const { page, problems } = await openPage(context, `${origin}/${SPANISH_PAGE}`);
      try {
        expect(await page.locator('html').getAttribute('lang') === 'es', 'the Spanish page is not marked "es"');
        // The interface is English there: its labels say so.
        expect(await page.locator('nav.main-menu span[data-i18n="home"]').getAttribute('lang') === 'en',
          'the English menu label on the Spanish page is not marked "en"');
        const site = await (await page.request.get(`${origin}/guide/`)).text();
        expect(site.includes('<html lang="en"'), 'a page without a language is not in the site\'s language');
        expect(problems.length === 0, problems.join('\n'));
      } finally {
        await page.close();
      }
    });

    await check('the theme switch turns the theme, by mouse and keyboard, and is remembered', async () => {
      const { page, problems } = await openPage(context, `${origin}/guide/quotes.n.md`);
      try {
        const button = page.locator('.theme-switch');
        const stored = () => page.evaluate(() => localStorage.getItem('zel-theme'));
        expectTheme(await themeColours(page), 'light');
        expect(await button.getAttribute('aria-pressed') === 'false', 'the switch says dark in the light theme');
        await button.click();
        expectTheme(await themeColours(page), 'dark');
        expect(await button.getAttribute('aria-pressed') === 'true', 'the switch does not say dark');
        await page.reload();
        await page.waitForSelector('html[data-zel-ready="true"]', { timeout: READY_MS, state: 'attached' });
        expectTheme(await themeColours(page), 'dark');
        await button.focus();
        await page.keyboard.press('Enter');
        expectTheme(await themeColours(page), 'light');
        // Back to the system's choice: nothing left to remember.
        expect(await stored() === null, `the choice ${await stored()} is kept`);
        await page.keyboard.press('Space');
        expect(await stored() === 'dark', 'Space does not choose the dark theme');
        expect(problems.length === 0, problems.join('\n'));
      } finally {
        await page.evaluate(() => localStorage.clear());
        await page.close();
      }
    });

    await check('on a phone the menu opens from its button, by touch and keyboard', async () => {
      const { page, problems } = await openPage(contexts.phone, `${origin}/guide/code.n.md`);
      try {
        const button = page.locator('.menu-button');
        const menu = page.locator('#site-menu');
        expect(await button.isVisible(), 'no menu button on a phone');
        await button.click();
        expect(await button.getAttribute('aria-expanded') === 'true', 'the button does not say the menu is open');
        const links = menu.locator('nav.main-menu a');
        expect(await links.count() > 0 && await links.last().isVisible(), 'the menu does not show its links');
        const last = await links.last().boundingBox();
        expect(last.x + last.width <= PHONE.width && last.y + last.height <= PHONE.height,
          'the last menu link lies outside the screen');
        await page.keyboard.press('Escape');
        expect(await menu.isHidden(), 'Escape does not close the menu');
        expect(await button.evaluate((element) => element === document.activeElement), 'the focus does not return to the button');
        await page.keyboard.press('Enter');
        expect(await menu.isVisible(), 'Enter does not open the menu');
        await page.keyboard.press('Tab');
        expect(await page.evaluate(() => Boolean(document.activeElement.closest('#site-menu'))),
          'Tab from the button does not lead into the menu');
        await page.locator('main h1').dispatchEvent('click');
        expect(await menu.isHidden(), 'a click on the page does not close the menu');
        expect(problems.length === 0, problems.join('\n'));
      } finally {
        await page.close();
      }
    });

    await check('a title reached through its address stops below the sticky header', async () => {
      for (const each of [context, contexts.phone]) {
        const { page, problems } = await openPage(each, `${origin}/guide/code.n.md`);
        try {
          await page.evaluate(() => { location.hash = '#Code-documentation'; });
          await page.waitForFunction(() => window.scrollY > 0, null, { timeout: READY_MS });
          const header = await page.locator('.site-header').boundingBox();
          const title = await page.locator('#Code-documentation').boundingBox();
          const width = page.viewportSize().width;
          expect(title.y >= header.y + header.height, `at ${width} px the title is ${title.y} px from the top, under the header`);
          expect(title.y < page.viewportSize().height / 2, `at ${width} px the title is not brought up`);
          expect(problems.length === 0, problems.join('\n'));
        } finally {
          await page.close();
        }
      }
    });

    await check('a page whose file changes on disk reloads itself with the new text', async () => {
      const { page, problems, polls } = await openPage(context, `${origin}/${LIVE_PAGE}`);
      try {
        await page.evaluate(() => { window.notReloaded = true; });
        // Changed any sooner, the file could be read for the first answer.
        await until(() => conditionalPolls(polls).length > 0, LIVE_RELOAD_WAIT_MS,
          'the page does not ask for itself with the validator of its answer');
        const unchanged = await conditionalPolls(polls)[0].response();
        expect(unchanged?.status() === 304, `the unchanged page is answered with ${unchanged?.status()}`);
        fs.writeFileSync(path.join(folder, 'Pages', LIVE_PAGE), simplePage('Second text, rewritten'));
        await page.locator('main h1', { hasText: 'Second text' })
          .waitFor({ timeout: LIVE_RELOAD_WAIT_MS })
          .catch(() => { throw new Error(`the page shows no new text ${LIVE_RELOAD_WAIT_MS} ms after its file changed`); });
        expect(await page.evaluate(() => window.notReloaded === undefined), 'the page changed without a reload');
        expect(problems.length === 0, problems.join('\n'));
      } finally {
        await page.close();
      }
    });

    await check('the screenshots are saved: desktop, dark theme, phone, and the three together', async () => {
      const shots = {
        home: { context, pagePath: '/', scheme: 'light' },
        dark: { context, pagePath: '/guide/code.n.md', scheme: 'dark' },
        phone: { context: contexts.phone, pagePath: '/guide/quotes.n.md', scheme: 'light', at: '.nvl-example .result' },
      };
      for (const [name, shot] of Object.entries(shots)) {
        const { page, problems } = await openPage(shot.context, origin + shot.pagePath);
        try {
          await page.emulateMedia({ colorScheme: shot.scheme });
          await revealImages(page);
          if (shot.at) await page.locator(shot.at).first().evaluate((element) => element.scrollIntoView());
          shot.file = path.join(artefacts, `${name}.png`);
          await page.screenshot({ path: shot.file });
          expect(problems.length === 0, problems.join('\n'));
        } finally {
          await page.close();
        }
      }
      const file = path.join(artefacts, 'site.png');
      await composeScreenshots(context, [shots.home.file, shots.dark.file], shots.phone.file, file);
      expect(fs.statSync(file).size > 0, 'the screenshot is empty');
      if (process.argv.includes('--update-screenshot')) {
        fs.mkdirSync(path.dirname(committedScreenshot), { recursive: true });
        fs.copyFileSync(file, committedScreenshot);
      }
      console.log(`    screenshots: ${Object.values(shots).map((shot) => shot.file).join(', ')}, ${file}`);
    });

    await checkStarter(browser);
  } finally {
    await browser?.close();
    await stopServer(server);
    fs.rmSync(folder, { recursive: true, force: true });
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
