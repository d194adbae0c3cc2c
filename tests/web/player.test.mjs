// The browser player in headless Chromium: the page served on localhost, driven with real
// key and mouse events. ZEVP_SITE is the built site folder, ZEVP_FIXTURES the folder of
// the task sets zev_web_fixtures writes; chromium is taken from PATH.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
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

// A fresh page at the site (with the query) in a window of the size, its problems
// collected; prepare runs before the page loads (routes, for one).
async function open(query = '', { size = { width: 1280, height: 720 }, prepare } = {}) {
  const page = await browser.newPage();
  await page.setViewportSize(size);
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' && !/Failed to load resource/.test(m.text())) problems.push(m.text());
  });
  if (prepare) await prepare(page);
  await page.goto(server.url + query);
  page.problems = problems;
  return page;
}

const consoleText = (page) => page.textContent('#console');

// The panel is hidden unless asked for; its text is there all the same.
async function waitForConsole(page, text) {
  await page.waitForSelector(`#console:has-text(${JSON.stringify(text)})`, { state: 'attached', timeout: PATIENCE });
}

async function waitForStatus(page, pattern) {
  await page.waitForSelector(`#status:text-matches(${JSON.stringify(pattern.source)})`, {
    timeout: PATIENCE,
  });
}

// The RGBA pixel of the player's picture at (x, y) in the mode's own pixels.
function pixel(page, x, y) {
  return page.evaluate(
    ([px, py]) => Array.from(document.getElementById('frame').getContext('2d').getImageData(px, py, 1, 1).data),
    [x, y],
  );
}

// Pixels of the first text rows of the picture that are lit.
function litInTextRows(page, rows) {
  return page.evaluate((n) => {
    const c = document.getElementById('frame');
    const d = c.getContext('2d').getImageData(0, 0, c.width, 16 * n).data;
    let lit = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 0) lit++;
    return { lit, width: c.width, height: c.height };
  }, rows);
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

// A click at the centre of an INT 33h position of a 640 x 480 picture.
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

