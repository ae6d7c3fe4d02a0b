"""What the window benchmarks share: a private X display with a window manager and a session
bus, the process tree of a program, its CPU time and context switches thread by thread, and the
small C tools they build on the fly."""
import json
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools"))
import build_description  # noqa: E402

SCREEN = (1600, 1000)
# The window every contender opens, centred on the screen.
WINDOW = (1200, 800)
IDLE_SAMPLE = 0.5
DEBUG_OUT = None if os.environ.get("BENCH_DEBUG") else subprocess.DEVNULL


def pkg_flags(*packages):
    return subprocess.check_output(["pkg-config", "--cflags", "--libs", *packages], text=True).split()


def build_tool(source, output, packages):
    if output.exists() and output.stat().st_mtime >= source.stat().st_mtime:
        return
    subprocess.check_call(["cc", "-O2", "-Wall", "-Werror", "-o", str(output), str(source),
                           *pkg_flags(*packages)])


def site_origin(build_dir):
    return build_description.load(build_dir)["siteOrigin"]


def render_page(build_dir, out):
    """The built-in page's assets as the program carries them, rendered into out."""
    subprocess.check_call(["/usr/bin/python3", str(ROOT / "tools" / "render_assets.py"),
                           "--site-origin", site_origin(build_dir), "--out", str(out)])
    return out


def fresh_home(desktop):
    """A new empty home with its own XDG folders, and the environment that uses it."""
    home = pathlib.Path(tempfile.mkdtemp(prefix="quellora-bench-"))
    env = dict(desktop.env, HOME=str(home), XDG_DATA_HOME=str(home / "data"),
               XDG_CONFIG_HOME=str(home / "config"), XDG_CACHE_HOME=str(home / "cache"))
    return home, env


def stop(app, home):
    """Ends a contender as the session would, and removes its home."""
    app.send_signal(signal.SIGTERM)
    try:
        app.wait(5)
    except subprocess.TimeoutExpired:
        app.kill()
        app.wait()
    time.sleep(0.5)
    shutil.rmtree(home, ignore_errors=True)


def children_of():
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = pathlib.Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        ppid = int(stat.rsplit(")", 1)[1].split()[1])
        parents.setdefault(ppid, []).append(int(entry))
    return parents


