// Starts the calculator in the page, and again at "Run again". The program
// is fetched and compiled once; each run is a fresh instance of it, so that
// a run starts as the program does, with nothing left of the last one.
//
// main's data-state says where the run is: loading, keypad (waiting for the
// press), dialog, reading (a line), key (the key wait), ended.
//
// With the box "Report each answer's accuracy" ticked, the next run starts
// with --accuracy: once its dialog has ended, the program asks for the
// report's reference (accuracy.js and accuracy.wasm, fetched the first time
// the box is ticked, not before) and writes the report on standard error,
// which the console then shows below itself (page.report).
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
    report: byId('report-lines'),
    reportShown: byId('report'),
    // Set once the report is asked for: what the program writes on standard
    // error from then on is the report.
    reportFollows: false,
  };
  var ended = byId('ended'), endedText = byId('ended-text'), again = byId('again');
  var accuracy = byId('accuracy');

  // The WebAssembly at url, compiled from the whole file.
  function compileWhole(url) {
    return fetch(url).then(function(response) {
      if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
      return response.arrayBuffer();
    }).then(function(bytes) { return WebAssembly.compile(bytes); });
  }

  // The WebAssembly at url, compiled as it arrives where the server says it
  // is WebAssembly (index.html starts the program's so), from the whole file
  // otherwise.
  function compileFrom(url, streamed) {
    return streamed.catch(function() { return compileWhole(url); });
  }

  var compiled = compileFrom('calculator.wasm', window.calculatorWasm);

  // The accuracy report's reference: its script and its WebAssembly, fetched
  // and compiled once, the first time they are needed.
  var reference = null;
  function loadReference() {
    if (reference) return reference;
    var script = new Promise(function(resolve, reject) {
      var element = document.createElement('script');
      element.src = 'accuracy.js';
      element.onload = function() { resolve(window.createAccuracy); };
      element.onerror = function() { reject(new Error('accuracy.js could not be loaded')); };
      document.head.appendChild(element);
    });
    var streamed = WebAssembly.compileStreaming ? WebAssembly.compileStreaming(fetch('accuracy.wasm')) :
                   Promise.reject(new Error('no streaming'));
    reference = Promise.all([script, compileFrom('accuracy.wasm', streamed)]);
    // Fetched again the next time, after a failure.
    reference.catch(function() { reference = null; });
    return reference;
  }

  // A fresh instance of the reference, for one report (platform/web/reference.cpp).
  function referenceInstance() {
    page.reportFollows = true;
    return loadReference().then(function(loaded) {
      var createAccuracy = loaded[0], module = loaded[1];
      return new Promise(function(resolve, reject) {
        createAccuracy({
          instantiateWasm: function(imports, receive) {
            WebAssembly.instantiate(module, imports).then(function(instance) { receive(instance, module); },
                                                          reject);
            return {};
          },
          onAbort: function(what) { reject(new Error('the reference stopped: ' + what)); },
        }).then(resolve, reject);
      });
    });
  }

  accuracy.addEventListener('change', function() {
    if (accuracy.checked) loadReference().catch(function() {});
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
    page.report.textContent = '';
    page.reportShown.hidden = true;
    page.reportFollows = false;
    page.line.value = '';
    page.line.disabled = true;
    state('loading');
    createCalculator({
      page: page,
      arguments: accuracy.checked ? ['--accuracy'] : [],
      accuracyReference: referenceInstance,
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
