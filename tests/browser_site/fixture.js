// A stand-in for a program's page, for the harness's own tests of its
// browser display: the page's elements and window.demo as the web build's
// pages have them, and a WebGL 2 canvas whose backing store is its CSS size
// times the device pixel ratio. "still" draws its left half red and its
// right half blue (the bottom-left quarter green), and on a mouse press a
// white pixel where the press landed, and rests between; Escape ends it
// with status 0. "busy" redraws at every animation frame, spending a few
// milliseconds of script on each. "failing"
// writes two messages and ends with status 3. Without WebGL 2 each fails,
// saying so in #status alone.
(function () {
  'use strict';
  var behaviour = document.currentScript.dataset.behaviour;
  var status = document.getElementById('status');
  var messages = document.getElementById('messages');
  var canvas = document.getElementById('canvas');
  var demo = window.demo = { state: 'loading', exitStatus: null, messages: [] };
  var pressed = null;  // the backing-store pixel of the last press, from the top-left

  function show(state) {
    demo.state = state;
    status.dataset.state = state;
    status.textContent = state;
  }
  function end(exitStatus) {
    demo.exitStatus = exitStatus;
    status.dataset.exitStatus = exitStatus;
    show('ended');
  }
  function message(line) {
    demo.messages.push(line);
    messages.textContent += line + '\n';
  }

  var gl = canvas.getContext('webgl2', { alpha: false, antialias: false, preserveDrawingBuffer: true });
  if (!gl) {
    show('failed');
    status.textContent = 'This browser has no WebGL 2.';
    return;
  }
  function fill(x, y, width, height, r, g, b) {
    gl.scissor(x, y, width, height);
    gl.clearColor(r, g, b, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
  }
  function draw() {
    var w = canvas.width, h = canvas.height;
    gl.enable(gl.SCISSOR_TEST);
    fill(0, 0, w, h, 0, 0, 1);
    fill(0, 0, Math.floor(w / 2), h, 1, 0, 0);
    fill(0, 0, Math.floor(w / 2), Math.floor(h / 2), 0, 1, 0);
    if (pressed) fill(pressed.x, h - 1 - pressed.y, 1, 1, 1, 1, 1);
    if (behaviour === 'busy' && demo.state === 'running') {
      // As a program that draws a scene at every frame: a few
      // milliseconds of script a frame.
      for (var start = performance.now(); performance.now() - start < 3;) fill(0, 0, 1, 1, 0, 0, 1);
      requestAnimationFrame(draw);
    }
  }
  var scheduled = false;
  function repaint() {
    if (scheduled) return;
    scheduled = true;
    requestAnimationFrame(function () { scheduled = false; draw(); });
  }

  // The backing store's size from the device-pixel box, as a page that
  // wants it exact takes it, where the browser gives one.
  var observer = new ResizeObserver(function (entries) {
    var entry = entries[entries.length - 1];
    var device = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    canvas.width = device ? device.inlineSize : Math.round(canvas.clientWidth * devicePixelRatio);
    canvas.height = device ? device.blockSize : Math.round(canvas.clientHeight * devicePixelRatio);
    repaint();
  });
  try {
    observer.observe(canvas, { box: 'device-pixel-content-box' });
  } catch (e) {
    observer.observe(canvas);
  }
  canvas.addEventListener('mousedown', function (event) {
    var box = canvas.getBoundingClientRect();
    pressed = { x: Math.floor((event.clientX - box.left) * canvas.width / box.width),
                y: Math.floor((event.clientY - box.top) * canvas.height / box.height) };
    repaint();
  });
  canvas.addEventListener('keydown', function (event) {
    if (event.key === 'Escape') end(0);
  });
  // The frame's corner handle, as the pages have it, but stopping the
  // frame at 8 by 8 CSS pixels, as a window manager may stop a window.
  var frame = document.getElementById('frame');
  var grip = document.getElementById('grip');
  var drag = null;
  grip.addEventListener('pointerdown', function (e) {
    e.preventDefault();
    grip.setPointerCapture(e.pointerId);
    drag = { x: e.clientX, y: e.clientY, width: frame.clientWidth, height: frame.clientHeight };
  });
  grip.addEventListener('pointermove', function (e) {
    if (!drag) return;
    frame.style.width = Math.max(8, Math.round(drag.width + e.clientX - drag.x)) + 'px';
    frame.style.height = Math.max(8, Math.round(drag.height + e.clientY - drag.y)) + 'px';
  });
  grip.addEventListener('pointerup', function () { drag = null; });
  canvas.focus();
  if (behaviour === 'failing') {
    message('failing: the first line');
    message('failing: the second line');
    setTimeout(function () { end(3); }, 0);
    return;
  }
  show('running');
})();
