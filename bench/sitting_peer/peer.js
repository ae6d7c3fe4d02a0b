// The peer of the sitting benchmark: after the first click, the chamber's drone loops through
// Web Audio exactly as a sitting plays it (decoded once, a looping buffer source behind a
// gain). The time under the ring changes once, when the sound has started, for the benchmark
// to see; then nothing on the page moves.
(function () {
  'use strict';

  var DRONE = 'tanpura-432hz-loop.mp3';
  var GAIN = 0.8;
  var started = false;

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
      document.querySelector('.time').textContent = '59:29';
    });
  }

  document.addEventListener('pointerdown', start);
})();
