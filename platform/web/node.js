// Programs built for node see the machine's environment as a native program
// sees its own: emscripten's stand-ins (USER, HOME, PATH, ...) left out.
Module['preRun'] = [].concat(Module['preRun'] || [], function() {
  if (typeof ENV === 'undefined') return;
  ['USER', 'LOGNAME', 'PATH', 'PWD', 'HOME', 'LANG', '_'].forEach(function(name) {
    ENV[name] = undefined;
  });
  Object.assign(ENV, process.env);
});