def tree(pid):
    parents, found, todo = children_of(), [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo += parents.get(p, [])
    return found


def memory_kib(pids):
    """PSS and private dirty memory of the processes. PSS shares a library's pages among every
    process that maps it, so other WebKit programs running on the machine lower it (and so
    does USS, whose clean pages count as private while nobody else maps them); the dirty
    private pages (heaps, relocated data, buffers) are the same whatever else runs."""
    pss = dirty = 0
    for pid in pids:
        try:
            for line in pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    pss += int(line.split()[1])
                elif line.startswith(("Private_Dirty:", "Swap:")):
                    dirty += int(line.split()[1])
        except OSError:
            pass
    return pss, dirty


def process_role(pid, root):
    """What a process of the tree is, by the same name for the program and the bare window."""
    if pid == root:
        return "ui"
    try:
        comm = pathlib.Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "gone"
    if comm.startswith("WebKitWebProces"):
        return "web"
    if comm.startswith("WebKitNetworkPr"):
        return "network"
    return comm


def mapping_kind(name):
    """The kind of one mapping of smaps, by its path: where a process's memory lies."""
    if not name:
        return "anonymous"
    if name.startswith("/memfd:") or name.startswith("/dev/shm/") or name.startswith("/SYSV"):
        return "shared memory"
    if name.startswith("["):
        return name.strip("[]").split(":")[0]  # heap, stack, vdso, anon:NAME
    if name.startswith("/dev/dri") or "nvidia" in name:
        return "gpu"
    if ".so" in name.rsplit("/", 1)[-1]:
        return "libraries"
    if "font" in name.lower():
        return "fonts"
    return "other files"


def memory_by_kind(root):
    """PSS and private dirty memory (KiB) of the process tree of root, by (process role,
    mapping kind), from each process's smaps."""
    found = {}
    for pid in tree(root):
        role = process_role(pid, root)
        try:
            text = pathlib.Path(f"/proc/{pid}/smaps").read_text()
        except OSError:
            continue
        kind = None
        for line in text.splitlines():
            head = line.split(None, 5)
            if head and "-" in head[0] and len(head) >= 5 and ":" not in head[0]:
                name = head[5].replace(" (deleted)", "") if len(head) == 6 else ""
                kind = (role, mapping_kind(name))
                found.setdefault(kind, [0, 0])
            elif kind and line.startswith("Pss:"):
                found[kind][0] += int(line.split()[1])
            elif kind and line.startswith(("Private_Dirty:", "Swap:")):
                found[kind][1] += int(line.split()[1])
    return found


# The scheduler's own account of each thread's time on a CPU, in nanoseconds. A kernel built
# without it leaves only utime + stime, counted in clock ticks (10 ms).
SCHEDSTAT = pathlib.Path("/proc/self/schedstat").exists()
NS_PER_TICK = 1e9 / os.sysconf("SC_CLK_TCK")
CPU_UNIT = "ms" if SCHEDSTAT else "ms, ticks"


def thread_counters(pids, names=None):
    """CPU time (ns), context switches and wake-ups (the voluntary switches: the thread slept
    and was woken; the others are preemptions, which follow the machine's load) of every
    thread of the processes, by thread id. Given names (a dict), it also records each thread's
    process and thread name there, by thread id."""
    counters = {}
    for pid in pids:
        try:
            tasks = list(pathlib.Path(f"/proc/{pid}/task").iterdir())
            process = pathlib.Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            continue  # the process ended
        for task in tasks:
            try:
                if names is not None and task.name not in names:
                    names[task.name] = (process, (task / "comm").read_text().strip())
                if SCHEDSTAT:
                    cpu = int((task / "schedstat").read_text().split()[0])
                else:
                    fields = (task / "stat").read_text().rsplit(")", 1)[1].split()
                    cpu = (int(fields[11]) + int(fields[12])) * NS_PER_TICK  # utime + stime
                status = dict(line.split(":", 1)
                              for line in (task / "status").read_text().splitlines())
            except OSError:
                continue  # the thread ended
            wakeups = int(status["voluntary_ctxt_switches"])
            counters[task.name] = (cpu, wakeups + int(status["nonvoluntary_ctxt_switches"]),
                                   wakeups)
    return counters


class Site:
    """The reference site at the program's site origin: it listens on the loopback address at
    the origin's port, and the program's site runs get a private mount namespace whose hosts
    file maps the site's host names there and whose system trust bundle also holds the site's
    test authority (as scripts/sandbox does, but keeping the machine's network, so that the
    runs share the X server and the session bus of the others). unshare and sh exec, so the
    program keeps the process id it was started with."""

    BUNDLE = pathlib.Path("/etc/ssl/certs/ca-certificates.crt")

    def __init__(self, origin):
        self.origin = urllib.parse.urlsplit(origin)

    def __enter__(self):
        host = self.origin.hostname
        self.data = pathlib.Path(tempfile.mkdtemp(prefix="quellora-bench-site-"))
        self.server = subprocess.Popen(
            ["node", str(ROOT / "site" / "server.mjs"), "--host", "127.0.0.1",
             "--port", str(self.origin.port or 443), "--site-host", host, "--data",
             str(self.data / "site")], stdout=subprocess.PIPE, stderr=DEBUG_OUT, text=True)
        line = self.server.stdout.readline()
        if not line or not self.BUNDLE.exists():
            self.__exit__()
            sys.exit("bench: the reference site did not start on its port, or there is "
                     f"no {self.BUNDLE} (--no-site leaves the site run out)")
        ca = pathlib.Path(json.loads(line)["ca"]).read_text()
        hosts, bundle = self.data / "hosts", self.data / "ca-certificates.crt"
        hosts.write_text(pathlib.Path("/etc/hosts").read_text()
                         + f"\n127.0.0.1 {host} www.{host}\n")
        bundle.write_text(self.BUNDLE.read_text() + "\n" + ca)
        self.enter = ["unshare", "--mount", "--propagation", "private"]
        if os.getuid() != 0:
            self.enter += ["--user", "--map-root-user"]
        self.enter += ["sh", "-c", f'mount --bind "$1" /etc/hosts && mount --bind "$2" {self.BUNDLE}'
                       ' && shift 2 && exec "$@"', "sh", str(hosts), str(bundle)]
        return self

    def command(self, command):
        return self.enter + command

    def __exit__(self, *_):
        self.server.terminate()
        self.server.wait()
        shutil.rmtree(self.data, ignore_errors=True)


class Desktop:
    def __enter__(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                      f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
                                     pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        self.display = ":" + os.read(read, 64).decode().strip()
        self.display_pipe = read  # Xvfb ends if this closes while it runs
        env = dict(os.environ, DISPLAY=self.display, GDK_BACKEND="x11")
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.stdout.readline().strip()
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            try:
                probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                       capture_output=True, text=True, timeout=5)
            except subprocess.TimeoutExpired:
                continue
            if "window id" in probe.stdout:
                break
            time.sleep(0.05)
        else:
            self.__exit__()
            sys.exit("bench: the window manager did not start on the private display")
        self.env = env
        return self

    def __exit__(self, *_):
        for child in (self.wm, self.bus, self.xvfb):
            child.terminate()
            child.wait()
        os.close(self.display_pipe)


def idle_cost(pid, seconds, by_thread=None):
    """CPU milliseconds, context switches and wake-ups of the process tree of pid over the
    next seconds, per 10 s. The threads are sampled often: a thread that ends takes its counts
    with it, so a short-lived one is counted as far as the last sample saw it. Given by_thread
    (a dict), it also adds there the CPU milliseconds per 10 s of each (process, thread) name."""
    names = {} if by_thread is not None else None
    first = thread_counters(tree(pid), names)
    last = dict(first)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(min(IDLE_SAMPLE, max(0.0, end - time.monotonic())))
        last.update(thread_counters(tree(pid), names))
    per = 10.0 / seconds
    spent = {tid: [now[i] - first.get(tid, (0, 0, 0))[i] for i in range(3)]
             for tid, now in last.items()}
    if by_thread is not None:
        for tid, (cpu, _, _) in spent.items():
            name = names[tid]
            by_thread[name] = by_thread.get(name, 0.0) + cpu / 1e6 * per
    totals = [sum(counts[i] for counts in spent.values()) for i in range(3)]
    return totals[0] / 1e6 * per, totals[1] * per, totals[2] * per


def minimise_windows(desktop, pid):
    """Minimises every window of pid, as a user would (the engine then counts it hidden)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           env=desktop.env, capture_output=True, text=True)
    for window in found.stdout.split():
        subprocess.run(["xdotool", "windowminimize", window], env=desktop.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return bool(found.stdout.split())
