// The page side of the command channel, injected at document start into the top document of
// every page before anything else (an engine that injects it into frames too finds it returning
// there at once: frames get no bridge): window.__SHELL__.core.invoke(command, args) posts the
// arguments to @QUELLORA_IPC_ORIGIN@/<command> and settles with the host's answer (a JSON
// value, or the error text as the rejection). The build fills in the channel's origin from
// desktop/src/platform/origins.hpp, the origin the scheme handler and the policy use.
(function () {
  'use strict';
  if (window !== window.top || window.__SHELL__) return;
  // Taken now, before any page script can replace them.
  var send = window.fetch.bind(window);
  var encode = JSON.stringify;
  var decode = JSON.parse;
  function invoke(command, args) {
    var body;
    try {
      body = encode(args === undefined || args === null ? {} : args);
    } catch (e) {
      return Promise.reject(String(e && e.message || e));
    }
    return send('@QUELLORA_IPC_ORIGIN@/' + encodeURIComponent(String(command)), {
      method: 'POST',
      body: body,
      cache: 'no-store'
    }).then(function (response) {
      return response.text().then(function (text) {
        if (!response.ok) throw text;
        return text === '' ? null : decode(text);
      });
    }, function (e) {
      throw String(e && e.message || e);
    });
  }
  Object.defineProperty(window, '__SHELL__', {
    value: Object.freeze({ core: Object.freeze({ invoke: invoke }) }),
    enumerable: false,
    configurable: false,
    writable: false
  });
})();
