// A recording stand-in for the desktop host's command bridge, for page tests
// where the host itself is not what is tested. Every call is recorded on the
// node side (so the record survives reloads), and each test decides the answers.
//
//   const host = await recordingHost(context, { stash_offline_queue: () => 1 });
//   host.calls  // [{ command, args, url }]
//   host.answer('take_offline_queue', (args, source) => [record]);  // throw to reject
let bindingCount = 0;

export async function recordingHost(target, answers = {}) {
  const plan = { ...answers };
  const calls = [];
  const binding = `__quelloraTestHost${++bindingCount}`;
  await target.exposeBinding(binding, async (source, command, args) => {
    calls.push({ command, args, url: source.frame.url() });
    const answer = plan[command];
    if (!answer) return null;
    return answer(args, source);
  });
  await target.addInitScript((name) => {
    window.__SHELL__ = {
      core: {
        invoke(command, args) {
          return window[name](command, args === undefined ? null : args);
        },
      },
    };
  }, binding);
  return {
    calls,
    of: (command) => calls.filter((c) => c.command === command),
    answer(command, fn) {
      plan[command] = fn;
    },
  };
}
