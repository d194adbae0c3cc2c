// The browser player in headless Chromium: the page served on localhost, driven with real
// key and mouse events. ZEVP_SITE is the built site folder, ZEVP_FIXTURES the folder of
// click.zev and error.zev; chromium is taken from PATH.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const SITE = resolve(process.env.ZEVP_SITE || fileURLToPath(new URL('../../build-web/site', import.meta.url)));
const FIXTURES = resolve(process.env.ZEVP_FIXTURES || fileURLToPath(new URL('../../build/web-fixtures', import.meta.url)));
const PATIENCE = 15000;

function chromiumOnPath() {
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], {
    encoding: 'utf8',
  }).trim();
}

let server;
let browser;
let profile;

before(async () => {
  server = await serve(SITE);
  profile = mkdtempSync(join(tmpdir(), 'zevp-chromium-'));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumOnPath(),
    headless: true,
    args: [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--autoplay-policy=user-gesture-required',
    ],
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

// A fresh page at the site (with the query), its problems collected.
async function open(query = '') {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' && !/Failed to load resource/.test(m.text())) problems.push(m.text());
  });
  await page.goto(server.url + query);
  page.problems = problems;
  return page;
}

const consoleText = (page) => page.textContent('#console');

async function waitForConsole(page, text) {
  await page.waitForSelector(`#console:has-text(${JSON.stringify(text)})`, { timeout: PATIENCE });
}

async function waitForStatus(page, pattern) {
  await page.waitForSelector(`#status:text-matches(${JSON.stringify(pattern.source)})`, {
    timeout: PATIENCE,
  });
}

// The RGBA pixel of the canvas at (x, y) in the mode's own pixels.
function pixel(page, x, y) {
  return page.evaluate(
    ([px, py]) => Array.from(document.getElementById('screen').getContext('2d').getImageData(px, py, 1, 1).data),
    [x, y],
  );
}

// Retries the check until it passes or time is up: a frame follows the console's text
// within a frame time.
async function eventually(check) {
  const until = Date.now() + PATIENCE;
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (Date.now() > until) throw error;
      await new Promise((r) => setTimeout(r, 50));
    }
  }
}

async function expectPixel(page, x, y, rgba) {
  await eventually(async () => assert.deepEqual(await pixel(page, x, y), rgba, `pixel (${x}, ${y})`));
}

// A click at an INT 33h position of a 640 x 480 picture.
async function clickAt(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.click(box.x + ((x + 0.5) * box.width) / 640, box.y + ((y + 0.5) * box.height) / 480);
}

// Keys of a Russian layout, as such a keyboard sends them (the page sees the physical key
// and the Cyrillic character).
const RUSSIAN_KEYS = { А: 'KeyF', Н: 'KeyY', Я: 'KeyZ', Б: 'Comma', Е: 'KeyT', Л: 'KeyK' };

async function typeRussian(page, text) {
  const cdp = await page.context().newCDPSession(page);
  for (const ch of text) {
    const upper = ch === ch.toUpperCase();
    const key = { key: ch, code: RUSSIAN_KEYS[ch.toUpperCase()], text: ch, modifiers: upper ? 8 : 0 };
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...key });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  }
  await cdp.detach();
}

async function chooseFile(page, file) {
  await page.setInputFiles('#file', file);
}

