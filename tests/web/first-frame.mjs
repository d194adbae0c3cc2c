// Measures the page: its own files' size, the time from navigation start to the first
// drawn frame of the demo in headless Chromium over fresh profiles, and the main thread's
// busy time while the demo waits for an answer. Not a test: figures for reviews.
//   node first-frame.mjs [SITE] [RUNS]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const SITE = resolve(process.argv[2] || fileURLToPath(new URL('../../build-web/site', import.meta.url)));
const RUNS = Number(process.argv[3] || 10);
const DATA = new Set(['demo.zev']);

const files = readdirSync(SITE).filter((f) => !DATA.has(f));
const bytes = files.reduce((sum, f) => sum + statSync(join(SITE, f)).size, 0);
console.log(`page files without the demo: ${files.length}, ${(bytes / 1048576).toFixed(3)} MiB (${bytes} bytes)`);

const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const server = await serve(SITE);
const times = [];
for (let i = 0; i < RUNS; i++) {
  const profile = mkdtempSync(join(tmpdir(), 'zevp-measure-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForSelector('html[data-first-frame]', { timeout: 20000 });
  times.push(Number(await page.getAttribute('html', 'data-first-frame')));
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}

// An idle player: the page's main thread while the demo waits for its first answer.
const IDLE_SECONDS = 5;
const idleProfile = mkdtempSync(join(tmpdir(), 'zevp-measure-'));
const idle = await chromium.launchPersistentContext(idleProfile, { executablePath, headless: true, args: ['--headless', '--disable-gpu'] });
const idlePage = await idle.newPage();
await idlePage.goto(server.url);
await idlePage.waitForSelector('#console:has-text("What is your name?")', { state: 'attached', timeout: 20000 });
const cdp = await idlePage.context().newCDPSession(idlePage);
await cdp.send('Performance.enable');
const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
const before = await busy();
await new Promise((r) => setTimeout(r, IDLE_SECONDS * 1000));
const busySeconds = (await busy()) - before;
await idle.close();
rmSync(idleProfile, { recursive: true, force: true });
console.log(`idle player: main thread busy ${(busySeconds * 1000 / IDLE_SECONDS).toFixed(1)} ms a second ` +
  `(${((busySeconds / IDLE_SECONDS) * 100).toFixed(2)} %)`);

await server.close();
const sorted = [...times].sort((a, b) => a - b);
const median = sorted[Math.floor(sorted.length / 2)];
console.log(`first frame, ms after navigation start: median ${median.toFixed(1)}, ` +
  `min ${sorted[0].toFixed(1)}, max ${sorted.at(-1).toFixed(1)} (${RUNS} fresh profiles)`);
