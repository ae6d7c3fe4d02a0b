// Whether the offline chamber fits its window: the parts a member needs to start (or follow and
// end) a sitting, each fully inside the viewport and none over another. `chamberFit` runs in the
// page, so the look tests hand it to chromium and the end-to-end tests to the real window.

export function chamberFit() {
  const sitting = document.querySelector('.chamber').classList.contains('is-sitting');
  const action = sitting ? '[data-chamber-end]' : '[data-chamber-begin]';
  const selectors = [
    '.chamber__greet', '.chamber__title', '.chamber__lead', '.chamber__ring svg', '[data-chamber-phase]',
    ...[15, 30, 45, 60].map((m) => `[data-minutes="${m}"]`), action, '[data-chamber-drone]',
  ];
  const box = (s) => {
    const el = document.querySelector(s);
    if (!el) throw new Error(`no element ${s}`);
    const r = el.getBoundingClientRect();
    return { s, top: r.top, bottom: r.bottom, left: r.left, right: r.right, shown: r.width > 0 && r.height > 0 };
  };
  const boxes = selectors.map(box);
  const time = box('[data-chamber-time]');
  const ring = boxes[3];
  const [w, h] = [document.documentElement.clientWidth, document.documentElement.clientHeight];
  // The ring breathes (up to 1.5 % larger), so its box may pass a neighbour's by a pixel or two.
  const slack = 2;
  const out = [...boxes, time]
    .filter((b) => !b.shown || b.top < 0 || b.left < 0 || b.bottom > h || b.right > w).map((b) => b.s);
  const overlaps = [];
  for (let i = 0; i < boxes.length; i += 1) {
    for (let j = i + 1; j < boxes.length; j += 1) {
      const [a, b] = [boxes[i], boxes[j]];
      const apart = a.bottom <= b.top + slack || b.bottom <= a.top + slack
        || a.right <= b.left + slack || b.right <= a.left + slack;
      if (!apart) overlaps.push(`${a.s} / ${b.s}`);
    }
  }
  if (time.top < ring.top - slack || time.bottom > ring.bottom + slack) overlaps.push('the time leaves the ring');
  const actionBox = boxes[selectors.indexOf(action)];
  return { viewport: [w, h], sitting, out, overlaps, actionBottom: Math.round(actionBox.bottom * 10) / 10 };
}

// The same check as a WebDriver script body.
export const CHAMBER_FIT_SCRIPT = `return (${chamberFit.toString()})();`;
