"""Reading the app's window the way assistive technology does (AT-SPI), and
working it the way a person does: a click where a control is drawn, keys
typed on the X keyboard, a paste from the clipboard.

Import after the accessibility bus is up: pyatspi asks for the bus when it
loads.
"""
import os
import subprocess
import time
from dataclasses import dataclass, field

import pyatspi
from gi.repository import GLib

from harness import PYTHON, StepFailed, read_line, tail

WINDOW_TITLE = "ORSAV IS Hala"
POLL_S = 0.2
MAX_NODES = 5000

FIELD_ROLES = (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT)
BUTTON_ROLES = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)
CLICK_ACTIONS = ("click", "press", "activate")


@dataclass
class Node:
    """One accessible as read in one pass over the tree."""
    acc: object
    role: int
    role_name: str
    name: str
    showing: bool
    enabled: bool
    focused: bool
    depth: int
    description: str = ""
    text: str = None


@dataclass(frozen=True)
class Target:
    """What a person looks for: a role (any of `roles`, or any at all) and a
    name, matched exactly, by its end, or by a part of it."""
    label: str
    roles: tuple = ()
    name: str = None
    suffix: str = None
    part: str = None

    def matches(self, node):
        if self.roles and node.role not in self.roles:
            return False
        if self.name is not None and node.name != self.name:
            return False
        if self.suffix is not None and not node.name.endswith(self.suffix):
            return False
        if self.part is not None and self.part not in node.name:
            return False
        return True


def _states(acc):
    try:
        return acc.getState()
    except GLib.GError:
        return None


def _text_of(acc):
    try:
        text = acc.queryText()
        return text.getText(0, -1)
    except (NotImplementedError, GLib.GError):
        return None


@dataclass
class Snapshot:
    nodes: list = field(default_factory=list)

    def find(self, target, showing=True):
        return [n for n in self.nodes if target.matches(n) and (n.showing or not showing)]

    def first(self, target, showing=True):
        found = self.find(target, showing)
        return found[0] if found else None

    def dump(self):
        lines = []
        for n in self.nodes:
            flags = "".join(flag for flag, on in (("", n.showing), ("  [hidden]", not n.showing),
                                                  ("  [disabled]", not n.enabled),
                                                  ("  [focused]", n.focused)) if on and flag)
            extra = f"  text={n.text!r}" if n.text is not None else ""
            if n.description:
                extra += f"  description={n.description!r}"
            lines.append(f"{'  ' * n.depth}{n.role_name} {n.name!r}{flags}{extra}")
        return "\n".join(lines)

    def names(self, showing=True):
        """The names a person could read now, for a failure message."""
        seen = []
        for n in self.nodes:
            if n.name and (n.showing or not showing) and n.name not in seen:
                seen.append(n.name)
        return seen


