// Offers the Google sign-in through the system browser when the page runs inside
// the desktop application, which lends the host bridge for it.
(function () {
  'use strict';
  var core = window.__SHELL__ && window.__SHELL__.core;
  var button = document.querySelector('[data-google-sign-in]');
  var status = document.querySelector('[data-google-status]');
  if (!core || typeof core.invoke !== 'function' || !button) return;
  button.hidden = false;
  button.addEventListener('click', function () {
    var startUrl = location.origin + '/api.php?action=google_sign_in_start';
    core.invoke('google_sign_in_begin', { startUrl: startUrl }).then(function () {
      if (status) status.textContent = 'Continue in your browser…';
    }, function (err) {
      if (status) status.textContent = String(err);
    });
  });
}());
