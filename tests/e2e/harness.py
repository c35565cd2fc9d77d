"""The world the end-to-end test runs in: its own X screen, its own
accessibility bus, the competition server stand-in and the hall app, each a
process of ours that is ended on the way out, whatever way that is.

Nothing here knows a screen of the app; the scenarios live in hall_e2e.py and
the reading of the screen in screen.py.
"""
import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

PYTHON = "/usr/bin/python3"  # Debian's: the one with gi and pyatspi
SCREEN_SIZE = "1400x900x24"
AT_SPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
HALL_DB = ("velto-hall", "velto-hall.db")


class StepFailed(Exception):
    """A step of a scenario that did not see what it expected."""


class OutOfTime(Exception):
    """The whole run took longer than it may: nothing goes on after it."""


class Step:
    """Names what the scenario is doing, so that a failure says which step it
    was and what it expected. Used as `with session.step(title, expect):`."""

    def __init__(self, session, title, expect):
        self.session = session
        self.title = title
        self.expect = expect

    def __enter__(self):
        self.session.current = self
        self.session.log(f"step: {self.title}")
        return self

    def __exit__(self, kind, error, tb):
        if error is None:
            self.session.current = None
            self.session.passed_step()
            return False
        if isinstance(error, (StepFailed, OutOfTime, SystemExit, KeyboardInterrupt)):
            return False
        # An unexpected error (a tool that failed, a dead bus) still belongs
        # to the step it happened in.
        raise StepFailed(f"{type(error).__name__}: {error}") from error


