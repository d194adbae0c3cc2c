// The platform's side for the browser test: scorm-again's run-time as window.API (1.2) or
// window.API_1484_11 (2004), every call logged with its error code, and the package's launch
// page in a frame. host.html?v=1.2|2004&launch=PATH; a platform that misbehaves:
// &refuse=ELEMENT refuses to set that element (error 405), &throw=CALL throws from that call.
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const version = params.get('v');
  const settings = { autocommit: false, lmsCommitUrl: false, logLevel: 5 };
  const api = version === '2004' ? new Scorm2004API(settings) : new Scorm12API(settings);
  const names = version === '2004'
    ? { calls: ['Initialize', 'SetValue', 'GetValue', 'Commit', 'Terminate'], error: 'GetLastError' }
    : { calls: ['LMSInitialize', 'LMSSetValue', 'LMSGetValue', 'LMSCommit', 'LMSFinish'], error: 'LMSGetLastError' };
  window.calls = [];
  let refusedNow = false;
  const lastError = api[names.error].bind(api);
  api[names.error] = () => (refusedNow ? '405' : lastError());
  for (const name of names.calls) {
    const original = api[name].bind(api);
    api[name] = (...args) => {
      refusedNow = /SetValue$/.test(name) && args[0] === params.get('refuse');
      if (name === params.get('throw')) throw new Error(`${name} is out of order`);
      const result = refusedNow ? 'false' : original(...args);
      window.calls.push({ name, args, result: String(result), error: String(api[names.error]()) });
      return result;
    };
  }
  window[version === '2004' ? 'API_1484_11' : 'API'] = api;
  window.lmsData = () => JSON.parse(JSON.stringify(api.cmi));

  const frame = document.createElement('iframe');
  frame.id = 'lesson';
  frame.style.cssText = 'width: 1200px; height: 760px; border: 0';
  frame.src = params.get('launch');
  document.body.append(frame);
})();
