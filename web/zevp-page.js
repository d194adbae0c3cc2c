// The page around the player: loads the side files and a task set (the demo, a file from
// the user's disk or a same-origin URL given as ?set=), runs the player in zevp.wasm, scales
// its picture to the page and keeps its console output in a panel for authors. Task sets
// are data only: their text reaches the page as text nodes, nothing of them is ever run as
// code.
//   ?set=ADDRESS   a task set of this site instead of the demo
//   ?scale=MODE    sharp (the default), integer or nearest
//   ?console=1     the console panel open from the start
'use strict';

(() => {
  const DATA_DIR = '/data';
  const SETS_DIR = '/sets';
  const SIDE_FILES = ['font.lib', 'star.lib'];
  const BOX_W = 640;
  const BOX_H = 480;
  // The player in the page has 1 GiB of memory (its default); a larger file could load only
  // as a directory of 64 blocks of under 60000 bytes, and is no task set.
  const MAX_SET_BYTES = 2 ** 30;
  const CONSOLE_KEPT = 200000;  // characters of console output the panel holds
  const TAIL_KEPT = 4096;       // characters of a run's output kept for its final message

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const frame = $('frame');
  const stage = $('stage');
  const panel = $('console');
  const consoleButton = $('console-button');
  const scaleChoice = $('scale');
  const notice = $('notice');
  const statusLine = $('status');
  const restartButton = $('restart');

  let player = null;       // the wasm module
  let running = false;     // a run of the player is under way
  let endRequested = false;
  let wanted = null;       // the task set to play next: { name, bytes }
  let last = null;         // the task set played last, for Restart
  let decoder = new TextDecoder();
  let audio = null;

  // ------------------------------------------------------------------ status and notice

  function setStatus(text, problem = false) {
    statusLine.textContent = text;
    statusLine.classList.toggle('problem', problem);
  }

  // A problem is said in the status line and over the picture, where a learner looks,
  // until it is clicked away or the next run starts.
  function problem(text) {
    setStatus(text, true);
    notice.textContent = text;
    notice.hidden = false;
  }

  function clearProblem() {
    notice.hidden = true;
    notice.textContent = '';
  }

  // ------------------------------------------------------------------ console panel

  // Console text is gathered and shown once a frame: one layout for a burst of output. A
  // script that prints without end keeps only the latest output.
  let unshown = '';
  let tail = '';  // the end of this run's output
  function showConsole() {
    panel.append(unshown);
    unshown = '';
    const shown = panel.textContent;
    if (shown.length > CONSOLE_KEPT) panel.textContent = shown.slice(-CONSOLE_KEPT / 2);
    panel.scrollTop = panel.scrollHeight;
  }

  function appendConsole(text) {
    if (!text) return;
    if (!unshown) requestAnimationFrame(showConsole);
    const clean = text.replace(/\r/g, '');
    unshown += clean;
    if (unshown.length > 2 * CONSOLE_KEPT) unshown = unshown.slice(-CONSOLE_KEPT);
    tail += clean;
    if (tail.length > 2 * TAIL_KEPT) tail = tail.slice(-TAIL_KEPT);
  }

  function clearConsole() {
    unshown = '';
    tail = '';
    panel.textContent = '';
  }

  // The player's last word: its "ZEV Player: " line, else its last line.
  function finalMessage() {
    const lines = tail.split('\n').map((l) => l.trim()).filter(Boolean);
    const ending = lines.filter((l) => l.startsWith('ZEV Player: ')).pop();
    return ending ? ending.slice('ZEV Player: '.length) : lines.pop() || '';
  }

  function showPanel(open) {
    panel.hidden = !open;
    consoleButton.setAttribute('aria-pressed', String(open));
    if (open) panel.scrollTop = panel.scrollHeight;
  }

  // ------------------------------------------------------------------ screen

  // The player draws into the frame, at the mode's own pixels; the visible canvas shows it
  // in the largest 4:3 box that fits the stage. sharp: the largest whole multiple with
  // nearest pixels, the rest of the way linear; integer: whole multiples of 640 x 480 only,
  // nearest pixels; nearest: nearest pixels all the way.
  const SCALE_MODES = ['sharp', 'integer', 'nearest'];
  let scaleMode = 'sharp';
  const screenContext = canvas.getContext('2d', { alpha: false });
  const frameContext = frame.getContext('2d', { alpha: false });
  const middle = document.createElement('canvas');
  const middleContext = middle.getContext('2d', { alpha: false });
  let pictureArrived = false;  // the player has drawn

  // The part of the frame drawn since it was last shown, in frame pixels; null for none.
  let changed = null;
  function frameChanged(x0, y0, x1, y1) {
    if (changed) {
      x0 = Math.min(changed.x0, x0);
      y0 = Math.min(changed.y0, y0);
      x1 = Math.max(changed.x1, x1);
      y1 = Math.max(changed.y1, y1);
    }
    changed = { x0, y0, x1, y1 };
  }

  function boxOf(width, height) {
    const k = Math.floor(Math.min(width / BOX_W, height / BOX_H));
    if (scaleMode === 'integer' && k >= 1) return { w: BOX_W * k, h: BOX_H * k };
    const h = Math.max(1, Math.floor(Math.min(height, (width * BOX_H) / BOX_W)));
    return { w: Math.max(1, Math.floor((h * BOX_W) / BOX_H)), h };
  }

  // The box centred on whole CSS pixels, so that a pointer's position in it is exact.
  function fitCanvas() {
    const area = stage.getBoundingClientRect();
    const { w, h } = boxOf(area.width, area.height);
    canvas.style.width = `${w}px`;
    canvas.style.height = `${h}px`;
    canvas.style.left = `${Math.round(area.left + (area.width - w) / 2) - area.left}px`;
    canvas.style.top = `${Math.round(area.top + (area.height - h) / 2) - area.top}px`;
    const ratio = window.devicePixelRatio || 1;
    const deviceW = Math.round(w * ratio);
    const deviceH = Math.round(h * ratio);
    if (canvas.width !== deviceW || canvas.height !== deviceH) {
      canvas.width = deviceW;
      canvas.height = deviceH;
    }
    frameChanged(0, 0, frame.width, frame.height);
    present();
  }

  // Shows the changed part (a blinking cursor is one cell), with one frame pixel around it
  // that smoothing reaches into, on whole pixels of the canvas: each is drawn as a full
  // picture would draw it.
  function present() {
    if (!changed) return;
    const fw = frame.width;
    const fh = frame.height;
    let { x0, y0, x1, y1 } = changed;
    changed = null;
    const { width, height } = canvas;
    let source = frame;
    if (scaleMode === 'sharp') {
      const kx = Math.max(1, Math.floor(width / fw));
      const ky = Math.max(1, Math.floor(height / fh));
      if (middle.width !== fw * kx || middle.height !== fh * ky) {
        middle.width = fw * kx;
        middle.height = fh * ky;
        [x0, y0, x1, y1] = [0, 0, fw, fh];
      }
      middleContext.imageSmoothingEnabled = false;
      const [w, h] = [x1 - x0, y1 - y0];
      middleContext.drawImage(frame, x0, y0, w, h, x0 * kx, y0 * ky, w * kx, h * ky);
      source = middle;
    }
    const left = Math.floor((Math.max(0, x0 - 1) * width) / fw);
    const top = Math.floor((Math.max(0, y0 - 1) * height) / fh);
    const right = Math.ceil((Math.min(fw, x1 + 1) * width) / fw);
    const bottom = Math.ceil((Math.min(fh, y1 + 1) * height) / fh);
    const rx = source.width / width;
    const ry = source.height / height;
    screenContext.imageSmoothingEnabled = scaleMode === 'sharp';
    screenContext.imageSmoothingQuality = 'low';
    screenContext.drawImage(source, left * rx, top * ry, (right - left) * rx, (bottom - top) * ry,
      left, top, right - left, bottom - top);
    const root = document.documentElement;
    if (pictureArrived && !root.dataset.firstFrame) {
      const ms = performance.now().toFixed(1);
      root.dataset.firstFrame = ms;
      console.info(`zevp: first frame drawn ${ms} ms after navigation start`);
    }
  }

  function setScaleMode(mode) {
    scaleMode = SCALE_MODES.includes(mode) ? mode : 'sharp';
    scaleChoice.value = scaleMode;
    fitCanvas();
  }

  // ------------------------------------------------------------------ what the player calls

  // web_glue.js calls these.
  const page = {
    draw(rgba, x, y, w, h, width, height) {
      if (frame.width !== width || frame.height !== height) {
        frame.width = width;
        frame.height = height;
        frameChanged(0, 0, width, height);
      }
      const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      frameContext.putImageData(new ImageData(pixels, w, h), x, y);
      frameChanged(x, y, x + w, y + h);
      pictureArrived = true;
      // The player draws at most 60 times a second: each is shown at once.
      present();
    },
    tone(seconds, hz) {
      if (audio) audio.tone(seconds, hz);
    },
    console(bytes) {
      appendConsole(decoder.decode(bytes, { stream: true }));
    },
    endRequested() {
      return endRequested;
    },
    // The run's results as they are recorded, for a learning platform (zevp-scorm.js).
    results(kind, index, text) {
      if (window.zevpScorm) window.zevpScorm.record(kind, index, text, appendConsole);
    },
  };

  // The speaker: a square wave, scheduled on the audio clock a little behind the machine's.
  function startAudio() {
    if (audio || !window.AudioContext) return;
    const ac = new AudioContext();
    const oscillator = ac.createOscillator();
    const gain = ac.createGain();
    oscillator.type = 'square';
    gain.gain.value = 0;
    oscillator.connect(gain).connect(ac.destination);
    oscillator.start();
    let offset = null;  // audio time minus machine time
    audio = {
      tone(seconds, hz) {
        const now = ac.currentTime;
        let at = offset === null ? -1 : seconds + offset;
        if (at < now || at > now + 0.25) {
          offset = now + 0.02 - seconds;
          at = now + 0.02;
        }
        if (hz > 0) oscillator.frequency.setValueAtTime(Math.min(hz, ac.sampleRate / 2), at);
        gain.gain.setTargetAtTime(hz > 0 ? 0.08 : 0, at, 0.001);
      },
    };
  }

  // ------------------------------------------------------------------ running the player

  // A name for the player's file system: letters, digits and . _ - only.
  function safeName(name) {
    const cleaned = name.replace(/[^A-Za-z0-9._-]/g, '_').slice(-60);
    return cleaned.replace(/^\.+/, '') || 'taskset.zev';
  }

  // What the page says when a run has ended: a clean end quietly, an error with the
  // player's message, and an end before any task as a problem of the file.
  function showEnd(name, status, taskBegan) {
    const message = finalMessage();
    if (!taskBegan) return problem(`${name} cannot be played: ${message}`);
    if (status) return setStatus(`${name}: the player has ended: ${message}`, true);
    return setStatus(`${name}: the player has ended`);
  }

  async function runOnce(set) {
    const path = `${SETS_DIR}/${safeName(set.name)}`;
    player.FS.writeFile(path, set.bytes);
    last = set;
    restartButton.disabled = false;
    clearConsole();
    clearProblem();
    decoder = new TextDecoder();
    setStatus(`Playing ${set.name}`);
    endRequested = false;
    const args = [`--data-dir=${DATA_DIR}`, path].join('\n');
    performance.mark('zevp-play');
    const status = await player.ccall('zevp_play', 'number', ['string'], [args], { async: true });
    appendConsole(decoder.decode());
    player.FS.unlink(path);
    showEnd(set.name, status, player.ccall('zevp_task_began', 'number', [], []) !== 0);
  }

  // Plays the task set, ending the run under way first (the player takes it as Esc).
  async function play(name, bytes) {
    wanted = { name, bytes };
    if (running) {
      endRequested = true;
      if (player.zevpWake) player.zevpWake();
      return;
    }
    running = true;
    try {
      while (wanted) {
        const next = wanted;
        wanted = null;
        await runOnce(next);
      }
    } catch (error) {
      problem(`The player stopped: ${error.message || error}; reload the page`);
      player = null;
    } finally {
      running = false;
    }
  }

  // ------------------------------------------------------------------ task sets

  function sizeText(bytes) {
    return bytes >= 2 ** 30 ? `${(bytes / 2 ** 30).toFixed(1)} GiB` : `${(bytes / 2 ** 20).toFixed(1)} MiB`;
  }

  function tooLarge(name, bytes) {
    return `${name} is too large for a task set (${sizeText(bytes)}; the player loads at most 1 GiB)`;
  }

  // The body of a response, refused as soon as it is longer than any task set.
  async function limitedBody(response, name) {
    const declared = Number(response.headers.get('Content-Length'));
    if (declared > MAX_SET_BYTES) throw new Error(tooLarge(name, declared));
    const reader = response.body.getReader();
    const pieces = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > MAX_SET_BYTES) {
        reader.cancel();
        throw new Error(tooLarge(name, total));
      }
      pieces.push(value);
    }
    const bytes = new Uint8Array(total);
    let at = 0;
    for (const piece of pieces) {
      bytes.set(piece, at);
      at += piece.length;
    }
    return bytes;
  }

  async function fetchBytes(url, name = url) {
    const response = await fetch(url, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(`${response.status} ${response.statusText}`.trim());
    return limitedBody(response, name);
  }

  async function openUrl(address) {
    let url;
    let name;
    try {
      url = new URL(address, location.href);
      name = decodeURIComponent(url.pathname).split('/').pop() || 'taskset.zev';
    } catch {
      return problem(`Not a valid address: ${address}`);
    }
    if (url.origin !== location.origin) return problem(`Only task sets of this site can be opened: ${address}`);
    let bytes;
    try {
      bytes = await fetchBytes(url, name);
    } catch (error) {
      return problem(`Cannot load ${address}: ${error.message}`);
    }
    return play(name, bytes);
  }

  async function openFile(file) {
    if (!file) return;
    if (!player) return problem('The player is not ready');
    if (file.size > MAX_SET_BYTES) return problem(tooLarge(file.name, file.size));
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      return problem(`Cannot read ${file.name}: ${error.message}`);
    }
    return play(file.name, bytes);
  }

  // ------------------------------------------------------------------ the page's controls

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }

  // A control gives the keyboard back to the player once used.
  function onUse(element, action) {
    element.addEventListener(element.tagName === 'SELECT' ? 'change' : 'click', (e) => {
      e.currentTarget.blur();
      action(e);
    });
  }

  function wireUp(params) {
    new ResizeObserver(fitCanvas).observe(stage);
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    for (const gesture of ['pointerdown', 'keydown']) {
      document.addEventListener(gesture, startAudio, { capture: true, once: true });
    }
    $('file').addEventListener('change', (e) => {
      openFile(e.target.files[0]);
      e.target.value = '';
    });
    onUse(restartButton, () => {
      if (last && player) play(last.name, last.bytes);
    });
    onUse($('fullscreen'), toggleFullscreen);
    onUse(consoleButton, () => showPanel(panel.hidden));
    onUse(scaleChoice, () => setScaleMode(scaleChoice.value));
    notice.addEventListener('click', clearProblem);
    // Alt+Enter, as in the window.
    document.addEventListener('keydown', (e) => {
      if (e.altKey && e.key === 'Enter' && !e.repeat) toggleFullscreen();
    });
    document.addEventListener('dragover', (e) => {
      e.preventDefault();
      stage.classList.add('drop');
    });
    document.addEventListener('dragleave', () => stage.classList.remove('drop'));
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      stage.classList.remove('drop');
      openFile(e.dataTransfer.files[0]);
    });
    showPanel(params.get('console') === '1');
    setScaleMode(params.get('scale'));
  }

  async function boot() {
    const params = new URLSearchParams(location.search);
    wireUp(params);
    const sides = SIDE_FILES.map((name) => fetchBytes(name).catch(() => null));
    const demo = params.has('set') ? null : fetchBytes('demo.zev').catch(() => null);
    try {
      const line = (text) => appendConsole(`${text}\n`);
      player = await createZevp({ zevpPage: page, print: line, printErr: line });
      performance.mark('zevp-ready');
    } catch (error) {
      return problem(`The player cannot start here: ${error.message || error}`);
    }
    player.FS.mkdir(DATA_DIR);
    player.FS.mkdir(SETS_DIR);
    // A missing side file is the player's to report (ERR 008), as on the desktop.
    (await Promise.all(sides)).forEach((bytes, i) => {
      if (bytes) player.FS.writeFile(`${DATA_DIR}/${SIDE_FILES[i]}`, bytes);
    });
    if (params.has('set')) return openUrl(params.get('set'));
    const demoBytes = await demo;
    if (!demoBytes) return setStatus('Open a task set from your disk, or drop one here');
    return play('demo.zev', demoBytes);
  }

  boot().catch((error) => problem(`The page cannot start: ${error.message || error}`));
})();