// Drops the file on the page as a file manager would.
async function dropFile(page, file) {
  await page.evaluate(() => {
    const probe = document.createElement('input');
    probe.type = 'file';
    probe.id = 'probe';
    probe.hidden = true;
    document.body.append(probe);
  });
  await page.setInputFiles('#probe', file);
  await page.evaluate(() => {
    const probe = document.getElementById('probe');
    const transfer = new DataTransfer();
    transfer.items.add(probe.files[0]);
    probe.remove();
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
}

// A fresh page playing one of the fixtures, once the player is ready (the demo plays)
// and the fixture has said its first words.
async function openPlaying(fixture, firstWords, query = '', options = {}) {
  const page = await open(query, options);
  await waitForConsole(page, 'What is your name?');
  await chooseFile(page, join(FIXTURES, fixture));
  await waitForConsole(page, firstWords);
  return page;
}

// A folder of its own for a test's files, removed when the test ends.
function scratch(t) {
  const dir = mkdtempSync(join(tmpdir(), 'zevp-web-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

describe('the demo', () => {
  test('plays at once, takes a typed name and a click on an object', async () => {
    const page = await open();
    await page.waitForSelector('html[data-first-frame]', { state: 'attached', timeout: PATIENCE });
    await waitForConsole(page, 'What is your name?');
    // The text screen is drawn: some pixels of the first row are lit.
    await eventually(async () => {
      const first = await litInTextRows(page, 1);
      assert.deepEqual([first.width, first.height], [640, 400]);
      assert.ok(first.lit > 50, `lit pixels in the first text row: ${first.lit}`);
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
    await waitForConsole(page, 'ZEV Player: All done!');
    assert.match(await consoleText(page), /^## MAP m\nClick the red box.\nClicked!\n/);
    assert.doesNotMatch(await consoleText(page), /What is your name/);
    await page.close();
  });

  test('a file that is no task set is said over the picture; an error of a lesson in the status', async (t) => {
    const junk = join(scratch(t), 'notes.zev');
    writeFileSync(junk, 'this is not a task set\n');
    const page = await open();
    await waitForConsole(page, 'What is your name?');
    await chooseFile(page, junk);
    await waitForStatus(page, /^notes\.zev cannot be played: ERR 001: Bad file format$/);
    assert.equal(await page.textContent('#notice'), 'notes.zev cannot be played: ERR 001: Bad file format');
    assert.ok(await page.isVisible('#notice'));
    // The final message is on the screen as well: the text screen is shown.
    assert.equal(await page.evaluate(() => document.getElementById('frame').height), 400);

    await chooseFile(page, join(FIXTURES, 'error.zev'));
    await waitForStatus(page, /^error\.zev: the player has ended: ERR 005: Task not found: nowhere$/);
    // The console's output, and where the error happened for the author.
    assert.match(await consoleText(page), /Going nowhere\.\n\nZEV Player: ERR 005/);
    assert.match(await consoleText(page), /zevp: main:2:1: error: ERR 005: Task not found: nowhere\nchain "nowhere"\n\^\n/);
    assert.ok(await page.isHidden('#notice'));
    assert.equal(await page.getAttribute('#status', 'class'), 'problem');
    await chooseFile(page, join(FIXTURES, 'click.zev'));
    await waitForConsole(page, 'Click the red box');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  // Larger than the player's memory in the page: refused by its size, never read (the
  // file is sparse; read, it would be a bad format).
  for (const [way, give] of [['chosen', chooseFile], ['dropped', dropFile]]) {
    test(`one too large to be a task set is refused unread when ${way}`, async (t) => {
      const huge = join(scratch(t), 'huge.zev');
      writeFileSync(huge, '');
      truncateSync(huge, 2 ** 30 + 1);
      const page = await open();
      await waitForConsole(page, 'What is your name?');
      await give(page, huge);
      await waitForStatus(page, /^huge\.zev is too large for a task set \(1\.0 GiB; the player loads at most 1 GiB\)$/);
      // The lesson that played goes on, and the next file plays.
      await page.keyboard.press('KeyA');
      await page.keyboard.press('Enter');
      await waitForConsole(page, 'Hello, a!');
      await give(page, join(FIXTURES, 'click.zev'));
      await waitForConsole(page, 'Click the red box');
      assert.ok(await page.isHidden('#notice'));
      await page.close();
    });
  }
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

  test('one with a broken % escape is refused with a message', async () => {
    for (const address of ['lessons/bad%zz.zev', 'bad%2/ok.zev', '%']) {
      const page = await open(`?set=${address}`);
      await waitForStatus(page, /^Not a valid address: /);
      assert.equal(await page.textContent('#status'), `Not a valid address: ${address}`);
      await page.close();
    }
  });

  test('one of this site plays', async () => {
    const page = await open('?set=demo.zev');
    await waitForConsole(page, 'What is your name?');
    await page.close();
  });
});

describe('side files', () => {
  test('a missing one ends the player before the lesson, said in the page', async () => {
    const page = await open('', { prepare: (p) => p.route('**/star.lib', (r) => r.fulfill({ status: 404 })) });
    await waitForStatus(page, /^demo\.zev cannot be played: ERR 008: File not found: star\.lib$/);
    assert.ok(await page.isVisible('#notice'));
    // A click puts the notice away; the status line keeps the message.
    await page.click('#notice');
    assert.ok(await page.isHidden('#notice'));
    assert.match(await page.textContent('#status'), /^demo\.zev cannot be played/);
    await page.close();
  });
});

describe('a script that never waits', () => {
  // Each way of ending a run, and what shows it ended.
  const ENDINGS = [
    {
      name: 'Esc',
      end: (page) => page.keyboard.press('Escape'),
      ended: async (page) => {
        await waitForConsole(page, 'ZEV Player: Terminated by USER');
        await waitForStatus(page, /^spin\.zev: the player has ended$/);
      },
    },
    {
      name: 'Restart',
      end: (page) => page.click('#restart'),
      ended: async (page) => {
        // The demo, spin.zev and spin.zev again.
        const runs = () => page.evaluate(() => performance.getEntriesByName('zevp-play').length);
        await eventually(async () => assert.equal(await runs(), 3));
        await waitForConsole(page, 'Spinning.');
        assert.doesNotMatch(await consoleText(page), /Terminated/);
      },
    },
    {
      name: 'another file',
      end: (page) => chooseFile(page, join(FIXTURES, 'click.zev')),
      ended: (page) => waitForConsole(page, 'Click the red box'),
    },
    {
      // The key is put back for an answer, and a typed Esc would wait behind it.
      name: 'another file after a typed key',
      end: async (page) => {
        await page.keyboard.press('KeyA');
        await chooseFile(page, join(FIXTURES, 'click.zev'));
      },
      ended: (page) => waitForConsole(page, 'Click the red box'),
    },
  ];

  for (const { name, end, ended } of ENDINGS) {
    test(`leaves the page answering, and ${name} ends it`, async () => {
      const page = await openPlaying('spin.zev', 'Spinning.');
      // The page's own controls and its drawing work while the script spins.
      await page.click('#console-button');
      assert.equal(await page.getAttribute('#console-button', 'aria-pressed'), 'true');
      assert.ok(await page.isVisible('#console'));
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
      assert.equal(await page.textContent('#status'), 'Playing spin.zev');
      await end(page);
      await ended(page);
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }
});

describe('a script that prints without end', () => {
  test('fills the console panel only so far, and Esc ends it', async () => {
    const page = await openPlaying('chatter.zev', 'All work and no play.');
    // The oldest output makes way for the newest.
    await eventually(async () => {
      const text = await consoleText(page);
      assert.ok(!text.startsWith('Chatter.') && text.length <= 200000, `${text.length} characters`);
    });
    await page.keyboard.press('Escape');
    await waitForStatus(page, /^chatter\.zev: the player has ended$/);
    assert.match(await consoleText(page), /All work and no play\.\n+ZEV Player: Terminated by USER\n$/);
    await page.close();
  });
});

describe('the screen', () => {
  // The canvas's box, the stage's, and a row of the visible canvas through the red box
  // of click.zev (its virtual row 100), as seen on the screen.
  function layout(page) {
    return page.evaluate(() => {
      const screen = document.getElementById('screen');
      const box = screen.getBoundingClientRect();
      const stage = document.getElementById('stage').getBoundingClientRect();
      const y = Math.floor((100.5 * screen.height) / 480);
      const row = screen.getContext('2d').getImageData(0, y, screen.width, 1).data;
      const reds = new Set();
      for (let i = 0; i < row.length; i += 4) reds.add(row[i]);
      const redAt = (x) => row[Math.floor(((x + 0.5) * screen.width) / 640) * 4];
      return {
        box: { x: box.x, y: box.y, w: box.width, h: box.height },
        stage: { x: stage.x, y: stage.y, w: stage.width, h: stage.height },
        backing: [screen.width, screen.height],
        reds: [...reds].sort((a, b) => a - b),
        inside: redAt(120),
        outside: redAt(40),
      };
    });
  }

  const SIZES = [{ width: 1366, height: 768 }, { width: 1024, height: 600 }];

  for (const size of SIZES) {
    test(`fills the height at 4:3 in ${size.width} x ${size.height}, in each scaling`, async () => {
      const page = await openPlaying('click.zev', 'Click the red box', '?scale=nearest', { size });
      assert.equal(await page.inputValue('#scale'), 'nearest');
      await expectPixel(page, 120, 100, [255, 0, 0, 255]);
      for (const mode of ['nearest', 'sharp', 'integer']) {
        await page.selectOption('#scale', mode);
        await eventually(async () => {
          const { box, stage, backing, reds, inside, outside } = await layout(page);
          if (mode === 'integer') {
            assert.deepEqual([box.w, box.h], [640, 480]);
          } else {
            assert.equal(box.h, Math.floor(Math.min(stage.h, (stage.w * 3) / 4)), 'the box fills the height');
            assert.equal(box.w, Math.floor((box.h * 4) / 3));
          }
          // Centred, on whole pixels, drawn at the screen's own resolution.
          assert.ok(Math.abs(box.x - stage.x - (stage.w - box.w) / 2) <= 0.5, `centred: ${box.x}`);
          assert.ok(Number.isInteger(box.x) && Number.isInteger(box.y), `whole pixels: ${box.x}, ${box.y}`);
          assert.deepEqual(backing, [box.w, box.h]);
          assert.deepEqual([inside, outside], [255, 0]);
          // Nearest pixels show only the picture's colours; sharp scaling blends at the
          // red box's edges where the scale is no whole number.
          if (mode === 'sharp') assert.ok(reds.length > 2, `sharp: ${reds}`);
          else assert.deepEqual(reds, [0, 255]);
        });
      }
      // The pointer redraws a part of the picture at each move: the screen then is the
      // picture drawn whole.
      await page.selectOption('#scale', 'sharp');
      const box = await page.locator('#screen').boundingBox();
      for (let i = 1; i <= 8; i++) await page.mouse.move(box.x + (box.width * i) / 10, box.y + (box.height * i) / 11);
      await page.evaluate(() => new Promise((r) => setTimeout(r, 300)));
      const shown = () => page.evaluate(() => {
        const c = document.getElementById('screen');
        return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data).join();
      });
      const partly = await shown();
      await page.selectOption('#scale', 'nearest');
      await page.selectOption('#scale', 'sharp');
      assert.ok((await shown()) === partly, 'the screen after partial redraws is the picture drawn whole');
      await page.close();
    });

    test(`clicks land on the pixel under the pointer in ${size.width} x ${size.height}`, async () => {
      const page = await openPlaying('edges.zev', '## MAP m', '', { size });
      await expectPixel(page, 120, 100, [255, 0, 0, 255]);
      // The box's cells, columns 10 to 19 and rows 10 to 14, hold the positions 79..158
      // and 79..118 (a position belongs to the cell of (x + 1) div 8): one pixel
      // outside, then inside, at two corners. Each click is one answer, taken before the
      // next comes (the driver keeps only the last press's position).
      const points = [[78, 78, '.'], [79, 79, 'R'], [158, 118, 'R'], [159, 119, '.'], [78, 119, '.']];
      let expected = '## MAP m\n';
      for (const [x, y, answer] of points) {
        await clickAt(page, x, y);
        expected += `Got [${answer}]\n`;
        await eventually(async () => assert.equal(await consoleText(page), expected, `the click at (${x}, ${y})`));
      }
      await page.close();
    });
  }
});

describe('the console panel', () => {
  test('is hidden until the Console button opens it; the final message stays on the screen', async () => {
    // A stage where the picture fills the width once the panel is open.
    const page = await open('', { size: { width: 1024, height: 600 } });
    await waitForConsole(page, 'What is your name?');
    assert.ok(await page.isHidden('#console'));
    const wide = (await page.locator('#screen').boundingBox()).width;
    await page.click('#console-button');
    assert.ok(await page.isVisible('#console'));
    assert.match(await page.innerText('#console'), /What is your name\?/);
    // The stage is narrower and the picture with it.
    await eventually(async () => assert.ok((await page.locator('#screen').boundingBox()).width < wide));
    await page.click('#console-button');
    assert.ok(await page.isHidden('#console'));
    await page.keyboard.press('Escape');
    await waitForConsole(page, 'ZEV Player: Terminated by USER');
    // The message is on the text screen's second row.
    await eventually(async () => assert.ok((await litInTextRows(page, 2)).lit > 100));
    await page.close();
  });

  test('is open from the start with ?console=1', async () => {
    const page = await open('?console=1');
    await waitForConsole(page, 'What is your name?');
    assert.ok(await page.isVisible('#console'));
    assert.equal(await page.getAttribute('#console-button', 'aria-pressed'), 'true');
    await page.close();
  });
});

describe('keys while playing', () => {
  // Keys the lesson reads are the page's; the browser's shortcuts stay the browser's.
  const KEYS = [
    ['Tab', { key: 'Tab', code: 'Tab' }, true],
    ['Shift+Tab', { key: 'Tab', code: 'Tab', shiftKey: true }, true],
    ['a', { key: 'a', code: 'KeyA' }, true],
    ['й', { key: 'й', code: 'KeyQ' }, true],
    ['Space', { key: ' ', code: 'Space' }, true],
    ['Enter', { key: 'Enter', code: 'Enter' }, true],
    ['Backspace', { key: 'Backspace', code: 'Backspace' }, true],
    ['ArrowDown', { key: 'ArrowDown', code: 'ArrowDown' }, true],
    ['Delete', { key: 'Delete', code: 'Delete' }, true],
    ['F5', { key: 'F5', code: 'F5' }, false],
    ['Ctrl+R', { key: 'r', code: 'KeyR', ctrlKey: true }, false],
    ['Ctrl+L', { key: 'l', code: 'KeyL', ctrlKey: true }, false],
    ['Ctrl+F', { key: 'f', code: 'KeyF', ctrlKey: true }, false],
    ['Ctrl+C', { key: 'c', code: 'KeyC', ctrlKey: true }, false],
    ['F11', { key: 'F11', code: 'F11' }, false],
    ['F12', { key: 'F12', code: 'F12' }, false],
    ['Ctrl+Tab', { key: 'Tab', code: 'Tab', ctrlKey: true }, false],
    ['Ctrl+Shift+I', { key: 'I', code: 'KeyI', ctrlKey: true, shiftKey: true }, false],
    ['Alt+ArrowLeft', { key: 'ArrowLeft', code: 'ArrowLeft', altKey: true }, false],
    ['Alt+D', { key: 'd', code: 'KeyD', altKey: true }, false],
    ['F6', { key: 'F6', code: 'F6' }, false],
  ];

  test('the lesson keeps its keys, the browser its shortcuts', async () => {
    const page = await openPlaying('spin.zev', 'Spinning.');
    const prevented = await page.evaluate((keys) => keys.map(([, init]) => {
      const down = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
      window.dispatchEvent(down);
      window.dispatchEvent(new KeyboardEvent('keyup', { ...init, bubbles: true, cancelable: true }));
      return down.defaultPrevented;
    }), KEYS);
    assert.deepEqual(
      Object.fromEntries(KEYS.map(([name], i) => [name, prevented[i]])),
      Object.fromEntries(KEYS.map(([name, , taken]) => [name, taken])),
    );
    // A real Tab stays in the page: the focus does not move to its controls.
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');
    await page.close();
  });
});
