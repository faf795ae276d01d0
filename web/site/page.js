// A program's page: runs the program (NAME.js and NAME.wasm beside the
// page, a module whose factory is createProgram) in the canvas, and says
// how it goes in #status, #messages and window.demo, for readers and for
// scripts alike. Where the page cannot run it, one sentence says why in
// place of the canvas.
(function () {
  'use strict';

  var name = document.currentScript.dataset.program;
  var status = document.getElementById('status');
  var messages = document.getElementById('messages');
  var frame = document.getElementById('frame');
  var demo = window.demo = { state: 'loading', exitStatus: null, messages: [] };

  function show(state, sentence) {
    demo.state = state;
    status.dataset.state = state;
    status.textContent = sentence;
    if (state !== 'loading' && state !== 'running') showSource();
  }

  // The source listing comes with the page in a template, and is laid out
  // only once the program has drawn its first frame, which it does in the
  // first animation frame after it starts: laying out the highlighted
  // source before would hold that frame back. A page whose program does
  // not run shows it at once, or once the parser has reached it: this
  // script stands before it.
  var sourceShown = false;
  function showSource() {
    if (sourceShown) return;
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', showSource);
      return;
    }
    sourceShown = true;
    var listing = document.getElementById('listing');
    listing.replaceWith(listing.content);
  }
  function showSourceAfterFirstFrame() {
    requestAnimationFrame(function () { requestAnimationFrame(showSource); });
  }

  // The runtime's own lines on how the download failed stay in the
  // console: the sentence says it.
  function cannotRun(sentence) {
    show('failed', sentence);
    frame.hidden = true;
    messages.hidden = true;
    document.querySelector('.hint').hidden = true;
  }

  // What the program writes on stderr: its error lines.
  function message(line) {
    demo.messages.push(line);
    messages.hidden = false;
    messages.textContent += line + '\n';
    console.error(line);
  }

  // A program that ends on an error has drawn nothing worth keeping: its
  // message says what went wrong.
  function ended(exitStatus) {
    if (exitStatus !== 0 && !hasWebGL2()) {
      cannotRun(noWebGL2);
      return;
    }
    demo.exitStatus = exitStatus;
    status.dataset.exitStatus = exitStatus;
    if (exitStatus !== 0) frame.hidden = true;
    show('ended', 'Ended with status ' + exitStatus + '. ');
    var again = document.createElement('button');
    again.id = 'restart';
    again.textContent = 'Start it again';
    again.addEventListener('click', start);
    status.appendChild(again);
  }

  // Whether a context can be made is asked only when the program has
  // ended on an error (its own line says it could not make one): making a
  // context of page.js's own before the program's would delay its start.
  var noWebGL2 = 'This browser cannot run the program: it has no WebGL 2.';
  function hasWebGL2() {
    return !!window.WebGL2RenderingContext &&
      !!document.createElement('canvas').getContext('webgl2');
  }

  // Each run gets a canvas of its own: a canvas keeps its one WebGL
  // context, and the state the last run left in it, for good.
  function freshCanvas() {
    var old = document.getElementById('canvas');
    var canvas = document.createElement('canvas');
    canvas.id = 'canvas';
    canvas.tabIndex = 0;
    old.replaceWith(canvas);
  }

  // The frame's corner handle: dragged with the pointer, it sizes the
  // window by as much as the pointer moves, down to 1 by 1 CSS pixels, as
  // a window's frame does. The press goes to no page element, so the
  // canvas keeps the keyboard focus, and the program sees none of the
  // drag's mouse events, as a window sees none of its frame's.
  function resizable(grip) {
    var drag = null;
    grip.addEventListener('pointerdown', function (e) {
      if (e.button !== 0) return;
      e.preventDefault();
      grip.setPointerCapture(e.pointerId);
      drag = { pointer: e.pointerId, x: e.clientX, y: e.clientY,
               width: frame.clientWidth, height: frame.clientHeight };
    });
    grip.addEventListener('pointermove', function (e) {
      if (!drag || e.pointerId !== drag.pointer) return;
      frame.style.width = Math.max(1, Math.round(drag.width + e.clientX - drag.x)) + 'px';
      frame.style.height = Math.max(1, Math.round(drag.height + e.clientY - drag.y)) + 'px';
    });
    function end(e) {
      if (drag && e.pointerId === drag.pointer) drag = null;
    }
    grip.addEventListener('pointerup', end);
    grip.addEventListener('pointercancel', end);
    grip.addEventListener('lostpointercapture', end);
  }
  resizable(document.getElementById('grip'));

  var runs = 0;
  function start() {
    var started = false;
    runs += 1;
    if (runs > 1) freshCanvas();
    frame.hidden = false;
    demo.exitStatus = null;
    delete status.dataset.exitStatus;
    show('loading', 'Starting ' + name + '…');
    createProgram({
      thisProgram: name,
      print: function (line) { console.log(line); },
      // Until the program runs, what comes on stderr is the runtime's own
      // account of a failed download or compilation: the console keeps
      // it, and the page's sentence says what went wrong.
      printErr: function (line) {
        if (started) message(line);
        else console.error(line);
      },
      onRuntimeInitialized: function () {
        started = true;
        show('running', 'Running. Escape ends it.');
        showSourceAfterFirstFrame();
      },
      onExit: ended,
      // Every end of the program passes here: exit's ExitStatus, and any
      // fault of JavaScript in main, which nothing else would report.
      quit: function (exitStatus, thrown) {
        if (!thrown || thrown.name !== 'ExitStatus') stopped(thrown);
        throw thrown;
      },
      onAbort: function (what) {
        if (started) stopped(what);
        else cannotRun('The program could not be downloaded (' + name + '.wasm); reload the page to try again.');
      }
    }).catch(function (e) { stopped(e); });  // as onAbort, or a fault in main
  }

  // A fault of the program's or of its libraries' JavaScript, which ends
  // it: the browser's console has its details.
  function stopped(what) {
    if (demo.state === 'failed' || demo.state === 'ended') return;
    message(name + ': stopped: ' + what);
    if (what && what.stack) console.error(what.stack);
    show('failed', 'The program stopped on an internal error.');
  }
  window.addEventListener('error', function (e) { stopped(e.error || e.message); });
  window.addEventListener('unhandledrejection', function (e) { stopped(String(e.reason)); });

  if (location.protocol === 'file:') {
    cannotRun('This page cannot run its program when opened from a file: serve it with ./run --web or any web server.');
    return;
  }
  if (!window.WebGL2RenderingContext) {
    cannotRun(noWebGL2);
    return;
  }
  var script = document.createElement('script');
  script.src = name + '.js';
  script.onload = start;
  script.onerror = function () {
    cannotRun('The program could not be downloaded (' + name + '.js); reload the page to try again.');
  };
  document.body.appendChild(script);
})();
