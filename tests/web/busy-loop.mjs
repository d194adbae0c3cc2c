// Measures a script that never waits in the page: count.zev (a loop of 3 million turns)
// played in each site given, the sites taking turns, in headless Chromium; the median
// time from the run's start to "All done!" and its ratio to the first site's. Not a test:
// figures for reviews, such as a site built before a change against one built after.
//   node busy-loop.mjs FIXTURES SITE [SITE...] [--runs=N]
import { execFileSync } from 'node:child_process';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const args = process.argv.slice(2);
const runsArg = args.find((a) => a.startsWith('--runs='));
const RUNS = runsArg ? Number(runsArg.slice('--runs='.length)) : 7;
const [fixtures, ...sites] = args.filter((a) => !a.startsWith('--')).map((a) => resolve(a));
if (!fixtures || sites.length === 0) {
  console.error('usage: node busy-loop.mjs FIXTURES SITE [SITE...] [--runs=N]');
  process.exit(2);
}

const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const browser = await chromium.launch({ executablePath, headless: true, args: ['--headless', '--disable-gpu'] });
const servers = await Promise.all(sites.map((site) => serve(site)));

// Milliseconds from the run's start (the page's zevp-play mark) to the player's last word.
async function oneRun(server) {
  const page = await browser.newPage();
  await page.goto(server.url);
  await page.waitForSelector('#console:has-text("What is your name?")', { state: 'attached', timeout: 20000 });
  await page.setInputFiles('#file', join(fixtures, 'count.zev'));
  const ms = await page.evaluate(() => new Promise((done) => {
    const panel = document.getElementById('console');
    const check = () => {
      if (!panel.textContent.includes('All done!')) return;
      observer.disconnect();
      done(performance.now() - performance.getEntriesByName('zevp-play').at(-1).startTime);
    };
    const observer = new MutationObserver(check);
    observer.observe(panel, { childList: true, characterData: true, subtree: true });
    check();
  }));
  await page.close();
  return ms;
}

const times = sites.map(() => []);
for (let run = 0; run < RUNS; run++) {
  for (let i = 0; i < sites.length; i++) times[i].push(await oneRun(servers[i]));
}
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const base = median(times[0]);
sites.forEach((site, i) => {
  const m = median(times[i]);
  console.log(`${site}: median ${m.toFixed(1)} ms over ${RUNS} runs ` +
    `(min ${Math.min(...times[i]).toFixed(1)}, max ${Math.max(...times[i]).toFixed(1)}), ratio ${(m / base).toFixed(3)}`);
});
await browser.close();
await Promise.all(servers.map((s) => s.close()));
