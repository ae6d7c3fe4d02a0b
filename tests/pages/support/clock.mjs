// Every page test runs on Playwright's fake clock, paused at a fixed moment, and
// moves time only on purpose with runFor().
export const T0 = new Date('2024-01-31T05:00:00.000Z');

export async function pausedClock(page, time = T0) {
  // Installed a little earlier, since pausing can only move the clock forward.
  await page.clock.install({ time: new Date(time.getTime() - 60000) });
  await page.clock.pauseAt(time);
}
