// The SCORM package in a learning platform: scorm-again's run-time in a host page (host.html)
// that launches the package zevc made in a frame, for SCORM 1.2 and 2004. The demo is played
// through its solution with real key and mouse events; what the run-time holds is checked
// against the native player's results for the same answers. ZEVP_SITE is the built site,
// ZEVP_BUILD the native build folder (zevc, zevp, demo-set, demo); chromium from PATH.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const here = (path) => fileURLToPath(new URL(path, import.meta.url));
const SITE = resolve(process.env.ZEVP_SITE || here('../../build-web/site'));
const BUILD = resolve(process.env.ZEVP_BUILD || here('../../build'));
const PATIENCE = 15000;
const TICK_MS = 1000 / 18.2065;
const VERSIONS = ['1.2', '2004'];

let root;
let server;
let site;
let browser;
let profile;
let expected;  // the native player's results for the solution

before(async () => {
  root = mkdtempSync(join(tmpdir(), 'zevp-scorm-'));
  for (const v of VERSIONS) {
    const zip = join(root, `${v}.zip`);
    execFileSync(join(BUILD, 'zevc'), [`--scorm=${zip}`, `--scorm-version=${v}`, `--web-dir=${SITE}`, join(BUILD, 'demo-set')]);
    mkdirSync(join(root, v));
    execFileSync('unzip', ['-q', zip, '-d', join(root, v)]);
  }
  for (const f of ['host.html', 'host.js']) copyFileSync(here(`scorm-host/${f}`), join(root, f));
  for (const f of ['scorm12.js', 'scorm2004.js']) copyFileSync(here(`node_modules/scorm-again/dist/${f}`), join(root, f));
  const results = join(root, 'native.json');
  execFileSync(join(BUILD, 'zevp'), ['--video=none', `--replay=${here('../../demo/solution.replay')}`, `--results=${results}`, 'tmp.zev'], {
    cwd: join(BUILD, 'demo'),
    stdio: 'ignore',
  });
  expected = JSON.parse(readFileSync(results, 'utf8'));
  server = await serve(root);
  site = await serve(SITE);
  profile = mkdtempSync(join(tmpdir(), 'zevp-chromium-'));
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
  browser = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-background-timer-throttling',
      '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
  await site?.close();
  for (const dir of [root, profile]) if (dir) rmSync(dir, { recursive: true, force: true });
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(check, what, patience = PATIENCE) {
  const end = Date.now() + patience;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// The platform's page with the package of that version launched in its frame.
async function launch(version, misbehaviour = '') {
  const page = await browser.newPage();
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(e.message));
  const launchPath = encodeURIComponent(`${version}/index.html?set=lesson.zev`);
  await page.goto(`${server.url}host.html?v=${version}&launch=${launchPath}${misbehaviour}`);
  page.lesson = page.frameLocator('#lesson');
  page.version = version;
  return page;
}

const calls = (page) => page.evaluate(() => window.calls);

// The last value the SCO set for every element.
async function values(page) {
  const set = {};
  for (const c of await calls(page)) if (/SetValue$/.test(c.name)) set[c.args[0]] = c.args[1];
  return set;
}

async function interactionCount(page) {
  const set = await values(page);
  return Object.keys(set).filter((k) => /^cmi\.interactions\.\d+\.id$/.test(k)).length;
}

async function waitForConsole(page, text, patience = PATIENCE) {
  await until(async () => (await page.lesson.locator('#console').textContent()).includes(text), text, patience);
}

// Keys of a Russian layout: the physical key and the Cyrillic character.
const RUSSIAN = 'ЙQ ЦW УE КR ЕT НY ГU ШI ЩO ЗP ФA ЫS ВD АF ПG РH ОJ ЛK ДL ЯZ ЧX СC МV ИB ТN ЬM';
const CODES = Object.fromEntries(RUSSIAN.split(' ').map((p) => [p[0], `Key${p[1]}`]));
Object.assign(CODES, { Х: 'BracketLeft', Ъ: 'BracketRight', Ж: 'Semicolon', Э: 'Quote', Б: 'Comma', Ю: 'Period', Ё: 'Backquote' });

async function type(page, text) {
  const cdp = await page.context().newCDPSession(page);
  for (const ch of text) {
    const code = CODES[ch.toUpperCase()];
    if (!code) {
      await page.keyboard.press(ch);
      continue;
    }
    const key = { key: ch, code, text: ch, modifiers: ch === ch.toUpperCase() ? 8 : 0 };
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...key });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  }
  await cdp.detach();
}