def _session_members(sid):
    """The live processes of the session we started `sid` in: children that
    outlived their parent were reparented, but they kept the session."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as fh:
                fields = fh.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        # After the name: state, ppid, pgrp, session. A zombie has ended.
        if fields[0] != "Z" and int(fields[3]) == sid:
            members.append(int(entry))
    return members


def _end(proc, grace=3.0):
    """Ends a process started in a session of its own, and everything it
    spawned: SIGTERM, then SIGKILL after the grace period."""
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
            proc.wait(timeout=grace)
        except ProcessLookupError:
            pass
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout=grace)
    # What the leader spawned (the accessibility bus's own dbus-daemon and the
    # registry) stays in its session after the leader is gone.
    deadline = time.monotonic() + grace
    while members := _session_members(proc.pid):
        late = time.monotonic() > deadline
        for pid in members:
            try:
                os.kill(pid, signal.SIGKILL if late else signal.SIGTERM)
            except ProcessLookupError:
                pass
        time.sleep(0.1)


def read_line(stream, proc, timeout, what):
    """The first line `proc` writes to `stream`, within the timeout."""
    deadline = time.monotonic() + timeout
    buffer = b""
    while b"\n" not in buffer:
        left = deadline - time.monotonic()
        if left <= 0:
            raise StepFailed(f"{what} printed no line within {timeout:.0f} s")
        ready, _, _ = select.select([stream], [], [], min(left, 0.2))
        if ready:
            chunk = os.read(stream.fileno(), 4096)
            if not chunk:
                raise StepFailed(f"{what} ended (exit {proc.wait()}) before it printed a line")
            buffer += chunk
        elif proc.poll() is not None:
            raise StepFailed(f"{what} ended (exit {proc.returncode}) before it printed a line")
    return buffer.split(b"\n", 1)[0].decode()


def tail(path, lines):
    try:
        with open(path, encoding="utf-8", errors="replace") as fh:
            return "".join(fh.readlines()[-lines:])
    except OSError:
        return ""


class DevServer:
    """velto-devserver on a free port with a data directory of its own, and
    velto-devctl to drive it."""

    def __init__(self, session, name):
        self.session = session
        self.name = name
        self.data = session.tempdir(name)
        self.proc = None
        self.live_url = None

    def start(self):
        args = self.session.args
        self.proc = self.session.spawn(
            [args.server, "--data", self.data, "--seed", args.seed, "--port", "0"],
            log=self.name, stdout=subprocess.PIPE)
        line = read_line(self.proc.stdout, self.proc, 20, "velto-devserver")
        if not line.startswith("listening "):
            raise StepFailed(f"velto-devserver said {line!r} instead of 'listening ...'")
        with open(os.path.join(self.data, "control.json"), encoding="utf-8") as fh:
            self.live_url = json.load(fh)["live_url"]
        self.session.log(f"server: {line}")

    def ctl(self, *argv):
        """Runs velto-devctl: its output, or a failed step naming the command."""
        command = [PYTHON, self.session.args.devctl, "--data", self.data, *argv]
        done = subprocess.run(command, capture_output=True, text=True, timeout=30)
        if done.returncode != 0:
            raise StepFailed(f"velto-devctl {' '.join(argv)} failed: "
                             f"{(done.stderr or done.stdout).strip()}")
        return done.stdout

    def ctl_json(self, *argv):
        return json.loads(self.ctl(*argv))

    def issue_code(self, *role):
        """A pairing code as `velto-devctl pair` prints it: the shown code on
        one line, the pairing QR text on the next."""
        lines = self.ctl("pair", *role).strip().splitlines()
        if len(lines) != 2:
            raise StepFailed(f"velto-devctl pair printed {lines!r}, not a code and a QR text")
        return lines[0], lines[1]

    def state(self):
        return self.ctl_json("state")

    def devices(self):
        return {d["id"]: d for d in self.state()["devices"]}

    def log_tail(self, lines=30):
        return tail(self.session.log_path(self.name), lines)


class HallApp:
    """The hall app with a data directory of its own that survives restarts:
    XDG_DATA_HOME, GLib's user data dir, holds velto-hall/velto-hall.db (the
    program itself reads no variable of its own)."""

    def __init__(self, session, name):
        self.session = session
        self.name = name
        self.data_home = session.tempdir(f"{name}-data")
        self.config_home = session.tempdir(f"{name}-config")
        self.command = [session.args.hall]
        self.proc = None

    @property
    def db_path(self):
        return os.path.join(self.data_home, *HALL_DB)

    def start(self):
        env = self.session.gui_env()
        env["XDG_DATA_HOME"] = self.data_home
        env["XDG_CONFIG_HOME"] = self.config_home
        self.proc = self.session.spawn(self.command, env=env, log=self.name, stdout="log")
        self.session.log(f"app: started, pid {self.proc.pid}")
        return self.proc.pid

    def kill(self):
        """SIGKILL, as a power cut would: nothing of the app runs after it."""
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=10)
            self.session.log(f"app: killed pid {self.proc.pid}")

    def exit_status(self):
        """None while it runs; else a sentence on how it ended."""
        if self.proc is None or self.proc.poll() is None:
            return None
        code = self.proc.returncode
        how = f"signal {signal.Signals(-code).name}" if code < 0 else f"exit status {code}"
        return f"the app (pid {self.proc.pid}) ended with {how}"

    def log_tail(self, lines=30):
        return tail(self.session.log_path(self.name), lines)


class Session:
    """One run: temporary directories, the X screen, the accessibility bus
    and every process started, all gone after close()."""

    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix="velto-e2e-")
        self.procs = []
        self.current = None
        self.run = None  # the scenario's server, app and screen, for a failure report
        self.display = None
        self.started = time.monotonic()
        self.steps = 0
        self.runtime_dir = self.tempdir("runtime")
        self.inhibit_log = None
        self.session_manager = None
        os.makedirs(args.artifacts, exist_ok=True)

    def passed_step(self):
        """With --shots, the screen as each step left it."""
        self.steps += 1
        if self.args.shots and self.display:
            self.screenshot(f"step-{self.steps:02d}")

    def log(self, text):
        print(f"[{time.monotonic() - self.started:6.1f}s] {text}", flush=True)

    def step(self, title, expect):
        return Step(self, title, expect)

    def tempdir(self, name):
        path = os.path.join(self.tmp, name)
        os.makedirs(path, mode=0o700, exist_ok=True)
        return path

    def log_path(self, name):
        return os.path.join(self.tmp, f"{name}.log")

    def spawn(self, argv, log, stdout=subprocess.DEVNULL, **kwargs):
        """Starts a process in a session of its own (so that ending it ends
        whatever it spawned), its stderr appended to the log `name`; stdout
        "log" sends stdout there too."""
        with open(self.log_path(log), "ab") as fh:
            proc = subprocess.Popen(argv, start_new_session=True, stderr=fh,
                                    stdout=fh if stdout == "log" else stdout, **kwargs)
        self.procs.append(proc)
        return proc

    def gui_env(self):
        env = dict(os.environ)
        # Whatever turns the accessibility bridge off, or points elsewhere.
        for name in ("NO_AT_BRIDGE", "GTK_A11Y", "WAYLAND_DISPLAY", "GTK_MODULES"):
            env.pop(name, None)
        env.update(DISPLAY=self.display, GDK_BACKEND="x11", XDG_RUNTIME_DIR=self.runtime_dir,
                   XDG_CACHE_HOME=self.tempdir("cache"), GSETTINGS_BACKEND="memory")
        return env

    # The X screen and the accessibility bus ------------------------------------

    def start_display(self):
        """Xvfb on a display number it picks itself (-displayfd), so that runs
        in parallel never race for one, as `xvfb-run -a` can, and so that no
        other test's window takes the keyboard from ours."""
        read_end, write_end = os.pipe()
        proc = self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN_SIZE,
                           "-nolisten", "tcp", "-noreset"], log="xvfb", pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            number = read_line(pipe, proc, 20, "Xvfb")
        self.display = f":{number.strip()}"
        self.log(f"X screen {self.display}")

    def start_accessibility_bus(self):
        """The accessibility bus of this D-Bus session, launched by us rather
        than by activation, so that it knows our display and runtime
        directory (its socket lands in ours, not in a shared one) and so that
        we end it."""
        from gi.repository import Gio, GLib

        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise StepFailed("no D-Bus session: run the test under dbus-run-session")
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

        def owned():
            reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner",
                                  GLib.Variant("(s)", ("org.a11y.Bus",)),
                                  GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 5000, None)
            return reply.unpack()[0]

        if owned():
            raise StepFailed("this D-Bus session already has an accessibility bus: run the "
                             "test in a session of its own (dbus-run-session)")
        self.spawn([AT_SPI_LAUNCHER, "--launch-immediately"], log="at-spi", env=self.gui_env())
        deadline = time.monotonic() + 20
        while not owned():
            if time.monotonic() > deadline:
                raise StepFailed("at-spi-bus-launcher did not take org.a11y.Bus within 20 s")
            time.sleep(0.1)
        # Everyone, this driver included, goes to exactly this bus. Left to
        # look for one, a client reads the AT_SPI_BUS property of its display
        # first, and the display `make test` gives this driver is shared with
        # the GTK suites running beside it, whose bridge may have put a bus
        # of their own there.
        reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                              None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None)
        os.environ["AT_SPI_BUS_ADDRESS"] = reply.unpack()[0]
        os.environ["DISPLAY"] = self.display
        self.log("accessibility bus up")

    def start_session_manager(self, portal=False):
        """What keeps the session awake (session_manager.py) on this D-Bus
        session, before any app: its session manager, or with portal=True,
        in place of the one running, the desktop portal of a desktop without
        a session manager. The app asks it to keep the session from going
        idle, which is how the hall keeps its screen on."""
        if self.session_manager:
            self.end(self.session_manager)
        kind = "portal" if portal else "session-manager"
        self.inhibit_log = os.path.join(self.tmp, f"{kind}.jsonl")
        argv = [PYTHON, os.path.join(os.path.dirname(__file__), "session_manager.py"),
                self.inhibit_log] + (["--portal"] if portal else [])
        proc = self.spawn(argv, log=kind, stdout=subprocess.PIPE)
        line = read_line(proc.stdout, proc, 20, "session_manager.py")
        if line != "ready":
            raise StepFailed(f"session_manager.py said {line!r} instead of 'ready'")
        self.session_manager = proc
        self.log(f"{kind} up")

    def inhibitions(self):
        """Every Inhibit and Uninhibit asked of what keeps the session awake
        now, oldest first."""
        try:
            with open(self.inhibit_log, encoding="utf-8") as fh:
                return [json.loads(line) for line in fh if line.strip()]
        except OSError:
            return []

    # Evidence -----------------------------------------------------------------

    def screenshot(self, name):
        path = os.path.join(self.args.artifacts, f"{name}.png")
        try:
            subprocess.run(["import", "-display", self.display, "-window", "root", path],
                           capture_output=True, timeout=20, check=True)
            return path
        except (subprocess.SubprocessError, OSError) as e:
            return f"(no screenshot: {e})"

    def write_artifact(self, name, text):
        path = os.path.join(self.args.artifacts, name)
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(text)
        return path

    # The way out --------------------------------------------------------------

    def end(self, proc):
        """Ends one process of ours (a clipboard owner once it has served)."""
        _end(proc)
        if proc in self.procs:
            self.procs.remove(proc)

    def close(self):
        # The apps and the server first, then the bus and the screen they used.
        for proc in reversed(self.procs):
            _end(proc)
        self.procs.clear()
        shutil.rmtree(self.tmp, ignore_errors=True)


def leave_on_signals():
    """SIGTERM (CTest's timeout), SIGINT or SIGHUP leave through the same
    cleanup as any failure."""

    def leave(signum, _frame):
        # One is enough: a second must not cut the cleanup short.
        for other in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(other, signal.SIG_IGN)
        raise SystemExit(f"stopped by {signal.Signals(signum).name}")

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, leave)
