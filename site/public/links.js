// Buttons that open a new window with window.open, for the navigation tests.
(function () {
  'use strict';
  document.addEventListener('click', function (event) {
    var button = event.target.closest && event.target.closest('[data-open]');
    if (button) window.open(button.getAttribute('data-open'), '_blank');
  });
}());