// A click on CharGrid cell n of the 640 x 480 picture.
async function clickCell(page, n) {
  const box = await page.lesson.locator('#screen').boundingBox();
  const x = 8 * (n % 80) + 3.5;
  const y = 8 * Math.floor(n / 80) + 3.5;
  await page.mouse.click(box.x + (x * box.width) / 640, box.y + (y * box.height) / 480);
}

// demo/solution.replay as real events. A step waits for its question on the console and a
// few clock ticks (keys that come during a delay are dropped); `answers` waits until the
// platform holds that many interactions (the event was taken), as a replay waits for an
// event to be consumed.
const SOLUTION = [
  { console: 'What is your name?' }, { type: 'Аня' }, { key: 'Enter' },
  { console: 'Press Space to begin.' }, { key: 'Space' },
  { console: '1. Щёлкни мышью по кругу.' }, { wait: 10 }, { click: 1539, answers: 1 },
  { wait: 40 }, { click: 1526, answers: 2 },
  { console: '2. Щёлкни по обеим' }, { click: 1578 }, { wait: 3 }, { click: 1526, answers: 3 },
  { console: '3. Впиши буквы' }, { wait: 10 }, { key: '?', answers: 4 },
  { console: 'A four-sided shape has four corners' }, { wait: 10 }, { type: 'feb' }, { key: 'Enter', answers: 5 },
  { console: 'What colour is the circle?' }, { wait: 10 }, { type: 'Красный' }, { key: 'Enter', answers: 6 },
  { console: 'What colour is the triangle?' }, { wait: 10 }, { type: 'зелный' }, { key: 'Enter', answers: 7 },
  { wait: 10 }, { type: 'Green' }, { key: 'Enter', answers: 8 },
  { console: 'What colour is the star?' }, { wait: 10 }, { key: '?', answers: 9 },
  { console: 'How many apples are on the tree?' }, { wait: 10 }, { type: '6' }, { key: 'Enter', answers: 10 },
  { wait: 40 }, { type: '7' }, { key: 'Enter', answers: 11 },
  { console: 'How many clouds are in the sky?' }, { wait: 10 }, { type: '3' }, { key: 'Enter', answers: 12 },
  { console: '7 + 5 = ?' }, { wait: 10 }, { type: '12' }, { key: 'Enter', answers: 13 },
  { answers: 14 },  // the second sum runs out of time
  { console: '8 + 8 = ?' }, { wait: 10 }, { type: '61' }, { key: 'Enter', answers: 15 },
  { console: 'Where on the map is the lake?' }, { wait: 10 }, { click: 1534, answers: 16 },
  { console: 'Where on the map is the forest?' }, { wait: 10 }, { click: 1534, answers: 17 },
  { wait: 40 }, { click: 2278, answers: 18 },
  { console: 'Where on the map is the mountains?' }, { wait: 10 }, { click: 1170, answers: 19 },
  { console: 'Where on the map is the village?' }, { wait: 10 }, { click: 2222, answers: 20 },
  { console: 'Press Space to finish.', patience: 60000 }, { key: 'Space' },
];

async function play(page, steps) {
  await page.lesson.locator('#status').click();  // the frame has the keyboard
  for (const step of steps) {
    if (step.console) await waitForConsole(page, step.console, step.patience);
    if (step.wait) await sleep(step.wait * TICK_MS * 1.25);
    if (step.type) await type(page, step.type);
    if (step.key) await page.keyboard.press(step.key);
    if (step.click) await clickCell(page, step.click);
    if (step.answers) await until(async () => (await interactionCount(page)) >= step.answers, `${step.answers} interactions`, 30000);
  }
}

