// The page's side of the browser host (web_host.cpp, web_glue.h). The page passes an object
// as Module.zevpPage with draw(rgba, x, y, w, h, width, height), tone(seconds, hz), console(bytes) and
// endRequested(), and may have results(kind, index, text); nothing here evaluates anything.
mergeInto(LibraryManager.library, {
  zevp_sleep: function (ms) {
    Asyncify.handleSleep(function (wakeUp) {
      var done = false;
      var timer = 0;
      function wake() {
        if (done) return;
        done = true;
        clearTimeout(timer);
        Module['zevpWake'] = null;
        wakeUp();
      }
      timer = setTimeout(wake, ms);
      Module['zevpWake'] = wake;
    });
  },
  // The player goes on in a message task of its own; the page's input, drawing and work
  // run in between. A timer would not do: browsers hold back timers that keep setting
  // timers.
  zevp_yield: function () {
    Asyncify.handleSleep(function (wakeUp) {
      var channel = Module['zevpYieldChannel'];
      if (!channel) channel = Module['zevpYieldChannel'] = new MessageChannel();
      channel.port1.onmessage = function () {
        wakeUp();
      };
      channel.port2.postMessage(0);
    });
  },
  zevp_wake: function () {
    var wake = Module['zevpWake'];
    // Later, once the event's own call into the player has returned.
    if (wake) setTimeout(wake, 0);
  },
  zevp_draw: function (rgba, x, y, w, h, width, height) {
    Module['zevpPage'].draw(HEAPU8.subarray(rgba, rgba + w * h * 4), x, y, w, h, width, height);
  },
  zevp_tone: function (seconds, hz) {
    Module['zevpPage'].tone(seconds, hz);
  },
  zevp_console: function (bytes, length) {
    Module['zevpPage'].console(HEAPU8.slice(bytes, bytes + length));
  },
  zevp_results: function (kind, index, text, length) {
    var page = Module['zevpPage'];
    if (!page.results) return;
    page.results(UTF8ToString(kind), index, UTF8ToString(text, length));
  },
  zevp_end_requested: function () {
    return Module['zevpPage'].endRequested() ? 1 : 0;
  },
});
