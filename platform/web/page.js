// Starts the calculator in the page, and again at "Run again". The program
// is fetched and compiled once; each run is a fresh instance of it, so that
// a run starts as the program does, with nothing left of the last one.
//
// main's data-state says where the run is: loading, keypad (waiting for the
// press), dialog, reading (a line), key (the key wait), ended.
'use strict';
(function() {
  var byId = function(id) { return document.getElementById(id); };
  var main = document.querySelector('main');
  var page = {
    keypad: byId('keypad'),
    canvas: byId('keypad').querySelector('canvas'),
    faces: byId('faces'),
    console: byId('console'),
    transcript: byId('transcript'),
    line: byId('line'),
  };
  var ended = byId('ended'), endedText = byId('ended-text'), again = byId('again');

  // Compiled as it arrives (index.html starts it) where the server says it
  // is WebAssembly, from the whole file otherwise.
  var url = 'calculator.wasm';
  var compiled = window.calculatorWasm.catch(function() {
      return fetch(url).then(function(response) {
        if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
        return response.arrayBuffer();
      }).then(function(bytes) { return WebAssembly.compile(bytes); });
    });

  function state(name) {
    main.dataset.state = name;
  }

  var running = false;

  function finish(text) {
    if (!running) return;
    running = false;
    page.keypad.hidden = true;
    page.line.disabled = true;
    endedText.textContent = text;
    ended.hidden = false;
    state('ended');
    again.focus({preventScroll: true});
  }

  function run() {
    running = true;
    ended.hidden = true;
    page.keypad.hidden = true;
    page.console.hidden = true;
    page.transcript.textContent = '';
    page.line.value = '';
    page.line.disabled = true;
    state('loading');
    createCalculator({
      page: page,
      arguments: [],
      instantiateWasm: function(imports, receive) {
        compiled.then(function(module) {
          return WebAssembly.instantiate(module, imports).then(function(instance) { receive(instance, module); });
        }).catch(function(e) { finish('The calculator could not be started: ' + e.message); });
        return {};
      },
      onState: state,
      onExit: function(status) {
        finish(status ? 'The calculator has ended, with status ' + status + '.' : 'The calculator has ended.');
      },
      onAbort: function(what) { finish('The calculator has stopped: ' + what); },
    });
  }

  again.addEventListener('click', run);
  run();
})();