const FORMATS = {
  '1.2': {
    status: 'cmi.core.lesson_status', raw: 'cmi.core.score.raw', min: 'cmi.core.score.min', max: 'cmi.core.score.max',
    session: 'cmi.core.session_time', exit: 'cmi.core.exit', response: 'student_response', time: 'time',
    timespan: /^\d{4}:\d{2}:\d{2}\.\d{2}$/, clock: /^\d{2}:\d{2}:\d{2}$/, wrong: 'wrong',
    seconds: (t) => t.split(':').reduce((a, p) => a * 60 + Number(p), 0),
  },
  '2004': {
    status: 'cmi.success_status', raw: 'cmi.score.raw', min: 'cmi.score.min', max: 'cmi.score.max',
    session: 'cmi.session_time', exit: 'cmi.exit', response: 'learner_response', time: 'timestamp',
    timespan: /^PT\d+H\d+M\d+\.\d{2}S$/, clock: /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}$/, wrong: 'incorrect',
    seconds: (t) => {
      const [, h, m, s] = t.match(/^PT(\d+)H(\d+)M([\d.]+)S$/);
      return Number(h) * 3600 + Number(m) * 60 + Number(s);
    },
  },
};

// Every call succeeded, and the session ended with a commit and a finish.
async function expectCleanSession(page) {
  const all = await calls(page);
  for (const c of all) {
    assert.equal(c.error, '0', `${c.name}(${c.args.join(', ')}) gave error ${c.error}`);
    if (!/GetValue$/.test(c.name)) assert.equal(c.result, 'true', `${c.name}(${c.args.join(', ')})`);
  }
  assert.match(all[0].name, /Initialize$/);
  assert.deepEqual(all.slice(-2).map((c) => c.name.replace(/^LMS/, '')), page.version === '1.2' ? ['Commit', 'Finish'] : ['Commit', 'Terminate']);
  assert.deepEqual(page.problems, []);
}

function expectInteractions(set, f, answers) {
  answers.forEach((answer, n) => {
    const at = `cmi.interactions.${n}.`;
    assert.match(set[`${at}id`], new RegExp(`^a${n + 1}-${answer.block}-ask${answer.ask}$`));
    assert.equal(set[`${at}type`], 'fill-in');
    assert.equal(set[`${at}${f.response}`], answer.response, `answer ${n + 1}`);
    const judged = answer.tests.length === 0 ? 'neutral' : answer.tests.some((t) => t.matched) ? 'correct' : f.wrong;
    assert.equal(set[`${at}result`], judged, `answer ${n + 1}: ${answer.response}`);
    assert.match(set[`${at}latency`], f.timespan);
    assert.match(set[`${at}${f.time}`], f.clock);
  });
}