class Screen:
    """The window of one running app, found by the app's process id, so a
    killed app's leftovers are never read for the new one."""

    def __init__(self, session, app, title=WINDOW_TITLE):
        self.session = session
        self.app = app
        self.title = title
        self.window_id = None

    # Reading ------------------------------------------------------------------

    def application(self):
        pid = self.app.proc.pid
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            try:
                child = desktop.getChildAtIndex(i)
                if child is not None and child.get_process_id() == pid:
                    return child
            except GLib.GError:
                continue  # an app that just went away
        return None

    def snapshot(self):
        """Every accessible of the app's window in reading order."""
        snap = Snapshot()
        root = self.application()
        if root is None:
            return snap
        stack = [(root, 0, False)]
        while stack and len(snap.nodes) < MAX_NODES:
            acc, depth, parent_showing = stack.pop()
            try:
                states = _states(acc)
                role = acc.getRole()

                def has(state):
                    return bool(states and states.contains(state))

                # GTK 3 judges an overlay's child against a scrolled view in
                # the overlay's own coordinates, so the field laid over the
                # code boxes can read as off screen while it is in plain
                # sight; a visible field in a showing parent is showing.
                showing = has(pyatspi.STATE_SHOWING) or (
                    role in FIELD_ROLES and parent_showing and has(pyatspi.STATE_VISIBLE))
                node = Node(acc=acc, role=role, role_name=acc.getRoleName(), name=acc.name or "",
                            showing=showing, enabled=has(pyatspi.STATE_SENSITIVE),
                            focused=has(pyatspi.STATE_FOCUSED), depth=depth,
                            description=acc.description or "")
                if role in FIELD_ROLES:
                    node.text = _text_of(acc)
                snap.nodes.append(node)
                children = [acc.getChildAtIndex(i) for i in range(acc.childCount)]
            except GLib.GError:
                continue  # gone while we read it: the next pass sees the new state
            stack.extend((c, depth + 1, showing) for c in reversed(children) if c is not None)
        return snap

    def _check_alive(self):
        ended = self.app.exit_status()
        if ended:
            raise StepFailed(f"{ended}; its last words:\n{self.app.log_tail()}")

    def wait(self, targets, timeout, forbid=(), all_of=True):
        """Waits until every target (or, with all_of=False, any) shows; fails
        at once when a forbidden one shows, or the app ends. Gives the
        snapshot that satisfied it."""
        targets = targets if isinstance(targets, (list, tuple)) else [targets]
        deadline = time.monotonic() + timeout
        while True:
            self._check_alive()
            snap = self.snapshot()
            for bad in forbid:
                if snap.first(bad):
                    raise StepFailed(f"{bad.label} showed, which it must not here")
            hits = [bool(snap.first(t)) for t in targets]
            if (all(hits) if all_of else any(hits)):
                return snap
            if time.monotonic() > deadline:
                missing = "; ".join(t.label for t, hit in zip(targets, hits) if not hit)
                raise StepFailed(f"after {timeout:.0f} s, still not on screen: {missing}")
            time.sleep(POLL_S)

    def wait_gone(self, target, timeout):
        deadline = time.monotonic() + timeout
        while True:
            self._check_alive()
            snap = self.snapshot()
            if not snap.first(target):
                return snap
            if time.monotonic() > deadline:
                raise StepFailed(f"{target.label} still shows after {timeout:.0f} s")
            time.sleep(POLL_S)

    def hold(self, seconds, present=(), absent=()):
        """For `seconds`, every target of `present` keeps showing and none of
        `absent` shows."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self._check_alive()
            snap = self.snapshot()
            for t in present:
                if not snap.first(t):
                    raise StepFailed(f"{t.label} went away")
            for t in absent:
                if snap.first(t):
                    raise StepFailed(f"{t.label} showed")
            time.sleep(POLL_S)

    def one(self, target, timeout=10):
        """The one showing accessible for `target`, waiting for it."""
        return self.wait(target, timeout).first(target)

    # Working it ----------------------------------------------------------------

    def xdotool(self, *argv):
        env = dict(os.environ, DISPLAY=self.session.display)
        done = subprocess.run(["xdotool", *argv], env=env, capture_output=True, text=True,
                              timeout=30)
        if done.returncode != 0:
            raise StepFailed(f"xdotool {' '.join(argv)} failed: {done.stderr.strip()}")
        return done.stdout

    def focus_window(self, timeout=15):
        """Gives the app's window the X keyboard focus. There is no window
        manager on the virtual screen to do it on a click."""
        deadline = time.monotonic() + timeout
        while True:
            self._check_alive()
            found = subprocess.run(
                # --all: by default xdotool takes a window that meets any one
                # condition, which with two apps on the screen is the other's.
                ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.app.proc.pid),
                 "--name", f"^{self.title}$"],
                env=dict(os.environ, DISPLAY=self.session.display), capture_output=True,
                text=True, timeout=30).stdout.split()
            if found:
                self.window_id = found[0]
                break
            if time.monotonic() > deadline:
                raise StepFailed(f"no X window titled {self.title!r} of pid "
                                 f"{self.app.proc.pid} within {timeout} s")
            time.sleep(POLL_S)
        self.xdotool("windowfocus", "--sync", self.window_id)

    def centre(self, node):
        """Where the accessible is drawn. GTK 3 gives no place for what it
        wrongly thinks is off screen (the field laid over the code boxes,
        above), so then the nearest ancestor's place stands in: the field
        covers its overlay whole."""
        acc = node.acc
        for _ in range(3):
            box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if box.width > 0 and box.height > 0 and box.x > -box.width and box.y > -box.height:
                return box.x + box.width // 2, box.y + box.height // 2
            acc = acc.parent
            if acc is None:
                break
        raise StepFailed(f"{node.role_name} {node.name!r} has no place on screen")

    def click_at(self, node):
        x, y = self.centre(node)
        self.xdotool("mousemove", str(x), str(y), "click", "1")

    def press(self, target, timeout=10):
        """Presses a button as a person would once it can be pressed: waits
        for it to show enabled, then runs its click action (the one a switch
        or a screen reader uses), or clicks where it is drawn."""
        deadline = time.monotonic() + timeout
        while True:
            snap = self.wait(target, max(deadline - time.monotonic(), 0.1))
            node = snap.first(target)
            if node.enabled:
                break
            if time.monotonic() > deadline:
                raise StepFailed(f"{target.label} shows but stays disabled")
            time.sleep(POLL_S)
        try:
            action = node.acc.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
        except NotImplementedError:
            names = []
        for wanted in CLICK_ACTIONS:
            if wanted in names:
                self.do_action(target, action, names.index(wanted))
                return
        self.click_at(node)

    def do_action(self, target, action, index):
        """Runs an accessible action; an action the app refused, or a control
        gone as it was pressed, fails here and says so, rather than as a wait
        for what the press should have opened."""
        try:
            done = action.doAction(index)
        except GLib.GError as e:
            raise StepFailed(f"{target.label} went away as it was pressed ({e.message})")
        if not done:
            raise StepFailed(f"{target.label} did not take its „{action.getName(index)}“ "
                             f"action (gone as it was pressed?)")

    def focus_field(self, target, timeout=10):
        """Puts the keyboard in a field: a click on it, as a person would."""
        node = self.one(target, timeout)
        if not node.enabled:
            raise StepFailed(f"{target.label} is disabled")
        if self.window_id is None:
            self.focus_window()
        self.click_at(node)
        deadline = time.monotonic() + 5
        while not self.field(target).focused:
            if time.monotonic() > deadline:
                raise StepFailed(f"{target.label} did not take the keyboard focus on a click")
            time.sleep(POLL_S)

    def field(self, target, timeout=5):
        """The field as it reads now. A read can miss it while a part of the
        tree is rebuilt under it (an object gone as it is asked for), so it is
        read again until `timeout` before it counts as gone."""
        deadline = time.monotonic() + timeout
        while True:
            self._check_alive()
            node = self.snapshot().first(target)
            if node is not None:
                return node
            if time.monotonic() > deadline:
                raise StepFailed(f"{target.label} went away")
            time.sleep(POLL_S)

    def type_into(self, target, text, expect=None, timeout=10):
        """Replaces a field's text by typing it (select all, then the keys),
        and checks the field holds `expect` (by default what was typed)."""
        self.focus_field(target, timeout)
        self.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.xdotool("type", "--clearmodifiers", "--delay", "30", "--", text)
        self._field_holds(target, text if expect is None else expect)

    def paste_into(self, target, text, expect=None, timeout=10):
        """Pastes `text` into a field from the CLIPBOARD selection, which a
        small GTK program of ours owns until the paste is done (the virtual
        screen has no clipboard manager and the machine no xclip)."""
        self.focus_field(target, timeout)
        owner = self.session.spawn(
            [PYTHON, os.path.join(os.path.dirname(__file__), "clipboard_owner.py")],
            log="clipboard", env=self.session.gui_env(), stdin=subprocess.PIPE,
            stdout=subprocess.PIPE)
        try:
            owner.stdin.write(text.encode())
            owner.stdin.close()
            try:
                ready = read_line(owner.stdout, owner, 20, "the clipboard owner")
            except StepFailed as e:
                raise StepFailed(f"{e}: {tail(self.session.log_path('clipboard'), 10)}")
            if ready != "owned":
                raise StepFailed(f"the clipboard owner said {ready!r} instead of taking the "
                                 f"clipboard")
            self.xdotool("key", "--clearmodifiers", "ctrl+a")
            self.xdotool("key", "--clearmodifiers", "ctrl+v")
            self._field_holds(target, text if expect is None else expect)
        finally:
            self.session.end(owner)

    def _field_holds(self, target, expect, timeout=5):
        deadline = time.monotonic() + timeout
        while True:
            node = self.field(target)
            if node.text == expect:
                return node
            if time.monotonic() > deadline:
                raise StepFailed(f"{target.label} holds {node.text!r} instead of {expect!r}")
            time.sleep(POLL_S)
