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
