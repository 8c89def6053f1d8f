// Programs built for node see the machine's environment and standard
// streams as a native program sees its own: emscripten's stand-ins for the
// environment (USER, HOME, PATH, ...) left out, and a standard stream a
// terminal only when it is one (node's raw file system calls all three
// terminals, which would send the key wait after a pipe to a terminal's
// wait).
Module['preRun'] = [].concat(Module['preRun'] || [], function() {
  if (typeof ENV === 'undefined') return;
  ['USER', 'LOGNAME', 'PATH', 'PWD', 'HOME', 'LANG', '_'].forEach(function(name) {
    ENV[name] = undefined;
  });
  Object.assign(ENV, process.env);
});
Module['onRuntimeInitialized'] = function() {
  if (typeof FS === 'undefined') return;
  var tty = require('tty');
  [0, 1, 2].forEach(function(fd) {
    var stream = FS.streams[fd];
    if (stream) stream.tty = tty.isatty(fd);
  });
};

// The accuracy report's reference (platform/web/reference.cpp): a fresh
// instance of the module accuracy.js beside the program, its WebAssembly
// read from the file (node's fetch, where there is one, takes no file
// names).
Module['accuracyReference'] = function() {
  var path = require('path');
  return require(path.join(__dirname, 'accuracy.js'))({
    wasmBinary: require('fs').readFileSync(path.join(__dirname, 'accuracy.wasm')),
  });
};

// A main that was suspended, waiting for the reference, returns to no
// caller: its status ends the program when it returns (exit, the handlers
// of the end run), as a main that never waited ends it.
Module['postRun'] = [].concat(Module['postRun'] || [], function() {
  if (typeof Asyncify === 'undefined' || !Asyncify.currData) return;
  Asyncify.whenDone().then(function(status) {
    exit(status, true);
  }).catch(function(e) {
    if (!(e instanceof ExitStatus)) throw e;
  });
});
