// The page inside a learning platform: finds the SCORM run-time API (API_1484_11 for 2004,
// API for 1.2) in the parent frames and the opener, reports the run as it goes (incomplete
// at the start, every answer as an interaction) and at the end the score, the status and
// the session time, then commits and finishes. Every value is cut to the data model's
// limits; every call's error code is checked and a failure is shown in the console panel,
// never thrown. Outside a platform the results are offered as a JSON download at the end.
// The page (zevp-page.js) calls window.zevpScorm.record(kind, index, text, say).
'use strict';

(() => {
  const MAX_FRAMES = 500;  // parents searched, as the standard search does

  // The API object of that name in win, its parents or the opener's; null when none.
  function search(win, name) {
    for (let i = 0; win && i < MAX_FRAMES; i++) {
      try {
        if (win[name]) return win[name];
      } catch {
        return null;  // another origin: no API can be reached there
      }
      if (!win.parent || win.parent === win) break;
      win = win.parent;
    }
    return null;
  }

  function findApi() {
    for (const [name, version] of [['API_1484_11', '2004'], ['API', '1.2']]) {
      let api = search(window, name);
      if (!api && window.opener) api = search(window.opener, name);
      if (api) return { api, version };
    }
    return null;
  }

  // The calls of each version by their role.
  const CALLS = {
    '1.2': {
      init: 'LMSInitialize', set: 'LMSSetValue', get: 'LMSGetValue', commit: 'LMSCommit',
      finish: 'LMSFinish', error: 'LMSGetLastError', text: 'LMSGetErrorString',
    },
    '2004': {
      init: 'Initialize', set: 'SetValue', get: 'GetValue', commit: 'Commit',
      finish: 'Terminate', error: 'GetLastError', text: 'GetErrorString',
    },
  };

  // ---------------------------------------------------------------- data model formats

  const pad = (n, width = 2) => String(n).padStart(width, '0');

  // 1.2 CMITimespan HHHH:MM:SS.SS; 2004 timeinterval PTnHnMn.nnS.
  function timespan(ms, version) {
    const cs = Math.max(0, Math.round(ms / 10));
    const h = Math.floor(cs / 360000);
    const m = Math.floor((cs % 360000) / 6000);
    const s = (cs % 6000) / 100;
    if (version === '1.2') return `${pad(h, 4)}:${pad(m)}:${s.toFixed(2).padStart(5, '0')}`;
    return `PT${h}H${m}M${s.toFixed(2)}S`;
  }

  // 1.2 CMITime (time of day); 2004 timestamp (local, to the second).
  function clockTime(date, version) {
    const time = `${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`;
    if (version === '1.2') return time;
    return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T${time}`;
  }

  // Printable characters only, at most n of them (code points, not UTF-16 units).
  function cut(text, n) {
    return Array.from(text.replace(/[\u0000-\u001f\u007f]/g, ' ')).slice(0, n).join('');
  }

  // 1.2: a CMIString255. 2004: a fill-in's one localized string of 250 characters; "[,]"
  // would split it and a leading "{" would read as a language tag.
  function response(text, version) {
    if (version === '1.2') return cut(text, 255);
    const one = cut(text, 250).replaceAll('[,]', '[ ,]');
    return one.startsWith('{') ? `{lang=und}${cut(one, 250 - 10)}` : one;
  }

  function interactionId(answer, number) {
    const block = answer.block.replace(/[^A-Za-z0-9_-]/g, '_') || 'task';
    return `a${number}-${block}-ask${answer.ask}`.slice(0, 250);
  }

  // correct / wrong (incorrect in 2004) when a test judged it, else neutral.
  function result(answer, version) {
    if (answer.tests.length === 0) return 'neutral';
    if (answer.tests.some((t) => t.matched !== null)) return 'correct';
    return version === '1.2' ? 'wrong' : 'incorrect';
  }

  // ---------------------------------------------------------------- the session

  let session = null;  // { api, version, calls, base, started, answerTimes, ended }
  let say = () => {};

  function call(role, ...args) {
    const s = session;
    const name = s.calls[role];
    let value;
    try {
      value = s.api[name](...args);
      const code = String(s.api[s.calls.error]());
      const failed = role === 'get' ? code !== '0' : String(value) !== 'true' || code !== '0';
      if (failed) {
        let text = '';
        try {
          text = s.api[s.calls.text](code);
        } catch {
          // the text is a courtesy
        }
        say(`SCORM: ${name}(${args.map((a) => JSON.stringify(a)).join(', ')}) failed: ${code} ${text}`.trim());
      }
    } catch (error) {
      say(`SCORM: ${name} failed: ${error && error.message ? error.message : error}`);
    }
    return value;
  }

  const set = (element, value) => call('set', element, String(value));

  function begin() {
    if (session) return;
    const found = findApi();
    if (!found) {
      session = { api: null };
      return;
    }
    session = { ...found, calls: CALLS[found.version], started: Date.now(), answerTimes: [], ended: false };
    call('init', '');
    set(session.version === '1.2' ? 'cmi.core.lesson_status' : 'cmi.completion_status', 'incomplete');
    session.base = Number.parseInt(call('get', 'cmi.interactions._count'), 10) || 0;
  }

  function interaction(index, answer) {
    const { version } = session;
    if (session.answerTimes[index] === undefined) session.answerTimes[index] = new Date();
    const at = `cmi.interactions.${session.base + index}.`;
    set(`${at}id`, interactionId(answer, index + 1));
    set(`${at}type`, 'fill-in');
    set(`${at}${version === '1.2' ? 'time' : 'timestamp'}`, clockTime(session.answerTimes[index], version));
    set(`${at}${version === '1.2' ? 'student_response' : 'learner_response'}`, response(answer.response, version));
    set(`${at}result`, result(answer, version));
    set(`${at}latency`, timespan(answer.durationMs, version));
    if (version === '2004') set(`${at}description`, cut(`${answer.block}: ask ${answer.ask}`, 250));
  }

  // The score within what the platform takes: 0 to max (1.2: raw, min and max within 100).
  function score(results) {
    const s = results.score;
    if (!s) return;
    const value = Math.min(Math.max(s.value, 0), s.max);
    if (value !== s.value) say(`SCORM: the score ${s.value} is outside 0 to ${s.max}; ${value} is reported`);
    if (session.version === '1.2') {
      const percent = s.max > 100;
      set('cmi.core.score.raw', percent ? +((100 * value) / s.max).toFixed(2) : value);
      set('cmi.core.score.min', 0);
      set('cmi.core.score.max', percent ? 100 : s.max);
    } else {
      set('cmi.score.raw', value);
      set('cmi.score.min', 0);
      set('cmi.score.max', s.max);
      set('cmi.score.scaled', +(value / s.max).toFixed(4));
    }
  }

  function status(results) {
    const done = results.outcome === 'completed';
    const judged = done && results.score && results.score.pass !== null;
    const verdict = judged ? (results.score.passed ? 'passed' : 'failed') : null;
    if (session.version === '1.2') {
      set('cmi.core.lesson_status', verdict || (done ? 'completed' : 'incomplete'));
      set('cmi.core.exit', done ? '' : 'suspend');
    } else {
      set('cmi.completion_status', done ? 'completed' : 'incomplete');
      set('cmi.success_status', verdict || 'unknown');
      set('cmi.exit', done ? 'normal' : 'suspend');
    }
  }

  function sessionTime(ms) {
    set(session.version === '1.2' ? 'cmi.core.session_time' : 'cmi.session_time', timespan(ms, session.version));
  }

  function finish() {
    call('commit', '');
    call('finish', '');
    session.ended = true;
  }

  function end(results) {
    score(results);
    status(results);
    sessionTime(results.timeMs);
    finish();
  }

  // ---------------------------------------------------------------- outside a platform

  let download = null;
  function offerDownload(text) {
    const link = document.getElementById('results');
    if (!link) return;
    if (download) URL.revokeObjectURL(download);
    download = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
    link.href = download;
    link.hidden = false;
  }

  // ---------------------------------------------------------------- from the page

  let runs = 0;  // the runs started, so that a line of an ended run stays out of the next

  function record(kind, index, text, sayInPanel) {
    if (kind === 'start') runs += 1;
    const run = runs;
    // Behind the player's final message, which follows at once; not in the next run's panel.
    const later = (line) => setTimeout(() => {
      if (runs === run) sayInPanel(`${line}\n`);
    }, 0);
    say = later;
    if (kind === 'start') {
      begin();
      const link = document.getElementById('results');
      if (link) link.hidden = true;
      if (session.api && session.ended) say('SCORM: the platform\'s session has ended; this run is not reported');
      return;
    }
    const live = session && session.api && !session.ended;
    if (kind === 'answer' && live) interaction(index, JSON.parse(text));
    if (kind !== 'end') return;
    const results = JSON.parse(text);
    for (const warning of results.warnings) say(`zevp: ${warning}`);
    if (live) end(results);
    else if (!session || !session.api) offerDownload(text);
  }

  // Leaving the page in the middle keeps what was done.
  window.addEventListener('pagehide', (event) => {
    if (!session || !session.api || session.ended) return;
    sessionTime(Date.now() - session.started);
    if (event.persisted) {
      call('commit', '');
      return;
    }
    set(session.version === '1.2' ? 'cmi.core.exit' : 'cmi.exit', 'suspend');
    finish();
  });

  window.zevpScorm = { record };
})();
