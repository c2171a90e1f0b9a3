// The page side of the browser build, run before the game's module starts.
//
// The address gives the command line: ?autoplay=10&seed=1&headless is `--autoplay 10 --seed 1
// --headless`. The player's data folder /data lives in the browser's IndexedDB: it is read
// before the game starts, and copied back after each atomic write (Module.baylinePersist).
// Sound starts on the first touch, click or key, as browsers require (autoResumeAudioContext).

// Two helpers SDL's browser code calls that this emscripten's runtime (3.1.6) does not give.
// The audio context is resumed on the first touch, click or key.
function autoResumeAudioContext(context) {
  function resume() {
    if (context.state === 'suspended') context.resume();
  }
  ['touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function (type) {
    document.addEventListener(type, resume, {capture: true, passive: true});
  });
}

// SDL's audio callback is called through dynCall, which this runtime leaves out unless asked.
function dynCall(signature, pointer, args) {
  return wasmTable.get(pointer).apply(null, args || []);
}

(function () {
  var args = [];
  var given = {};
  if (typeof location !== 'undefined') {
    new URLSearchParams(location.search).forEach(function (value, key) {
      given[key] = true;
      args.push('--' + key);
      if (value !== '') args.push(value);
    });
  }
  if (!given['assets']) args.push('--assets', '/assets');
  if (!given['data-dir']) args.push('--data-dir', '/data');
  Module['arguments'] = args;

  var persisting = false;
  var again = false;
  var waiting = [];
  // Copies the data folder to IndexedDB; calls that arrive during a copy get one more copy.
  Module['baylinePersist'] = function (done) {
    if (done) waiting.push(done);
    if (persisting) {
      again = true;
      return;
    }
    persisting = true;
    FS.syncfs(false, function (err) {
      if (err) console.warn('bayline: saving to the browser storage failed: ' + err);
      persisting = false;
      if (again) {
        again = false;
        Module['baylinePersist']();
        return;
      }
      var callbacks = waiting;
      waiting = [];
      callbacks.forEach(function (fn) { fn(); });
      Module['baylineSyncs'] = (Module['baylineSyncs'] || 0) + 1;
    });
  };

  Module['onBaylineExit'] = function (status) {
    Module['baylineExitStatus'] = status;
    if (Module['setStatus']) Module['setStatus'](status === 0 ? '' : 'The game stopped (status ' + status + ')');
  };

  Module['preRun'] = [].concat(Module['preRun'] || [], [function () {
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('bayline-data');
    FS.syncfs(true, function (err) {
      if (err) console.warn('bayline: the browser storage could not be read: ' + err);
      removeRunDependency('bayline-data');
    });
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist();
  }]);
})();
