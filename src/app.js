// Router of the built-in page: probe the site, then either leave for the wanted
// site page or reveal the offline chamber and offer the way back.
(function () {
  'use strict';

  var SITE_ORIGIN = '@QUELLORA_SITE_ORIGIN@';
  var MIN_SPLASH_MS = 1400;
  var PROBE_TIMEOUT_MS = 5000;
  var OFFLINE_DELAY_MS = 600;
  var PRESELECT_DELAY_MS = 50;
  var REPROBE_MS = 20000;
  var SAFE_PATH = /^\/[A-Za-z0-9\/_.?=&%-]*$/;

  var startMark = Date.now();
  var go = resolveGo();

  function resolveGo() {
    var value = null;
    try {
      value = new URLSearchParams(location.search).get('go');
    } catch (e) {
      value = null;
    }
    if (!value) return '/portal';
    return SAFE_PATH.test(value) ? value : '/portal';
  }

  function find(selector, within) {
    return (within || document).querySelector(selector);
  }

  function chamberRoot() {
    return find('[data-chamber-local]');
  }

  function setStatus(text) {
    var status = find('[data-status]');
    if (status) status.textContent = text;
  }

  function leave(path) {
    location.replace(SITE_ORIGIN + path);
  }

  // Any HTTP answer counts as reachable; only a network failure or the abort does not.
  function probe() {
    return new Promise(function (resolve) {
      var controller = typeof AbortController === 'function' ? new AbortController() : null;
      var timer = controller ? setTimeout(function () { controller.abort(); }, PROBE_TIMEOUT_MS) : 0;
      var options = { mode: 'no-cors', cache: 'no-store' };
      if (controller) options.signal = controller.signal;
      var request;
      try {
        request = fetch(SITE_ORIGIN + '/api.php?action=health', options);
      } catch (e) {
        request = Promise.reject(e);
      }
      request.then(function () { return true; }, function () { return false; }).then(function (reachable) {
        if (timer) clearTimeout(timer);
        resolve(reachable);
      });
    });
  }

  function sittingRuns() {
    var chamber = window.VMRKChamber;
    try {
      return !!(chamber && typeof chamber.state === 'function' && chamber.state().running);
    } catch (e) {
      return false;
    }
  }

  function preselectLength() {
    var match = /^\/sadhna-chamber\?start=(\d+)/.exec(go);
    if (!match || !window.VMRKChamber) return;
    var minutes = match[1];
    setTimeout(function () {
      var buttons = document.querySelectorAll('[data-minutes]');
      for (var i = 0; i < buttons.length; i++) {
        if (buttons[i].getAttribute('data-minutes') === minutes) {
          buttons[i].click();
          return;
        }
      }
    }, PRESELECT_DELAY_MS);
  }

  // One re-probe of the site at each 20 s tick while the window is shown, and one at once when it
  // is shown again. While the document is hidden nobody sees the Continue line or the sittings
  // waiting, so the ticks stop altogether and the page does no work: the fetch is nearly all its
  // idle cost offline, and the probe on showing puts the line right.
  var probing = false;
  var ticks = 0;

  // Sittings the host could not take before (its queue busy in another copy, a full disk) are
  // offered again after the probe of each tick: while someone looks, and before Continue can
  // lead away. Being shown again needs no offer here: the engine flushes then itself.
  function reofferWaiting() {
    if (window.VMRKChamber && typeof window.VMRKChamber.flush === 'function') {
      window.VMRKChamber.flush();
    }
  }

  function reprobe(then) {
    if (sittingRuns() || probing) return;
    probing = true;
    probe().then(function (reachable) {
      probing = false;
      if (then) then();
      var back = find('[data-back]');
      // Touched only when the answer changes: most probes of a site that is down change nothing.
      if (back && back.hidden === reachable) back.hidden = !reachable;
    });
  }

  function tick() {
    reprobe(reofferWaiting);
  }

  function followVisibility() {
    if (document.hidden) {
      if (ticks) clearInterval(ticks);
      ticks = 0;
      return;
    }
    if (!ticks) ticks = setInterval(tick, REPROBE_MS);
  }

  function switchOffline() {
    var splash = find('[data-splash]');
    var chamber = chamberRoot();
    if (splash) splash.hidden = true;
    if (chamber) chamber.hidden = false;
    preselectLength();
    followVisibility();
    document.addEventListener('visibilitychange', function () {
      followVisibility();
      if (!document.hidden) reprobe();
    });
  }

  document.addEventListener('click', function (event) {
    var target = event.target;
    if (target && target.nodeType !== 1) target = target.parentElement;
    if (!target || typeof target.closest !== 'function' || !target.closest('[data-continue]')) return;
    var chamber = chamberRoot();
    var pending = chamber ? Number(chamber.getAttribute('data-pending')) : 0;
    leave(pending > 0 ? '/sadhna-chamber' : go);
  });

  setStatus('Opening the sanctuary…');

  probe().then(function (reachable) {
    if (reachable) {
      var wait = MIN_SPLASH_MS - (Date.now() - startMark);
      if (wait > 0) setTimeout(function () { leave(go); }, wait);
      else leave(go);
      return;
    }
    setStatus('Offline: opening the Vozedu Rizezor…');
    setTimeout(switchOffline, OFFLINE_DELAY_MS);
  });
})();
