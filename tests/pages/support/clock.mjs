// Every page test runs on Playwright's fake clock, paused at a fixed moment, and
// moves time only on purpose with runFor().
export const T0 = new Date('2024-01-31T05:00:00.000Z');

// Takes a page or a browser context (the clock belongs to the context).
export async function pausedClock(target, time = T0) {
  // Installed a little earlier, since pausing can only move the clock forward.
  await target.clock.install({ time: new Date(time.getTime() - 60000) });
  await target.clock.pauseAt(time);
}
