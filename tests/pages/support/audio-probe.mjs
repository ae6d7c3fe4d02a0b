// Records what the page asks of Web Audio (source starts and stops, with the
// audio clock at that moment), so tests can tell which sounds were scheduled.
export function recordAudio(target) {
  return target.addInitScript(() => {
    const log = [];
    window.__audioLog = log;
    const proto = window.AudioBufferSourceNode && window.AudioBufferSourceNode.prototype;
    if (!proto) return;
    const start = proto.start;
    const stop = proto.stop;
    const entry = (node, op, when) => ({
      op,
      when: when === undefined ? null : when,
      now: node.context.currentTime,
      loop: node.loop,
      duration: node.buffer ? node.buffer.duration : null,
    });
    proto.start = function (when, ...rest) {
      log.push(entry(this, 'start', when));
      return start.call(this, when, ...rest);
    };
    proto.stop = function (when) {
      log.push(entry(this, 'stop', when));
      return stop.call(this, when);
    };
  });
}

export const audioLog = (page) => page.evaluate(() => window.__audioLog.slice());
