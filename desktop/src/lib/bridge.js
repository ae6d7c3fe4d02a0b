// Injected by the host into every page of the main window, before the page's own
// scripts. Marks the page as running inside the desktop application and, on the
// site host, reports the site's live count of active sadhaks to the tray.
(function () {
  'use strict';

  if (window.__vmrkDesktopBridge) return;
  window.__vmrkDesktopBridge = true;

  function mark() {
    var root = document.documentElement;
    if (!root || !root.classList) return false;
    root.classList.add('vmrk-desktop');
    return true;
  }

  // At document start the root element may not exist yet: mark it as soon as
  // the parser creates it, so the page's styles see the class from the start.
  if (!mark() && typeof MutationObserver === 'function') {
    var watcher = new MutationObserver(function () {
      if (mark()) watcher.disconnect();
    });
    watcher.observe(document, { childList: true });
  }

  if (location.hostname !== '@QUELLORA_SITE_HOST@') return;

  function poll() {
    try {
      fetch('/api.php?action=sadhna_stream_status', { cache: 'no-store', credentials: 'omit' })
        .then(function (response) { return response.json(); })
        .then(function (answer) {
          // Looked up at every poll: the host bridge may appear after this script ran.
          var shell = window.__SHELL__;
          var core = shell && shell.core;
          if (!core || typeof core.invoke !== 'function') return;
          if (!answer || typeof answer !== 'object' || typeof answer.activeSadhaks !== 'number') return;
          return core.invoke('set_active_sadhaks', { n: Math.max(0, Math.floor(answer.activeSadhaks)) });
        })
        .catch(function () {});
    } catch (e) {
      // No connection, no fetch, a throwing host bridge: the tray keeps its last count.
    }
  }

  setTimeout(poll, 1500);
  setInterval(poll, 60000);
})();