describe('the demo', () => {
  test('plays at once, takes a typed name and a click on an object', async () => {
    const page = await open();
    await page.waitForSelector('html[data-first-frame]', { timeout: PATIENCE });
    await waitForConsole(page, 'What is your name?');
    // The text screen is drawn: some pixels of the first row are lit.
    await eventually(async () => {
      const lit = await page.evaluate(() => {
        const c = document.getElementById('screen');
        const d = c.getContext('2d').getImageData(0, 0, c.width, 16).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 0) n++;
        return { n, width: c.width, height: c.height };
      });
      assert.deepEqual([lit.width, lit.height], [640, 400]);
      assert.ok(lit.n > 50, `lit pixels in the first text row: ${lit.n}`);
    });

    await typeRussian(page, 'Аня');
    await page.keyboard.press('Enter');
    await waitForConsole(page, 'Hello, Аня!');
    await page.keyboard.press('Space');
    await waitForConsole(page, 'Click the circle.');
    // The shapes picture: the red circle where its letters are on the map.
    await eventually(async () => {
      const [r, g, b] = await pixel(page, 70, 180);
      assert.ok(r > 150 && g < 100 && b < 100, `the circle's pixel: ${[r, g, b]}`);
    });
    await clickAt(page, 51, 155);
    await waitForConsole(page, 'Right, that is the circle!');
    // Esc at the next question (a delay between them drops the keys it meets).
    await waitForConsole(page, '2. Щёлкни по обеим красным фигурам');
    await page.keyboard.press('Escape');
    await waitForConsole(page, 'ZEV Player: Terminated by USER');
    await waitForStatus(page, /demo\.zev: the player has ended$/);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('Esc ends it and Restart plays it again', async () => {
    const page = await open();
    await waitForConsole(page, 'What is your name?');
    await page.keyboard.press('Escape');
    await waitForConsole(page, 'ZEV Player: Terminated by USER');
    await page.click('#restart');
    await waitForStatus(page, /^Playing demo\.zev$/);
    await waitForConsole(page, 'What is your name?');
    assert.doesNotMatch(await consoleText(page), /Terminated/);
    await page.close();
  });
});

describe('task sets from the file picker', () => {
  test('an object of the map is answered by clicking it', async () => {
    const page = await open();
    await waitForConsole(page, 'What is your name?');
    // A task set chosen while the demo plays replaces it.
    await chooseFile(page, join(FIXTURES, 'click.zev'));
    await waitForConsole(page, 'Click the red box');
    await expectPixel(page, 120, 100, [255, 0, 0, 255]);
    await expectPixel(page, 40, 40, [0, 0, 0, 255]);
    await clickAt(page, 120, 100);
    await page.keyboard.press('Enter');
    await waitForConsole(page, 'ZEV Player: All done!');
    assert.match(await consoleText(page), /^## MAP m\nClick the red box, then press Enter.\nClicked!\n/);
    assert.doesNotMatch(await consoleText(page), /What is your name/);
    await page.close();
  });

  test('bad input shows one message and the page takes the next file', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'zevp-bad-'));
    const junk = join(dir, 'notes.zev');
    writeFileSync(junk, 'this is not a task set\n');
    const page = await open();
    await waitForConsole(page, 'What is your name?');
    await chooseFile(page, junk);
    await waitForConsole(page, 'ZEV Player: ERR 001: Bad file format');
    await waitForStatus(page, /notes\.zev: the player has ended \(exit status 1\)/);
    await chooseFile(page, join(FIXTURES, 'error.zev'));
    await waitForConsole(page, 'ZEV Player: ERR 005: Task not found: nowhere');
    assert.match(await consoleText(page), /^Going nowhere\.\n\nZEV Player: ERR 005/);
    // The final message stays on the canvas: the text screen is shown.
    assert.equal(await page.evaluate(() => document.getElementById('screen').height), 400);
    await chooseFile(page, join(FIXTURES, 'click.zev'));
    await waitForConsole(page, 'Click the red box');
    assert.deepEqual(page.problems, []);
    await page.close();
    rmSync(dir, { recursive: true, force: true });
  });
});

describe('task sets named by the URL', () => {
  test('a missing one is one clear line, and a file can still be opened', async () => {
    const page = await open('?set=lessons/missing.zev');
    await waitForStatus(page, /^Cannot load lessons\/missing\.zev: 404/);
    assert.equal(await consoleText(page), '');
    await chooseFile(page, join(FIXTURES, 'click.zev'));
    await waitForConsole(page, 'Click the red box');
    await page.close();
  });

  test('one of another site is refused without being fetched', async () => {
    const page = await open('?set=http://example.invalid/a.zev');
    await waitForStatus(page, /^Only task sets of this site can be opened/);
    await page.close();
  });

  test('one of this site plays', async () => {
    const page = await open('?set=demo.zev');
    await waitForConsole(page, 'What is your name?');
    await page.close();
  });
});
