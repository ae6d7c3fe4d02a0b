// The peer of the sitting benchmark: after the first click, the chamber's drone loops through
// Web Audio exactly as a sitting plays it (decoded once, a looping buffer source behind a
// gain). The time under the ring changes once, when the sound has started, for the benchmark
// to see; then nothing on the page moves. Given data-counts on the root element (the bench's
// "floor"), the time then counts down once a second, on the second, the least a sitting must
// draw: one small text change a second, each a whole frame of the engine.
(function () {
  'use strict';

  var DRONE = 'tanpura-432hz-loop.mp3';
  var GAIN = 0.8;
  var START_S = 59 * 60 + 29;
  var started = false;
  var time = document.querySelector('.time');

  function pad(n) {
    return n < 10 ? '0' + n : String(n);
  }

  function count(left) {
    time.textContent = pad(Math.floor(left / 60)) + ':' + pad(left % 60);
    setTimeout(function () { count(left - 1); }, 1000 - (Date.now() % 1000));
  }

  function start() {
    if (started) return;
    started = true;
    var context = new AudioContext();
    fetch(DRONE).then(function (response) {
      return response.arrayBuffer();
    }).then(function (bytes) {
      return context.decodeAudioData(bytes);
    }).then(function (buffer) {
      var source = context.createBufferSource();
      source.buffer = buffer;
      source.loop = true;
      var gain = context.createGain();
      gain.gain.value = GAIN;
      source.connect(gain);
      gain.connect(context.destination);
      source.start();
      if (document.documentElement.hasAttribute('data-counts')) count(START_S);
      else time.textContent = '59:29';
    });
  }

  document.addEventListener('pointerdown', start);
})();
