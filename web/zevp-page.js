// The page around the player: loads the side files and a task set (the demo, a file from
// the user's disk or a same-origin URL given as ?set=), runs the player in zevp.wasm and
// shows its console output beside the canvas. Task sets are data only: their text reaches
// the page as text nodes, nothing of them is ever run as code.
'use strict';

(() => {
  const DATA_DIR = '/data';
  const SETS_DIR = '/sets';
  const SIDE_FILES = ['font.lib', 'star.lib'];
  const BOX_W = 640;
  const BOX_H = 480;

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const stage = $('stage');
  const panel = $('console');
  const statusLine = $('status');
  const restartButton = $('restart');
  const context = canvas.getContext('2d', { alpha: false });

  let player = null;       // the wasm module
  let running = false;     // a run of the player is under way
  let endRequested = false;
  let wanted = null;       // the task set to play next: { name, bytes }
  let last = null;         // the task set played last, for Restart
  let decoder = new TextDecoder();
  let audio = null;

  function setStatus(text, problem = false) {
    statusLine.textContent = text;
    statusLine.classList.toggle('problem', problem);
  }

  // Console text is gathered and shown once a frame: one layout for a burst of output.
  let unshown = '';
  function showConsole() {
    panel.append(unshown);
    unshown = '';
    panel.scrollTop = panel.scrollHeight;
  }

  function appendConsole(text) {
    if (!text) return;
    if (!unshown) requestAnimationFrame(showConsole);
    unshown += text.replace(/\r/g, '');
  }

  function clearConsole() {
    unshown = '';
    panel.textContent = '';
  }

  // What the player calls (web_glue.js).
  const page = {
    draw(rgba, x, y, w, h, width, height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      context.putImageData(new ImageData(pixels, w, h), x, y);
      const root = document.documentElement;
      if (!root.dataset.firstFrame) {
        const ms = performance.now().toFixed(1);
        root.dataset.firstFrame = ms;
        console.info(`zevp: first frame drawn ${ms} ms after navigation start`);
      }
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

  // A name for the player's file system: letters, digits and . _ - only.
  function safeName(name) {
    const cleaned = name.replace(/[^A-Za-z0-9._-]/g, '_').slice(-60);
    return cleaned.replace(/^\.+/, '') || 'taskset.zev';
  }

  async function runOnce(set) {
    const path = `${SETS_DIR}/${safeName(set.name)}`;
    player.FS.writeFile(path, set.bytes);
    last = set;
    restartButton.disabled = false;
    clearConsole();
    decoder = new TextDecoder();
    setStatus(`Playing ${set.name}`);
    endRequested = false;
    const args = [`--data-dir=${DATA_DIR}`, path].join('\n');
    performance.mark('zevp-play');
    const status = await player.ccall('zevp_play', 'number', ['string'], [args], { async: true });
    appendConsole(decoder.decode());
    player.FS.unlink(path);
    setStatus(`${set.name}: the player has ended${status ? ` (exit status ${status})` : ''}`);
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
      setStatus(`The player stopped: ${error.message || error}; reload the page`, true);
      player = null;
    } finally {
      running = false;
    }
  }

  function problem(text) {
    setStatus(text, true);
  }

  async function fetchBytes(url) {
    const response = await fetch(url, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(`${response.status} ${response.statusText}`.trim());
    return new Uint8Array(await response.arrayBuffer());
  }

  async function openUrl(address) {
    let url;
    try {
      url = new URL(address, location.href);
    } catch {
      return problem(`Not a URL: ${address}`);
    }
    if (url.origin !== location.origin) return problem(`Only task sets of this site can be opened: ${address}`);
    let bytes;
    try {
      bytes = await fetchBytes(url);
    } catch (error) {
      return problem(`Cannot load ${address}: ${error.message}`);
    }
    return play(decodeURIComponent(url.pathname.split('/').pop()) || 'taskset.zev', bytes);
  }

  async function openFile(file) {
    if (!file) return;
    if (!player) return problem('The player is not ready');
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      return problem(`Cannot read ${file.name}: ${error.message}`);
    }
    return play(file.name, bytes);
  }

  function fitCanvas() {
    const area = stage.getBoundingClientRect();
    const scale = Math.floor(Math.min(area.width / BOX_W, area.height / BOX_H));
    const width = scale >= 1 ? BOX_W * scale : Math.min(area.width, (area.height * BOX_W) / BOX_H);
    canvas.style.width = `${Math.floor(width)}px`;
    canvas.style.height = `${Math.floor((width * BOX_H) / BOX_W)}px`;
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }

  function wireUp() {
    new ResizeObserver(fitCanvas).observe(stage);
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    for (const gesture of ['pointerdown', 'keydown']) {
      document.addEventListener(gesture, startAudio, { capture: true, once: true });
    }
    $('file').addEventListener('change', (e) => {
      openFile(e.target.files[0]);
      e.target.value = '';
    });
    restartButton.addEventListener('click', (e) => {
      e.currentTarget.blur();
      if (last && player) play(last.name, last.bytes);
    });
    $('fullscreen').addEventListener('click', (e) => {
      e.currentTarget.blur();
      toggleFullscreen();
    });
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
  }

  async function boot() {
    wireUp();
    const params = new URLSearchParams(location.search);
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

  boot();
})();