describe('the package in a learning platform', () => {
  test('the demo played through reports status, score, every answer and the session time', async () => {
    await Promise.all(VERSIONS.map(async (version) => {
      const page = await launch(version);
      await play(page, SOLUTION);
      await until(async () => (await calls(page)).some((c) => /Finish|Terminate/.test(c.name)), 'the finish', 30000);
      const f = FORMATS[version];
      const set = await values(page);
      assert.equal(expected.score.value, 8);
      assert.equal(set[f.status], 'passed');
      assert.deepEqual([set[f.raw], set[f.min], set[f.max]], ['8', '0', '15']);
      if (version === '2004') {
        assert.equal(set['cmi.completion_status'], 'completed');
        assert.equal(set['cmi.score.scaled'], String(+(8 / 15).toFixed(4)));
      }
      assert.equal(set[f.exit], version === '1.2' ? '' : 'normal');
      assert.match(set[f.session], f.timespan);
      assert.ok(f.seconds(set[f.session]) > 30, set[f.session]);
      assert.equal(await interactionCount(page), expected.answers.length);
      expectInteractions(set, f, expected.answers);
      // The run-time holds what was set.
      const cmi = await page.evaluate(() => window.lmsData());
      assert.equal(version === '1.2' ? cmi.core.lesson_status : cmi.success_status, 'passed');
      await expectCleanSession(page);
      await page.close();
    }));
  });

  test('Esc half-way leaves the attempt incomplete with the answers so far', async () => {
    await Promise.all(VERSIONS.map(async (version) => {
      const page = await launch(version);
      const shapes = SOLUTION.slice(0, SOLUTION.findIndex((s) => s.answers === 5) + 1);
      await play(page, [...shapes, { console: 'What colour is the circle?' }, { key: 'Escape' }]);
      await waitForConsole(page, 'Terminated by USER');
      await until(async () => (await calls(page)).some((c) => /Finish|Terminate/.test(c.name)), 'the finish');
      const set = await values(page);
      const f = FORMATS[version];
      assert.equal(set[version === '1.2' ? f.status : 'cmi.completion_status'], 'incomplete');
      if (version === '2004') assert.equal(set['cmi.success_status'], 'unknown');
      assert.equal(set[f.exit], 'suspend');
      assert.equal(await interactionCount(page), 5);
      expectInteractions(set, f, expected.answers.slice(0, 5));
      await expectCleanSession(page);
      await page.close();
    }));
  });

  test('leaving the page in the middle commits what was done', async () => {
    await Promise.all(VERSIONS.map(async (version) => {
      const page = await launch(version);
      await play(page, SOLUTION.slice(0, SOLUTION.findIndex((s) => s.answers === 2) + 1));
      await page.evaluate(() => { document.getElementById('lesson').src = 'about:blank'; });
      await until(async () => (await calls(page)).some((c) => /Finish|Terminate/.test(c.name)), 'the finish');
      const set = await values(page);
      const f = FORMATS[version];
      assert.equal(set[version === '1.2' ? f.status : 'cmi.completion_status'], 'incomplete');
      assert.equal(set[f.exit], 'suspend');
      assert.match(set[f.session], f.timespan);
      assert.equal(await interactionCount(page), 2);
      expectInteractions(set, f, expected.answers.slice(0, 2));
      await expectCleanSession(page);
      await page.close();
    }));
  });

  test('a platform that refuses a value or throws is told of in the panel, and the lesson plays on', async () => {
    const page = await launch('1.2', '&refuse=cmi.core.lesson_status&throw=LMSCommit');
    await waitForConsole(page, 'SCORM: LMSSetValue("cmi.core.lesson_status", "incomplete") failed: 405');
    await waitForConsole(page, 'What is your name?');
    await page.lesson.locator('#status').click();
    await page.keyboard.press('Escape');
    await waitForConsole(page, 'SCORM: LMSCommit failed: LMSCommit is out of order');
    // The session still finishes, with what the platform took.
    const set = await values(page);
    assert.equal(set['cmi.core.exit'], 'suspend');
    assert.ok((await calls(page)).some((c) => c.name === 'LMSFinish' && c.error === '0'));
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});

describe('outside a platform', () => {
  test('the page plays as before and offers the results as JSON at the end', async () => {
    const page = await browser.newPage();
    await page.goto(`${site.url}?set=demo.zev`);
    await until(async () => (await page.textContent('#console')).includes('What is your name?'), 'the demo');
    assert.equal(await page.isHidden('#results'), true);
    await page.click('#status');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#results', { state: 'visible', timeout: PATIENCE });
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#results')]);
    assert.equal(download.suggestedFilename(), 'results.json');
    const results = JSON.parse(readFileSync(await download.path(), 'utf8'));
    assert.equal(results.outcome, 'incomplete');
    assert.deepEqual(results.answers, []);
    // No score at the end is said in the panel, not reported as one.
    assert.equal(results.score, null);
    await until(async () => (await page.textContent('#console')).includes('zevp: no score variable pts at the end; no score'), 'the warning');
    await page.close();
  });
});
