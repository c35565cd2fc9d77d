#!/usr/bin/python3
"""The hall app end to end: the built program, started as a hall device is,
paired, given a role, killed, restarted, handed over and revoked against the
competition server stand-in, and read only through its accessibility tree,
the way a screen reader reads it.

Run it in a D-Bus session of its own (it makes its own X screen and
accessibility bus there):

  dbus-run-session -- /usr/bin/python3 tests/e2e/hall_e2e.py \\
      --hall build/src/shell/velto-hall --server build/server/velto-devserver \\
      --seed server/seeds/demo.json --devctl server/velto-devctl \\
      --artifacts build/tests/e2e-artifacts [--scenario NAME ...]

Scenarios: pair-and-run, storage, checkin-desks and moderator (the default:
all four); plus-judge (a plus seat scoring, correcting, killed mid-send and
confirming, run as its own test); tech-judge (counting and confirming a start
once, DNF and back) and head-judge (acting for a place with a note, approving,
asked again), each its own test; harness (only the window and what it first
shows) and kit (typing, pasting and pressing on kit-gallery-2, given --gallery)
check the harness itself.
"""
import argparse
import importlib
import json
import os
import re
import shutil
import signal
import sqlite3
import sys
import time
import urllib.error
import urllib.request
import uuid
from types import SimpleNamespace

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (PYTHON, DevServer, HallApp, OutOfTime, Session, StepFailed,  # noqa: E402
                     leave_on_signals)

# What the screens say, as a person reads them.
WINDOW_TITLE = "ORSAV IS Hala"
LOADING = "Načítá se"
STORAGE_NOTICE = "Zařízení nemůže načíst svá data. Zavolejte IT."
STORAGE_RETRYING = "Zkouší se to znovu."
PAIRING_TITLE = "Spárovat zařízení"
CODE_FIELD = "Kód pro spárování"
SERVER_FIELD = "Server"
PAIR_BUTTON = "Spárovat"
QR_HINT = "Kód z QR pro {url}"
WAITING_SUFFIX = " · Čeká na přidělení"
CONNECTED = "Připojeno"
ALL_SAVED = "Vše uloženo"
CHECKIN = "Prezence"
REVOKED_BANNER = "Toto zařízení bylo odvoláno."
REVOKED_PAGE = "Toto zařízení bylo odvoláno"
PAIR_AGAIN = "Spárovat znovu"
# The check-in desk.
PRESENT = "Přítomen"
NO_SHOW = "Nedostavil se"
ALL_OTHERS_PRESENT = "Všichni ostatní přítomní"
STARTS_WITHOUT = "Startuje bez nich"
SEARCH = "Hledat tým nebo jméno"
DESK_SEARCH = "lentilky"
PROBLEMS = "K řešení"
# A team of the demo day, the first two of its people in the desk's order,
# and the one přihláška of the first that day, which may start without her
# (7 members, at least 4).
DESK_TEAM = "DDM Šumperk – Lentilky"
FIRST = ("m-0071", "Magdaléna Čermáková")
SECOND = ("m-0062", "Kateřina Holubová")
MISSING_ONE = ("e-015", "č. 15 Pohádka o Popelce")
PROTOCOL = 3
DESK_W, DESK_H = 700, 900
# The moderator's floor.
SWITCH_BUTTON = "Přejít na novou kategorii"
SWITCH_NOW = "Přejít do kategorie"
CALL_FIRST = "Zavolat č. 1"
ASIDE_SECOND = "Odložit č. 2"
ASIDE_REASON = "Důvod (nepovinný)"
ASIDE_CONFIRM = "Odložit"
ASIDE_LIST = "Odložené (1)"
ASIDE_EMPTY = "Odložené (0)"
CALL_NOW = "Zavolat teď"
FIRST_ON_FLOOR = "č. 1, na ploše, 0/4"
SECOND_ON_FLOOR = "č. 2, na ploše, 0/4"
# How the desktop keeps the screen on: GTK asks the session not to go idle.
APPLICATION_ID = "cz.orsav.VeltoHall"
INHIBIT_IDLE = 8  # GTK_APPLICATION_INHIBIT_IDLE

# The plus judge's screen.
NOT_JUDGED = "U stolu se zatím nehodnotí"
SENT = "Odesláno"
SENDING = "Odesílá se"
CONFIRM = "Potvrdit kategorii"
CONFIRM_TITLE = "Potvrdit kategorii?"
CONFIRMED = "Kategorie potvrzena"
# Table 1's panel and its first category in the demo seed, with its areas in
# the sheet's order and its starts in the running order.
PANEL = "p-a"
AREAS = ("Technika náčiní", "Choreografie", "Výraz a celkový dojem")
STARTS = [(f"e-00{n}", n) for n in range(1, 9)]

# A port nothing listens on: a pairing that went there would fail.
NOWHERE = "http://127.0.0.1:9"
# Failures armed for a kind of request (plus one that our own request uses
# up): a count still at this afterwards proves no request of that kind came.
TRIPWIRE = 1000
DEADLINE_S = 270

screen = None  # the screen module, loaded once the accessibility bus is up


def targets():
    s, r = screen, screen.pyatspi
    return SimpleNamespace(
        window=s.Target(f"the window „{WINDOW_TITLE}“", (r.ROLE_FRAME,), name=WINDOW_TITLE),
        loading=s.Target(f"the loading skeleton „{LOADING}“", name=LOADING),
        storage_notice=s.Target(f"the banner „{STORAGE_NOTICE}“", name=STORAGE_NOTICE),
        storage_retrying=s.Target(f"the banner's text „{STORAGE_RETRYING}“",
                                  name=STORAGE_RETRYING),
        pairing=s.Target(f"the pairing screen „{PAIRING_TITLE}“", name=PAIRING_TITLE),
        code_field=s.Target(f"the code field „{CODE_FIELD}“", s.FIELD_ROLES, name=CODE_FIELD),
        server_field=s.Target(f"the field „{SERVER_FIELD}“", s.FIELD_ROLES, name=SERVER_FIELD),
        pair_button=s.Target(f"the button „{PAIR_BUTTON}“", s.BUTTON_ROLES, name=PAIR_BUTTON),
        waiting=s.Target(f"the wait screen „…{WAITING_SUFFIX}“", suffix=WAITING_SUFFIX),
        connected=s.Target(f"the connection light „{CONNECTED}“", (r.ROLE_STATUS_BAR,),
                           name=CONNECTED),
        all_saved=s.Target(f"the send state „{ALL_SAVED}“", name=ALL_SAVED),
        checkin=s.Target(f"the device's role „{CHECKIN}“", name=CHECKIN),
        revoked_banner=s.Target(f"the banner „{REVOKED_BANNER}“", name=REVOKED_BANNER),
        revoked_page=s.Target(f"the revoked page „{REVOKED_PAGE}“", name=REVOKED_PAGE),
        pair_again=s.Target(f"the button „{PAIR_AGAIN}“", s.BUTTON_ROLES, name=PAIR_AGAIN),
    )


def probe(url, body=None):
    """One request to the server's live endpoints; its status."""
    request = urllib.request.Request(url, data=body, method="POST" if body else "GET",
                                     headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status
    except urllib.error.HTTPError as e:
        return e.code


class Run:
    """One scenario's server, app and screen, kept where a failure report
    finds them."""

    def __init__(self, session, name, with_server=True):
        self.session = session
        self.name = name
        self.t = targets()
        self.server = DevServer(session, f"{name}-server") if with_server else None
        self.app = HallApp(session, f"{name}-hall")
        self.screen = None
        # Further apps of the scenario, ended with it after a failure has been
        # reported, so that its screenshot still shows their windows.
        self.others = []
        session.run = self

    def step(self, title, expect):
        return self.session.step(title, expect)

    def close(self):
        """Ends this scenario's processes, so that no window of it is left on
        the screen the next one uses."""
        apps = [self.app] + self.others
        for proc in [a.proc for a in apps] + [self.server.proc if self.server else None]:
            if proc is not None:
                self.session.end(proc)

    def start_app(self, title=WINDOW_TITLE):
        self.app.start()
        self.screen = screen.Screen(self.session, self.app, title)

    def frame(self):
        return [self.t.connected, self.t.all_saved]

    def new_device(self, before, timeout=15):
        """The one device the server paired since `before`."""
        deadline = time.monotonic() + timeout
        while True:
            new = sorted(set(self.server.devices()) - set(before))
            if len(new) == 1:
                return new[0]
            if len(new) > 1 or time.monotonic() > deadline:
                raise StepFailed(f"the server paired {len(new)} new devices ({new}), not one")
            time.sleep(0.2)

    def pair_by_code(self, *role):
        """The pairing screen: a code typed, the address typed, „Spárovat“."""
        code, _ = self.server.issue_code(*role)
        before = self.server.devices()
        self.screen.type_into(self.t.code_field, code)
        self.screen.type_into(self.t.server_field, self.server.live_url)
        self.screen.press(self.t.pair_button)
        return before


# Scenario: the moderator runs the floor ---------------------------------------

def judge_place(server, station):
    """A place paired by a code over the live API, as a judge's tablet would
    pair: its token and competition, to send that place's commands."""
    code = server.ctl_json("pair", "--station", station, "--json")["wire"]
    body = json.dumps({"code": code, "protocol": 3, "app_version": "e2e"}).encode()
    request = urllib.request.Request(server.live_url + "/api/live/pair", data=body,
                                     method="POST", headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        paired = json.load(answer)
    token = paired["token"]
    me = urllib.request.Request(server.live_url + "/api/live/me?protocol=3",
                                headers={"Authorization": f"Bearer {token}"})
    with urllib.request.urlopen(me, timeout=10) as answer:
        role = json.load(answer)["roles"][0]
    return token, role["competition_id"], role["assignment_id"]


def send_command(server, place, kind, data):
    token, competition, assignment = place
    body = json.dumps({"command_id": str(uuid.uuid4()), "type": kind, "data": data}).encode()
    request = urllib.request.Request(
        f"{server.live_url}/api/live/{competition}/commands", data=body, method="POST",
        headers={"Content-Type": "application/json", "Authorization": f"Bearer {token}",
                 "X-Live-Assignment": assignment})
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status
    except urllib.error.HTTPError as e:
        raise StepFailed(f"the place's {kind} was refused {e.code}: {e.read()!r}")


def logged_commands(server, device):
    """What `device` sent, read from the server's log file itself: every
    command judged (command id, type, status) and every event its commands
    wrote (command id, event type)."""
    commands, events = [], []
    for name in os.listdir(server.data):
        if not name.endswith(".sqlite"):
            continue
        db = sqlite3.connect(f"file:{os.path.join(server.data, name)}?mode=ro", uri=True)
        try:
            # A competition's own log; the fleet's file holds no commands.
            if not db.execute("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                              "name = 'commands'").fetchone():
                continue
            commands += db.execute("SELECT command_id, type, status FROM commands "
                                   "WHERE device_id = ?", (device,)).fetchall()
            events += db.execute("SELECT e.command_id, e.type FROM events e JOIN commands c "
                                 "ON c.command_id = e.command_id WHERE c.device_id = ? "
                                 "ORDER BY e.seq", (device,)).fetchall()
        finally:
            db.close()
    return commands, events


def moderator(session):
    run = Run(session, "moderator")
    t, server = run.t, run.server
    s = screen

    def button(name):
        return s.Target(f"the button „{name}“", s.BUTTON_ROLES, name=name)

    def shown(name):
        return s.Target(f"„{name}“", name=name)

    with open(session.args.seed, encoding="utf-8") as fh:
        entries = {e["number"]: e["id"] for e in json.load(fh)["entries"]}

    with run.step("start the server stand-in with the demo competition, its first day under way",
                  "its 'listening' line"):
        server.start()

    with run.step("pair the app with a code that carries the function moderator",
                  f"the frame, and the call button „{SWITCH_BUTTON}“: the first start opens "
                  "its category"):
        run.start_app()
        run.screen.wait([t.pairing, t.code_field], 30)
        before = run.pair_by_code("--function", "moderator")
        run.screen.wait(run.frame() + [button(SWITCH_BUTTON)], 30)
        device = run.new_device(before)

    with run.step(f"press „{SWITCH_BUTTON}“, then „{SWITCH_NOW}“",
                  f"the new category's panel first, then the category open: „{CALL_FIRST}“"):
        run.screen.press(button(SWITCH_BUTTON))
        run.screen.press(button(SWITCH_NOW))
        run.screen.wait(button(CALL_FIRST), 20)

    with run.step(f"press „{CALL_FIRST}“",
                  f"the strip reads „{FIRST_ON_FLOOR}“, and „{ASIDE_SECOND}“ is offered for the "
                  "next start"):
        run.screen.press(button(CALL_FIRST))
        run.screen.wait([shown(FIRST_ON_FLOOR), button(ASIDE_SECOND)], 20)

    with run.step(f"press „{ASIDE_SECOND}“, type a reason, press „{ASIDE_CONFIRM}“",
                  f"„{ASIDE_LIST}“: one start set aside"):
        run.screen.press(button(ASIDE_SECOND))
        run.screen.type_into(s.Target(f"the field „{ASIDE_REASON}“", s.FIELD_ROLES,
                                      name=ASIDE_REASON), "Hudba nehraje")
        run.screen.press(button(ASIDE_CONFIRM))
        run.screen.wait(button(ASIDE_LIST), 20)

    with run.step("the technical judge of table 1 marks č. 1 as not finished",
                  "the panel is free, so the start set aside may go"):
        tech = judge_place(server, "1:tech:1")
        send_command(server, tech, "entry.dnf", {"entry": entries[1], "dnf": True})

    with run.step(f"open „{ASIDE_LIST}“ and press „{CALL_NOW}“",
                  f"č. 2 called back: „{ASIDE_EMPTY}“ and the strip reads „{SECOND_ON_FLOOR}“"):
        run.screen.press(button(ASIDE_LIST))
        run.screen.press(button(CALL_NOW), timeout=20)
        run.screen.wait([button(ASIDE_EMPTY), shown(SECOND_ON_FLOOR)], 20)

    with run.step("the server's log", "the moderator's commands each taken once (one "
                  "category.switch, two entry.call, one entry.set_aside, none refused) and each "
                  "with its events once"):
        commands, events = logged_commands(server, device)
        kinds = sorted(kind for _, kind, _ in commands)
        expected = ["category.switch", "entry.call", "entry.call", "entry.set_aside"]
        if kinds != expected or any(status != 200 for _, _, status in commands):
            raise StepFailed(f"the server judged {commands}, not {expected} each taken once")
        written = sorted(kind for _, kind in events)
        expected_events = ["entry.called", "entry.called", "entry.set_aside",
                           "panel.category_opened"]
        if written != expected_events:
            raise StepFailed(f"the log holds the events {events}, not {expected_events}")


# Scenario: pair, take a role, survive a kill, a handover and a revocation ----

def pair_and_run(session):
    run = Run(session, "pair")
    t, server, app = run.t, run.server, run.app

    with run.step("start the server stand-in", "its 'listening' line"):
        server.start()

    with run.step("start the app on empty data", f"the window „{WINDOW_TITLE}“, then the "
                  f"pairing screen „{PAIRING_TITLE}“ with „{CODE_FIELD}“ and „{SERVER_FIELD}“"):
        run.start_app()
        run.screen.wait(t.window, 30)
        run.screen.wait([t.pairing, t.code_field, t.server_field], 30)

    with run.step(f"type a code from `velto-devctl pair` into „{CODE_FIELD}“ and "
                  f"{server.live_url} into „{SERVER_FIELD}“, press „{PAIR_BUTTON}“",
                  "each field holds what was typed and the button can be pressed"):
        before = run.pair_by_code()

    with run.step("the device waits for a role",
                  f"a title ending „{WAITING_SUFFIX}“ and one new device on the server"):
        snap = run.screen.wait(t.waiting, 20, forbid=[t.connected])
        device = run.new_device(before)
        session.log(f"paired as {device}: {snap.first(t.waiting).name!r}")

    with run.step(f"the organizer gives {device} the check-in (`velto-devctl assign`)",
                  f"the status frame: the light „{CONNECTED}“, the send state „{ALL_SAVED}“ "
                  f"and the role „{CHECKIN}“; the wait screen gone"):
        if session.inhibitions():
            raise StepFailed(f"a device without a role kept the screen on: {session.inhibitions()}")
        server.ctl("assign", device, "--function", "checkin")
        run.screen.wait(run.frame() + [t.checkin], 30)
        run.screen.wait_gone(t.waiting, 5)

    with run.step("the device in its role keeps the screen on",
                  "the session manager asked to inhibit going idle (flag 8) for the hall"):
        screen_kept_on(session)

    with run.step("SIGKILL the app and start it again on the same data, every /pair and /me "
                  "of the server armed to fail",
                  f"straight back in the role: „{CONNECTED}“ and „{ALL_SAVED}“, never the "
                  "pairing or the wait screen"):
        app.kill()
        for kind in ("pair", "me"):
            server.ctl("fail", kind, "--count", str(TRIPWIRE + 1))
        # One request of each kind of our own proves that a request uses one up.
        for path, body in (("/api/live/pair", b"{}"), ("/api/live/me?protocol=3", None)):
            status = probe(server.live_url + path, body)
            if status != 503:
                raise StepFailed(f"our own {path} was answered {status}, not by the armed 503")
        run.start_app()
        run.screen.wait(run.frame() + [t.checkin], 30, forbid=[t.pairing, t.waiting])

    with run.step("the restarted device asked neither /pair nor /me",
                  f"both failures still armed {TRIPWIRE} times"):
        armed = server.state()["faults"].get("fail", {})
        left = {kind: armed.get(kind, {}).get("count", 0) for kind in ("pair", "me")}
        if left != {"pair": TRIPWIRE, "me": TRIPWIRE}:
            raise StepFailed(f"requests came: failures left {left}")
        server.ctl("clear-faults")

    with run.step("the organizer hands the server over (`velto-devctl handover`)",
                  f"the epoch rises, the device's stream opens again, the light „{CONNECTED}“"):
        epoch = server.state()["epoch"]
        answer = server.ctl_json("handover")
        if answer.get("epoch") != epoch + 1:
            raise StepFailed(f"the handover answered {answer}, not epoch {epoch + 1}")
        deadline = time.monotonic() + 30
        while server.state()["streams"] < 1:
            if time.monotonic() > deadline:
                raise StepFailed("the device opened no stream of the new epoch within 30 s")
            run.screen.hold(0.3, absent=[t.pairing, t.waiting, t.revoked_page])
        run.screen.wait(run.frame(), 20, forbid=[t.pairing, t.waiting, t.revoked_page])

    with run.step(f"the organizer revokes {device} (`velto-devctl revoke`)",
                  f"the device lets go of its role, learns it is gone and shows the pairing "
                  f"screen with the banner „{REVOKED_BANNER}“"):
        server.ctl("revoke", device)
        run.screen.wait([t.pairing, t.revoked_banner, t.code_field], 30)

    with run.step("the revoked device lets the screen dim",
                  "the session manager was asked to withdraw the last inhibition"):
        screen_kept_on(session, held=False)

    with run.step(f"put {NOWHERE} in „{SERVER_FIELD}“, then paste the pairing QR text of a "
                  f"new code into „{CODE_FIELD}“",
                  f"the field holds the QR text, its hint „{QR_HINT.format(url='…')}“ names "
                  f"{server.live_url}, and „{SERVER_FIELD}“ goes away"):
        _, qr = server.issue_code()
        run.screen.type_into(t.server_field, NOWHERE)
        run.screen.paste_into(t.code_field, qr)
        run.screen.wait_gone(t.server_field, 5)
        hint = QR_HINT.format(url=server.live_url)
        hint_label = screen.Target(f"the hint „{hint}“", name=hint)
        snap = run.screen.snapshot()
        field = snap.first(t.code_field)
        if not snap.first(hint_label) and hint not in (field.description if field else ""):
            raise StepFailed(f"no hint „{hint}“ on screen or on the field")

    with run.step(f"press „{PAIR_BUTTON}“", f"pairing went to the QR's server, not to {NOWHERE}:"
                  f" a new device there, and the wait screen „…{WAITING_SUFFIX}“"):
        before = server.devices()
        run.screen.press(t.pair_button)
        run.screen.wait(t.waiting, 20)
        session.log(f"paired by QR as {run.new_device(before)}")
        run.screen.wait_gone(t.revoked_banner, 5)


def screen_kept_on(session, held=True):
    """The newest idle inhibition of the hall, which must be held (or, with
    held=False, withdrawn): a failed step otherwise. Its cookie."""
    entries = session.inhibitions()
    asked = [e for e in entries if e["call"] == "Inhibit"]
    if not asked:
        raise StepFailed("the session manager was never asked to keep the session from idling")
    last = asked[-1]
    # A portal learns who asks from the caller itself.
    ours = last["via"] == "portal" or last["app_id"] == APPLICATION_ID
    if not ours or not last["flags"] & INHIBIT_IDLE:
        raise StepFailed(f"the last inhibition is not the hall's idle one: {last}")
    withdrawn = any(e["call"] == "Uninhibit" and e["cookie"] == last["cookie"] for e in entries)
    if withdrawn == held:
        raise StepFailed(f"the inhibition {last['cookie']} is "
                         f"{'withdrawn' if withdrawn else 'still held'}: {entries}")
    return last["cookie"]


# Scenario: two check-in desks on one team, and a přihláška resolved ---------

class Desk:
    """One check-in device: its own app and data, read through its own tree."""

    def __init__(self, run, name, left):
        self.name = name
        self.left = left
        self.app = HallApp(run.session, f"{run.name}-{name}")
        self.screen = None

    def start_and_pair(self, run):
        self.app.start()
        self.screen = screen.Screen(run.session, self.app)
        self.screen.wait([run.t.pairing, run.t.code_field], 30)
        # Two desks side by side, each a tablet held upright, so that a
        # click meets the window it is meant for.
        self.screen.focus_window()
        self.screen.xdotool("windowsize", "--sync", self.screen.window_id, str(DESK_W),
                            str(DESK_H))
        self.screen.xdotool("windowmove", "--sync", self.screen.window_id, str(self.left), "0")
        self.screen.focus_window()
        code, _ = run.server.issue_code("--function", "checkin")
        self.screen.type_into(run.t.code_field, code)
        self.screen.type_into(run.t.server_field, run.server.live_url)
        self.screen.press(run.t.pair_button)
        self.screen.wait(run.frame() + [run.t.checkin], 30)

    def marks_of(self, person):
        """The person's two buttons as this desk shows them: (pressed mark
        or None, whether both can be pressed)."""
        row = self.screen.snapshot().first(
            screen.Target(f"the row „{person}“", (screen.pyatspi.ROLE_PANEL,
                                                  screen.pyatspi.ROLE_GROUPING), name=person))
        if row is None:
            return None, False
        found = {}
        stack = [row.acc]
        while stack:
            acc = stack.pop()
            if acc.getRole() in screen.BUTTON_ROLES and acc.name in (PRESENT, NO_SHOW):
                found[acc.name] = acc
            stack.extend(acc.getChildAtIndex(i) for i in range(acc.childCount))
        if set(found) != {PRESENT, NO_SHOW}:
            raise StepFailed(f"the row „{person}“ on {self.name} has buttons {sorted(found)}")
        states = {name: acc.getState() for name, acc in found.items()}
        pressed = [n for n in (PRESENT, NO_SHOW)
                   if states[n].contains(screen.pyatspi.STATE_PRESSED)]
        enabled = all(st.contains(screen.pyatspi.STATE_SENSITIVE) for st in states.values())
        return (pressed[0] if len(pressed) == 1 else None), enabled

    def mark(self, person, mark):
        """Runs the click action of the person's mark, as a switch would."""
        row = self.screen.one(screen.Target(f"the row „{person}“", name=person))
        stack = [row.acc]
        while stack:
            acc = stack.pop()
            if acc.getRole() in screen.BUTTON_ROLES and acc.name == mark:
                action = acc.queryAction()
                names = [action.getName(i) for i in range(action.nActions)]
                action.doAction(names.index("click"))
                return
            stack.extend(acc.getChildAtIndex(i) for i in range(acc.childCount))
        raise StepFailed(f"no „{mark}“ in the row „{person}“ on {self.name}")

    def wait_mark(self, person, mark, timeout):
        """Until the row shows `mark` pressed (None: any) and both buttons
        are free again."""
        deadline = time.monotonic() + timeout
        while True:
            shown, enabled = self.marks_of(person)
            if enabled and (mark is None or shown == mark):
                return
            if time.monotonic() > deadline:
                raise StepFailed(f"{self.name} shows „{person}“ as {shown!r} "
                                 f"({'free' if enabled else 'held'}), not {mark!r}")
            time.sleep(screen.POLL_S)


class Reader:
    """An IT device of our own over plain HTTP, to read the server's views."""

    def __init__(self, server):
        # The code as the pairing QR carries it, without the shown code's grouping.
        _, qr = server.issue_code("--function", "it")
        code = json.loads(qr)["code"]
        request = urllib.request.Request(
            server.live_url + "/api/live/pair", method="POST",
            data=json.dumps({"code": code, "protocol": PROTOCOL, "app_version": "e2e"}).encode(),
            headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            paired = json.load(answer)
        self.base = f"{server.live_url}/api/live/{paired['competition_id']}"
        self.headers = {"Authorization": f"Bearer {paired['token']}"}
        me = urllib.request.Request(f"{server.live_url}/api/live/me?protocol={PROTOCOL}",
                                    headers=self.headers)
        with urllib.request.urlopen(me, timeout=10) as answer:
            roles = json.load(answer)["roles"]
        self.headers["X-Live-Assignment"] = roles[0]["assignment_id"]

    def view(self, path):
        request = urllib.request.Request(f"{self.base}/{path}", headers=self.headers)
        try:
            with urllib.request.urlopen(request, timeout=10) as answer:
                return json.load(answer)
        except urllib.error.HTTPError as e:
            raise StepFailed(f"GET {path} answered {e.code}: {e.read().decode(errors='replace')}")

    def events(self, kind):
        """Every event of the log of that type, oldest page last."""
        found, before = [], None
        while True:
            page = self.view("events" + (f"?before={before}" if before else ""))
            found += [e for e in page["events"] if e.get("type") == kind]
            before = page.get("before") or 0
            if not before or not page["events"]:
                return found


def checkin_desks(session):
    run = Run(session, "desks")
    t, server = run.t, run.server
    a = Desk(run, "desk A", 0)
    b = Desk(run, "desk B", DESK_W)
    run.app = a.app
    team = screen.Target(f"the team „{DESK_TEAM}“", screen.BUTTON_ROLES, part=f"{DESK_TEAM},")

    with run.step("start the server stand-in with the demo competition", "its 'listening' line"):
        server.start()

    try:
        with run.step("pair two devices with codes carrying the check-in",
                      f"both show the frame „{CONNECTED}“, „{ALL_SAVED}“ and „{CHECKIN}“"):
            a.start_and_pair(run)
            run.screen = a.screen
            b.start_and_pair(run)

        search = screen.Target(f"the field „{SEARCH}“", screen.FIELD_ROLES, name=SEARCH)
        with run.step(f"both desks search „{DESK_SEARCH}“ and choose „{DESK_TEAM}“",
                      f"the rows „{FIRST[1]}“ and „{SECOND[1]}“ on both"):
            for desk in (a, b):
                desk.screen.focus_window()
                desk.screen.type_into(search, DESK_SEARCH)
                desk.screen.press(team, 20)
                desk.wait_mark(FIRST[1], None, 15)
                desk.wait_mark(SECOND[1], None, 15)

        turns = [(a, FIRST, PRESENT), (b, FIRST, NO_SHOW), (a, SECOND, NO_SHOW),
                 (b, SECOND, PRESENT), (a, FIRST, PRESENT), (b, FIRST, NO_SHOW)]
        for desk, (_, person), mark in turns:
            with run.step(f"{desk.name} marks „{person}“ „{mark}“",
                          f"both desks show „{person}“ as „{mark}“, the row free again"):
                desk.mark(person, mark)
                for each in (a, b):
                    each.wait_mark(person, mark, 20)

        with run.step("both desks end with the same marks, the last ones sent",
                      f"„{FIRST[1]}“ „{NO_SHOW}“ and „{SECOND[1]}“ „{PRESENT}“ on both; "
                      "each mark reached the server once"):
            for desk in (a, b):
                shown = (desk.marks_of(FIRST[1])[0], desk.marks_of(SECOND[1])[0])
                if shown != (NO_SHOW, PRESENT):
                    raise StepFailed(f"{desk.name} shows {shown}")
            reader = Reader(server)
            marked = reader.events("checkin.marked")
            per_person = {}
            for e in marked:
                for m in e.get("data", {}).get("memberships", []):
                    per_person[m] = per_person.get(m, 0) + 1
            if (per_person.get(FIRST[0]), per_person.get(SECOND[0])) != (4, 2):
                raise StepFailed(f"the log holds marks {per_person}, not 4 of {FIRST[0]} "
                                 f"and 2 of {SECOND[0]}")

        card = screen.Target(f"the card „{MISSING_ONE[1]}“", name=MISSING_ONE[1])
        starts_without = screen.Target(f"„{STARTS_WITHOUT}“", screen.BUTTON_ROLES,
                                       name=STARTS_WITHOUT)
        with run.step(f"{a.name} presses „{ALL_OTHERS_PRESENT} (…)“",
                      f"„{MISSING_ONE[1]}“ waits in „{PROBLEMS}“ with „{STARTS_WITHOUT}“"):
            a.screen.press(screen.Target(f"„{ALL_OTHERS_PRESENT} (…)“", screen.BUTTON_ROLES,
                                         part=ALL_OTHERS_PRESENT), 10)
            a.screen.wait([card, starts_without], 30)
            held = reader.view("checkin")["entries"][MISSING_ONE[0]]
            if held.get("problem") != "missing":
                raise StepFailed(f"the server holds {MISSING_ONE[0]} as {held}")
            flow = reader.view("flow").get("entries", {}).get(MISSING_ONE[0], {})
            if flow.get("checkin") != "problem":
                raise StepFailed(f"the flow view holds {MISSING_ONE[0]} as {flow}")

        with run.step(f"{a.name} presses „{STARTS_WITHOUT}“",
                      f"the button goes, the list „{PROBLEMS}“ goes on both desks, and the "
                      f"flow view shows {MISSING_ONE[0]} ready; the command reached the server "
                      "once"):
            a.screen.press(starts_without, 10)
            problems_list = screen.Target(f"the list „{PROBLEMS}“", (screen.pyatspi.ROLE_LIST,),
                                          name=PROBLEMS)
            for desk in (a, b):
                desk.screen.wait_gone(starts_without, 30)
                desk.screen.wait_gone(problems_list, 10)
            entry = reader.view("flow").get("entries", {}).get(MISSING_ONE[0])
            if entry is None:
                raise StepFailed(f"the flow view has no {MISSING_ONE[0]}")
            if entry.get("checkin") is not None:
                raise StepFailed(f"the flow view holds {MISSING_ONE[0]} as "
                                 f"{entry.get('checkin')!r}")
            sent = [e for e in reader.events("checkin.starts_without")
                    if e.get("data", {}).get("entry") == MISSING_ONE[0]]
            if len(sent) != 1:
                raise StepFailed(f"the log holds {len(sent)} starts without for "
                                 f"{MISSING_ONE[0]}")
    finally:
        if b.app.proc:
            session.end(b.app.proc)


# Scenario: a store that fails at start-up, and a pairing without identity ---

def storage(session):
    run = Run(session, "storage")
    t, server, app = run.t, run.server, run.app
    db = app.db_path
    aside = session.tempdir("storage-aside")
    files = [os.path.basename(db) + suffix for suffix in ("", "-wal", "-shm")]

    with run.step("a desktop without a session manager: only the desktop portal keeps it awake",
                  "session_manager.py --portal up"):
        session.start_session_manager(portal=True)

    with run.step("start the server and the app, pair with a code carrying the check-in",
                  "the status frame with „Připojeno“, and the portal asked to keep the "
                  "session from idling"):
        server.start()
        run.start_app()
        run.screen.wait([t.pairing, t.code_field], 30)
        before = run.pair_by_code("--function", "checkin")
        run.screen.wait(run.frame() + [t.checkin], 30)
        device = run.new_device(before)
        screen_kept_on(session)

    with run.step("SIGKILL the app, move its database files aside and put a directory where "
                  "the database was", "the files exist to move"):
        app.kill()
        if not os.path.isfile(db):
            raise StepFailed(f"no database at {db}")
        for name in files:
            if os.path.exists(os.path.join(os.path.dirname(db), name)):
                shutil.move(os.path.join(os.path.dirname(db), name), os.path.join(aside, name))
        os.mkdir(db)

    with run.step("start the app on the store that cannot be opened",
                  f"the loading skeleton „{LOADING}“ under the banner „{STORAGE_NOTICE}“ "
                  f"with „{STORAGE_RETRYING}“"):
        run.start_app()
        run.screen.wait([t.loading, t.storage_notice, t.storage_retrying], 20,
                        forbid=[t.pairing, t.waiting])

    with run.step("put the database back", "the retry reads it (it pauses at most 15 s): "
                  "the notice goes and the frame comes up in the role"):
        os.rmdir(db)
        for name in os.listdir(aside):
            shutil.move(os.path.join(aside, name), os.path.join(os.path.dirname(db), name))
        restored = time.monotonic()
        run.screen.wait(run.frame() + [t.checkin], 25, forbid=[t.pairing, t.waiting])
        run.screen.wait_gone(t.storage_notice, 2)
        session.log(f"recovered {time.monotonic() - restored:.1f} s after the files came back")

    with run.step("SIGKILL the app, delete the stored identity (keeping the pairing), start it "
                  "again", "straight back in the role"):
        app.kill()
        with sqlite3.connect(db) as con:
            gone = con.execute("DELETE FROM kv WHERE key = 'identity'").rowcount
        con.close()
        if gone != 1:
            raise StepFailed(f"the store held {gone} rows under 'identity', not one")
        run.start_app()
        run.screen.wait(run.frame(), 30, forbid=[t.pairing, t.waiting])

    with run.step(f"the organizer revokes {device}",
                  f"the revoked page „{REVOKED_PAGE}“ with „{PAIR_AGAIN}“, and it stays: a "
                  "device without an identity has nothing to wait with"):
        server.ctl("revoke", device)
        run.screen.wait([t.revoked_page, t.pair_again], 30)
        run.screen.hold(4, present=[t.revoked_page], absent=[t.waiting, t.pairing])
        screen_kept_on(session, held=False)

    with run.step(f"press „{PAIR_AGAIN}“",
                  f"the pairing screen, without the banner „{REVOKED_BANNER}“"):
        run.screen.press(t.pair_again)
        run.screen.wait([t.pairing, t.code_field], 15)
        run.screen.hold(1, absent=[t.revoked_banner, t.revoked_page])


# Checks of the harness itself ---------------------------------------------------

def harness(session):
    run = Run(session, "harness", with_server=False)
    t = run.t
    with run.step("start the app on empty data",
                  f"the window „{WINDOW_TITLE}“ of its pid showing „{LOADING}“ or "
                  f"„{PAIRING_TITLE}“"):
        run.start_app()
        run.screen.wait(t.window, 30)
        snap = run.screen.wait([t.loading, t.pairing], 30, all_of=False)
        run.screen.focus_window()
        session.log(f"reads: {snap.names()}")
        session.write_artifact("harness-tree.txt", snap.dump())
        session.screenshot("harness")
    with run.step("SIGKILL it and start it again", "the new process's window, found by its pid"):
        run.app.kill()
        run.start_app()
        run.screen.wait(t.window, 30)


def kit(session):
    """Typing, pasting and pressing, on the kit's gallery of code fields."""
    if not session.args.gallery:
        raise StepFailed("the kit scenario needs --gallery build/src/shell/kit-gallery-2")
    run = Run(session, "kit", with_server=False)
    run.app.command = [session.args.gallery, "--keypads", "--size", "1000x800"]
    field = screen.Target(f"the first code field „{CODE_FIELD}“", screen.FIELD_ROLES,
                          name=CODE_FIELD)
    with run.step("start kit-gallery-2 --keypads", f"a code field „{CODE_FIELD}“"):
        run.start_app("Zaru – galerie prvků 2")
        run.screen.wait(field, 30)
    with run.step("type into it", "it holds what was typed"):
        run.screen.type_into(field, "ab12-CD")
    with run.step("paste a pairing QR text into it", "it holds the pasted text"):
        run.screen.paste_into(field, '{"velto":"pair","url":"http://127.0.0.1:1","code":"X"}')
    with run.step("press a key of the keypad", "the button runs its click action"):
        run.screen.press(screen.Target("the keypad's „5“", screen.BUTTON_ROLES, name="5"))


# Scenario: a plus judge scores on the keypad, corrects, survives a kill, confirms ---------

class Place:
    """A device of the panel that the scenario works itself over the live
    endpoints, as the other places and the moderator would."""

    def __init__(self, run, competition, role):
        self.run, self.competition = run, competition
        self.token = self.assignment = None
        answer = run.server.ctl_json("pair", *role, "--json")
        paired = self.call("POST", "/api/live/pair",
                           {"code": answer["wire"], "protocol": 3, "app_version": "e2e"})
        self.token = paired["token"]
        me = self.call("GET", "/api/live/me?protocol=3&app_version=e2e")
        self.assignment = me["roles"][0]["assignment_id"]

    def call(self, method, path, body=None):
        headers = {"Content-Type": "application/json"}
        if self.token:
            headers["Authorization"] = "Bearer " + self.token
        if self.assignment:
            headers["X-Live-Assignment"] = self.assignment
        request = urllib.request.Request(
            self.run.server.live_url + path, method=method, headers=headers,
            data=json.dumps(body).encode() if body is not None else None)
        try:
            with urllib.request.urlopen(request, timeout=15) as answer:
                return json.load(answer)
        except urllib.error.HTTPError as e:
            raise StepFailed(f"{method} {path} answered {e.code}: "
                             f"{e.read().decode('utf-8', 'replace')}")

    def send(self, kind, data):
        return self.call("POST", f"/api/live/{self.competition}/commands",
                         {"command_id": str(uuid.uuid4()), "type": kind, "data": data})


def log_events(server, competition, kind, entry=None, position=1):
    """The server's log entries of a type (for a start) from plus seat
    `position` of table 1, read from its file."""
    db = sqlite3.connect(f"file:{os.path.join(server.data, competition + '.sqlite')}?mode=ro",
                         uri=True, timeout=10)
    try:
        rows = db.execute("SELECT data FROM events WHERE type = ? ORDER BY seq", (kind,)).fetchall()
    finally:
        db.close()
    found = [json.loads(r[0]) for r in rows]
    return [d for d in found if (entry is None or d.get("entry") == entry) and
            d.get("station", {}).get("seat_kind") == "plus" and
            d.get("station", {}).get("seat_position") == position]


def plus_judge(session):
    run = Run(session, "plus")
    t, server, app = run.t, run.server, run.app
    with open(session.args.seed, encoding="utf-8") as fh:
        competition = json.load(fh)["competition"]["id"]
    T = screen.Target

    def cell(entry_number, title, area):
        name = f"{AREAS[area]}, č. {entry_number} {title}"
        return T(f"the cell „{name}“", screen.FIELD_ROLES, name=name)

    def titles():
        with open(session.args.seed, encoding="utf-8") as fh:
            return {e["id"]: e["title"] for e in json.load(fh)["entries"]}

    title = titles()
    sent = T(f"a row's state „{SENT}“", name=SENT)
    confirm_button = T(f"the button „{CONFIRM}“", screen.BUTTON_ROLES, name=CONFIRM)
    confirmed_chip = T(f"the chip „{CONFIRMED}“", name=CONFIRMED)

    def count_sent():
        # Rows scrolled out of the table's sight are there all the same.
        return len(run.screen.snapshot().find(sent, showing=False))

    def wait_sent(count, timeout=20):
        deadline = time.monotonic() + timeout
        while count_sent() < count:
            if time.monotonic() > deadline:
                raise StepFailed(f"{count} rows at rest („{SENT}“) were never shown; "
                                 f"{count_sent()} are")
            run.screen.hold(0.3)

    def type_row(entry, number, values):
        """Takes the row's first cell, a tap on it or, below the table's
        fold, Down from the row above; types each value, Enter after each,
        then Enter on the row's „Odeslat“."""
        target = cell(number, title[entry], 0)
        try:
            run.screen.focus_field(target)
        except StepFailed:
            above = STARTS[number - 2]
            run.screen.focus_field(cell(above[1], title[above[0]], 0))
            run.screen.xdotool("key", "--clearmodifiers", "Down")
            deadline = time.monotonic() + 5
            while not run.screen.field(target).focused:
                if time.monotonic() > deadline:
                    raise StepFailed(f"Down did not take the keyboard to {target.label}")
                run.screen.hold(0.2)
        for value in values:
            run.screen.xdotool("type", "--clearmodifiers", "--delay", "40", "--", value)
            run.screen.xdotool("key", "--clearmodifiers", "Return")
        run.screen.xdotool("key", "--clearmodifiers", "Return")

    def others_judge(entry):
        for place in (plus2, plus3):
            place.send("score.submit", {"entry": entry, "areas": {
                "a-technika": 800, "a-choreografie": 750, "a-dojem": 800}})
        tech1.send("entry.confirm", {"entry": entry, "deductions": []})

    with run.step("start the server stand-in", "its 'listening' line"):
        server.start()

    with run.step("start the app, pair it by a code that seats it at table 1 as plus judge 1",
                  f"the status frame and the empty state „{NOT_JUDGED}“"):
        run.start_app()
        run.screen.wait([t.window, t.pairing], 30)
        run.pair_by_code("--station", "1:plus:1")
        run.screen.wait(run.frame() + [T(f"„{NOT_JUDGED}“", name=NOT_JUDGED)], 30)

    with run.step("the moderator opens the panel's category and calls start 1; the other "
                  "places of the panel judge it",
                  f"the table with the cell „{AREAS[0]}, č. 1 {title['e-001']}“"):
        moderator = Place(run, competition, ("--function", "moderator"))
        plus2 = Place(run, competition, ("--station", "1:plus:2"))
        plus3 = Place(run, competition, ("--station", "1:plus:3"))
        tech1 = Place(run, competition, ("--station", "1:tech:1"))
        moderator.send("category.switch", {"panel": PANEL})
        moderator.send("entry.call", {"entries": ["e-001"]})
        others_judge("e-001")
        run.screen.wait(cell(1, title["e-001"], 0), 20)

    with run.step("type 8,5, 9 and 8 into start 1's areas on the keyboard, Enter after each, "
                  "then Enter on „Odeslat“",
                  f"the row at rest („{SENT}“) showing 8,5, and one „score.submitted“ in the "
                  "server's log with 850 centipoints"):
        type_row("e-001", 1, ["8,5", "9", "8"])
        wait_sent(1)
        shown = run.screen.field(cell(1, title["e-001"], 0)).text
        if shown != "8,5":
            raise StepFailed(f"the cell shows {shown!r}, not '8,5'")
        logged = log_events(server, competition, "score.submitted", "e-001")
        if len(logged) != 1 or logged[0]["areas"] != {
                "a-technika": 850, "a-choreografie": 900, "a-dojem": 800}:
            raise StepFailed(f"the log holds {logged}")
        session.screenshot("plus-sent")

    with run.step("correct start 1: 9 over 8,5, Enter to „Odeslat opravu“, Enter",
                  "one „score.revised“ in the log with 900, the row at rest showing 9"):
        run.screen.focus_field(cell(1, title["e-001"], 0))
        run.screen.xdotool("type", "--clearmodifiers", "--delay", "40", "--", "9")
        for _ in range(4):
            run.screen.xdotool("key", "--clearmodifiers", "Return")
        deadline = time.monotonic() + 20
        while not log_events(server, competition, "score.revised", "e-001"):
            if time.monotonic() > deadline:
                raise StepFailed("no „score.revised“ for start 1 in the log")
            run.screen.hold(0.3)
        revised = log_events(server, competition, "score.revised", "e-001")
        if len(revised) != 1 or revised[0]["areas"]["a-technika"] != 900:
            raise StepFailed(f"the log holds {revised}")
        wait_sent(1)
        if run.screen.field(cell(1, title["e-001"], 0)).text != "9":
            raise StepFailed("the corrected cell does not show 9")

    with run.step("call start 2; every command answer delayed 4 s; type start 2 and send it, "
                  "then SIGKILL the app while the server holds the answer",
                  f"the row says „{SENDING}“ before the kill"):
        moderator.send("entry.call", {"entries": ["e-002"]})
        others_judge("e-002")
        run.screen.wait(cell(2, title["e-002"], 0), 20)
        server.ctl("delay", "commands", "4000")
        type_row("e-002", 2, ["7,25", "8,5", "9,5"])
        run.screen.wait(T(f"„{SENDING}“", name=SENDING), 10)
        time.sleep(0.5)
        app.kill()

    with run.step("start the app again on the same data, the delay ended",
                  "start 2 at rest, and exactly one „score.submitted“ for it in the log"):
        server.ctl("delay", "commands", "0")
        run.start_app()
        run.screen.wait(run.frame(), 30)
        wait_sent(2, 30)
        logged = log_events(server, competition, "score.submitted", "e-002")
        if len(logged) != 1 or logged[0]["areas"] != {
                "a-technika": 725, "a-choreografie": 850, "a-dojem": 950}:
            raise StepFailed(f"the log holds {logged} for start 2")

    with run.step("score starts 3 to 8 as each is called",
                  f"eight rows at rest, „{CONFIRM}“ enabled"):
        for entry, number in STARTS[2:]:
            moderator.send("entry.call", {"entries": [entry]})
            others_judge(entry)
            run.screen.wait(cell(number, title[entry], 0), 20)
            type_row(entry, number, ["8", "8,5", "9"])
            wait_sent(number)
        run.screen.press(confirm_button, 15)

    with run.step(f"confirm the dialog „{CONFIRM_TITLE}“",
                  f"the chip „{CONFIRMED}“ and one „category.seat_confirmed“ in the log"):
        snap = run.screen.wait(T(f"the dialog „{CONFIRM_TITLE}“", name=CONFIRM_TITLE), 10)
        buttons = snap.find(confirm_button)
        if len(buttons) < 2:
            raise StepFailed(f"the dialog's „{CONFIRM}“ is not there")
        # The dialog's own button is the later one in the tree.
        run.screen.click_at(buttons[-1])
        run.screen.wait(confirmed_chip, 20)
        confirmed = log_events(server, competition, "category.seat_confirmed")
        if len(confirmed) != 1:
            raise StepFailed(f"the log holds {confirmed}")
        session.screenshot("plus-confirmed")


# Scenario: a technical judge counts a start and confirms it once, marks a DNF, takes it back --

TECH_CONFIRM = "Potvrdit start"
DNF = "Nedokončeno (DNF)"
TAKE_BACK = "Vzít DNF zpět"
CONFIRMED_START = "Potvrzeno"


def commands_logged(server, competition, command_type, entry):
    """The log's events of each command of a type for a start, by command id."""
    db = sqlite3.connect(f"file:{os.path.join(server.data, competition + '.sqlite')}?mode=ro",
                         uri=True, timeout=10)
    try:
        rows = db.execute("SELECT command_id, type, data FROM events WHERE command_type = ? "
                          "ORDER BY seq", (command_type,)).fetchall()
    finally:
        db.close()
    found = {}
    for command_id, kind, data in rows:
        data = json.loads(data)
        if data.get("entry") == entry:
            found.setdefault(command_id, []).append((kind, data))
    return found


def wait_logged(run, server, competition, command_type, entry, count, timeout=20):
    deadline = time.monotonic() + timeout
    while True:
        found = commands_logged(server, competition, command_type, entry)
        if len(found) >= count:
            return found
        if time.monotonic() > deadline:
            raise StepFailed(f"{count} „{command_type}“ for {entry} never reached the log; "
                             f"it holds {found}")
        run.screen.hold(0.3)


def tech_judge(session):
    run = Run(session, "tech")
    t, server = run.t, run.server
    with open(session.args.seed, encoding="utf-8") as fh:
        competition = json.load(fh)["competition"]["id"]
    T = screen.Target

    def button(name):
        return T(f"the button „{name}“", screen.BUTTON_ROLES, name=name)

    def plus_judge_all(entry):
        for place in plus:
            place.send("score.submit", {"entry": entry, "areas": {
                "a-technika": 800, "a-choreografie": 750, "a-dojem": 800}})

    with run.step("start the server stand-in", "its 'listening' line"):
        server.start()

    with run.step("start the app, pair it by a code that seats it at table 1 as technical "
                  "judge 1", f"the status frame and the empty state „{NOT_JUDGED}“"):
        run.start_app()
        run.screen.wait([t.window, t.pairing], 30)
        run.pair_by_code("--station", "1:tech:1")
        run.screen.wait(run.frame() + [T(f"„{NOT_JUDGED}“", name=NOT_JUDGED)], 30)

    with run.step("the moderator opens the panel's category and calls start 1; the plus "
                  "seats score it", "the tiles of start 1's deductions"):
        moderator = Place(run, competition, ("--function", "moderator"))
        plus = [Place(run, competition, ("--station", f"1:plus:{n}")) for n in (1, 2, 3)]
        moderator.send("category.switch", {"panel": PANEL})
        moderator.send("entry.call", {"entries": ["e-001"]})
        plus_judge_all("e-001")
        run.screen.wait(button("Vystoupení z plochy: více"), 20)

    with run.step("count: „Vystoupení z plochy“ + twice, „Pád náčiní: přidat 2“, "
                  "„Chybějící povinný prvek“ + then −",
                  "nothing in the log yet, the total −1,6 b shown"):
        for name in ("Vystoupení z plochy: více", "Vystoupení z plochy: více",
                     "Pád náčiní: přidat 2", "Chybějící povinný prvek: více",
                     "Chybějící povinný prvek: méně"):
            run.screen.press(button(name), 10)
            run.screen.hold(0.2)
        total = "Srážky celkem \u22121,6 b"
        run.screen.wait(T(f"the total „{total}“", name=total), 10)
        if commands_logged(server, competition, "entry.confirm", "e-001"):
            raise StepFailed("counts left the device before „Potvrdit start“")
        session.screenshot("tech-counted")

    with run.step(f"press „{TECH_CONFIRM}“",
                  f"„{CONFIRMED_START}“, and the log holds the events of exactly one "
                  "„entry.confirm“ with those counts"):
        run.screen.press(button(TECH_CONFIRM), 10)
        run.screen.wait(T(f"the chip „{CONFIRMED_START}“", name=CONFIRMED_START), 20)
        found = wait_logged(run, server, competition, "entry.confirm", "e-001", 1)
        run.screen.hold(1)
        found = commands_logged(server, competition, "entry.confirm", "e-001")
        if len(found) != 1:
            raise StepFailed(f"{len(found)} „entry.confirm“ commands in the log: {found}")
        events = next(iter(found.values()))
        kinds = [k for k, _ in events]
        if kinds != ["deduction.recorded", "entry.seat_confirmed"]:
            raise StepFailed(f"the command's events are {kinds}")
        counts = {d["item"]: d["count"] for d in events[0][1]["deductions"]}
        if counts != {"i-pad": 2, "i-plocha": 2}:
            raise StepFailed(f"the log recorded {counts}")

    with run.step("call start 2; mark it DNF through its dialog",
                  "one „entry.dnf“ with dnf true in the log, „Vzít DNF zpět“ offered"):
        moderator.send("entry.call", {"entries": ["e-002"]})
        run.screen.wait(T("start 2 „Cirkus“ in the summary", name="Cirkus"), 20)
        run.screen.press(button(DNF), 10)
        title = "Nedokončeno (DNF): č.\u00a02"
        snap = run.screen.wait(T(f"the dialog „{title}“", name=title), 10)
        buttons = snap.find(button(DNF))
        if len(buttons) < 2:
            raise StepFailed(f"the dialog's „{DNF}“ is not there")
        run.screen.click_at(buttons[-1])
        found = wait_logged(run, server, competition, "entry.dnf", "e-002", 1)
        if [d["dnf"] for events in found.values() for _, d in events] != [True]:
            raise StepFailed(f"the log holds {found}")
        run.screen.wait(button(TAKE_BACK), 20)

    with run.step(f"press „{TAKE_BACK}“", "a second „entry.dnf“ with dnf false in the log"):
        run.screen.press(button(TAKE_BACK), 10)
        found = wait_logged(run, server, competition, "entry.dnf", "e-002", 2)
        if [d["dnf"] for events in found.values() for _, d in events] != [True, False]:
            raise StepFailed(f"the log holds {found}")
        run.screen.wait(button("Vystoupení z plochy: více"), 20)


# Scenario: the head judge acts for a plus seat with a note, approves, is asked again ------

CATEGORY = "c-sb-kad"
NOTE = "Oprava po kontrole videa"
APPROVE = "Schválit výsledky"
APPROVED = "Schváleno"


def events_of(server, competition, kind):
    db = sqlite3.connect(f"file:{os.path.join(server.data, competition + '.sqlite')}?mode=ro",
                         uri=True, timeout=10)
    try:
        rows = db.execute("SELECT data FROM events WHERE type = ? ORDER BY seq", (kind,)).fetchall()
    finally:
        db.close()
    return [json.loads(r[0]) for r in rows]


def play_category(run, competition, dnf=()):
    """The moderator calls every start of table 1's first category and the
    panel's other places judge each and confirm it; `dnf` starts are marked
    DNF by the technical seat. Starts 3 and 4 get the same marks (a tie)."""
    moderator = Place(run, competition, ("--function", "moderator"))
    plus = [Place(run, competition, ("--station", f"1:plus:{n}")) for n in (1, 2, 3)]
    tech = Place(run, competition, ("--station", "1:tech:1"))
    moderator.send("category.switch", {"panel": PANEL})
    marks = {1: 900, 2: 850, 3: 800, 4: 800, 5: 750, 6: 700, 7: 650, 8: 600}
    for entry, number in STARTS:
        moderator.send("entry.call", {"entries": [entry]})
        if entry in dnf:
            tech.send("entry.dnf", {"entry": entry, "dnf": True})
            continue
        for place in plus:
            place.send("score.submit", {"entry": entry, "areas": {
                "a-technika": marks[number], "a-choreografie": 750, "a-dojem": 800}})
        tech.send("entry.confirm", {"entry": entry, "deductions": []})
    for place in plus + [tech]:
        place.send("category.confirm", {"category": CATEGORY, "panel": PANEL})
    return moderator


def head_judge(session):
    run = Run(session, "head")
    t, server = run.t, run.server
    with open(session.args.seed, encoding="utf-8") as fh:
        competition = json.load(fh)["competition"]["id"]
    T = screen.Target

    def button(name):
        return T(f"the button „{name}“", screen.BUTTON_ROLES, name=name)

    def tab(name):
        return T(f"the tab „{name}“", name=name)

    def revise(value):
        cell = T("the cell „Technika náčiní, č. 1 Rytmus města“", screen.FIELD_ROLES,
                 name=f"{AREAS[0]}, č. 1 Rytmus města")
        run.screen.focus_field(cell, 20)
        run.screen.xdotool("type", "--clearmodifiers", "--delay", "40", "--", value)
        for _ in range(4):
            run.screen.xdotool("key", "--clearmodifiers", "Return")

    def wait_revisions(count):
        deadline = time.monotonic() + 20
        while True:
            revised = [d for d in events_of(server, competition, "score.revised")
                       if d.get("entry") == "e-001"]
            if len(revised) >= count:
                return revised
            if time.monotonic() > deadline:
                raise StepFailed(f"{count} „score.revised“ for start 1 never reached the log: "
                                 f"{revised}")
            run.screen.hold(0.3)

    with run.step("start the server stand-in", "its 'listening' line"):
        server.start()

    with run.step("start the app, pair it as the head judge",
                  "the status frame and the tab „Průběh soutěže“"):
        run.start_app()
        run.screen.wait([t.window, t.pairing], 30)
        run.pair_by_code("--function", "head_judge")
        run.screen.wait(run.frame() + [tab("Průběh soutěže")], 30)

    with run.step("the panel judges its first category to the end, start 2 DNF, and every "
                  "place confirms it", "the tab „Výsledky, ke schválení 1“"):
        play_category(run, competition, dnf=("e-002",))
        run.screen.wait(tab("Výsledky, ke schválení 1"), 30)

    with run.step("„Jednat za místo“, pick plus judge 1 of table 1",
                  "the place's screen acting in its name, with „Poznámka (nepovinná)“"):
        run.screen.press(tab("Jednat za místo"), 10)
        card = T("the card of plus judge 1", screen.BUTTON_ROLES,
                 part="Stůl 1 · Plusový porotce 1: ")
        run.screen.press(card, 20)
        run.screen.wait(T("the acting band", name="Jednání za místo"), 20)
        run.screen.wait(T("the cell of start 1", screen.FIELD_ROLES,
                          name=f"{AREAS[0]}, č. 1 Rytmus města"), 20)
        run.screen.hold(1)
        note = T("the note field", screen.FIELD_ROLES, name="Poznámka (nepovinná)")
        run.screen.type_into(note, NOTE)

    with run.step("change start 1's first mark to 9,5 and send the correction",
                  "one „score.revised“ in the log carrying plus seat 1 and the note"):
        revise("9,5")
        revised = wait_revisions(1)
        data = revised[0]
        if data.get("station", {}).get("seat_position") != 1 or data.get("note") != NOTE:
            raise StepFailed(f"the event carries {data}")

    with run.step("„Výsledky“: approve the category",
                  f"„{APPROVED}“ and one „category.results_approved“ in the log"):
        run.screen.press(tab("Výsledky, ke schválení 1"), 10)
        run.screen.press(button(APPROVE), 20)
        deadline = time.monotonic() + 20
        while not events_of(server, competition, "category.results_approved"):
            if time.monotonic() > deadline:
                raise StepFailed("no approval in the log")
            run.screen.hold(0.3)
        run.screen.wait(T(f"„{APPROVED}“", name=APPROVED), 20)
        run.screen.wait(tab("Výsledky"), 20)

    with run.step("back to the place: the same place and note; change the mark again",
                  "a second „score.revised“, and the results ask for a new approval"):
        run.screen.press(tab("Jednat za místo"), 10)
        field = run.screen.field(T("the note field", screen.FIELD_ROLES,
                                   name="Poznámka (nepovinná)"))
        if field.text != NOTE:
            raise StepFailed(f"the note reads {field.text!r} after the visit")
        revise("8,5")
        wait_revisions(2)
        run.screen.wait(tab("Výsledky, ke schválení 1"), 30)
        run.screen.press(tab("Výsledky, ke schválení 1"), 10)
        banner = "Výsledky se po schválení verze 1 změnily; schvalte je znovu."
        run.screen.wait(T(f"the banner „{banner}“", name=banner), 20)

    with run.step("turned to a phone: „Místa“, „Přestat jednat“, choose „Stůl 2“, then the "
                  "dock's „Výsledky ke schválení (1)“",
                  "the phone map under the band of table 2, then the results' categories"):
        run.screen.xdotool("windowsize", "--sync", run.screen.window_id, "390", "844")
        run.screen.press(tab("Místa"), 20)
        run.screen.press(button("Přestat jednat"), 20)
        run.screen.wait(T("the phone map's list", (screen.pyatspi.ROLE_LIST,),
                          name="Místa u stolů"), 20)
        run.screen.press(T("the option „Stůl 2“", (screen.pyatspi.ROLE_RADIO_BUTTON,),
                           part="Stůl 2"), 10)
        run.screen.wait(T("the band „Stůl 2 · …“", (screen.pyatspi.ROLE_LABEL,),
                          part="Stůl 2 · "), 10)
        run.screen.press(button("Výsledky ke schválení (1)"), 10)
        # A phone's results open on the list of categories.
        run.screen.wait(T("the category changed after its approval", screen.BUTTON_ROLES,
                          part="změněno po schválení"), 20)


# Scenario: IT pairs a device, gives it a plus seat, revokes it, and reads the log -----

IT_OVERVIEW = "Přehled"
IT_OPS = "Zařízení a provoz"
IT_LOG = "Log událostí"
IT_LOG_BROKEN = "Log událostí, řetěz přerušen"
ISSUE_CODE = "Vystavit kód"
ASSIGN = "Přidělit"
REVOKE = "Odvolat"
CHAIN_OK = "Řetěz v pořádku"
CHAIN_BROKEN = "Přerušen"
PLUS_SEAT = "Stůl 1 · Plusový porotce 1"
SHOWN_CODE = re.compile(r"^Kód ([0-9A-Z]{4}-[0-9A-Z]{4})$")


def choose_option(scr, label, option):
    """Picks `option` in the choice list `label` through its accessible
    selection, as assistive technology picks it."""
    combo = scr.one(screen.Target(f"the choice list „{label}“", (screen.pyatspi.ROLE_COMBO_BOX,),
                                  name=label))
    menu = combo.acc.getChildAtIndex(0)
    names = [menu.getChildAtIndex(i).name for i in range(menu.childCount)]
    if option not in names:
        raise StepFailed(f"„{label}“ offers {names}, not „{option}“")
    combo.acc.querySelection().selectChild(names.index(option))


def dialog_button(scr, dialog, name, timeout):
    """The showing, enabled button `name` inside the showing `dialog`; the
    dialog's title can show a frame before its buttons do."""
    deadline = time.monotonic() + timeout
    while True:
        nodes = scr.snapshot().nodes
        start = next((i for i, n in enumerate(nodes) if dialog.matches(n) and n.showing), None)
        if start is not None:
            for n in nodes[start + 1:]:
                if n.depth <= nodes[start].depth:
                    break
                if n.role in screen.BUTTON_ROLES and n.name == name and n.showing and n.enabled:
                    return n
        if time.monotonic() > deadline:
            raise StepFailed(f"{dialog.label} shows no button „{name}“ within {timeout} s")
        time.sleep(screen.POLL_S)


def shown_events(scr):
    """The log section's rows as read aloud: how many say the chain holds and
    how many say it is broken."""
    snap = scr.snapshot()
    ok = snap.find(screen.Target(f"„{CHAIN_OK}“", name=CHAIN_OK))
    broken = snap.find(screen.Target(f"„{CHAIN_BROKEN}“", name=CHAIN_BROKEN))
    return len(ok), len(broken)


def it_desk(session):
    run = Run(session, "it")
    t, server = run.t, run.server
    it = Desk(run, "IT", 0)
    hall = Desk(run, "new device", DESK_W)
    run.app = it.app
    run.others.append(hall.app)
    tab = lambda name: screen.Target(f"the tab „{name}“", (screen.pyatspi.ROLE_PAGE_TAB,),
                                     name=name)
    button = lambda name: screen.Target(f"the button „{name}“", screen.BUTTON_ROLES, name=name)

    with run.step("start the server stand-in with the demo competition", "its 'listening' line"):
        server.start()

    with run.step("pair an IT device by a code carrying the function it",
                  f"its frame with the tabs „{IT_OVERVIEW}“, „{IT_OPS}“, „{IT_LOG}“"):
        it.app.start()
        it.screen = screen.Screen(session, it.app)
        run.screen = it.screen
        it.screen.wait([t.pairing, t.code_field], 30)
        it.screen.focus_window()
        # A laptop: the pairing column stands beside the devices. The new
        # device's window comes over its right half; IT is worked through
        # its accessible actions, which no window on top takes.
        it.screen.xdotool("windowsize", "--sync", it.screen.window_id, str(2 * DESK_W),
                          str(DESK_H))
        it.screen.xdotool("windowmove", "--sync", it.screen.window_id, "0", "0")
        it.screen.focus_window()
        run.screen = it.screen
        code, _ = server.issue_code("--function", "it")
        it.screen.type_into(t.code_field, code)
        it.screen.type_into(t.server_field, server.live_url)
        it.screen.press(t.pair_button)
        it.screen.wait(run.frame() + [tab(IT_OVERVIEW), tab(IT_OPS), tab(IT_LOG)], 30)

    with run.step(f"IT opens „{IT_OPS}“ and presses „{ISSUE_CODE}“",
                  "a code „Kód XXXX-XXXX“ once the server holds its pairing"):
        it.screen.press(tab(IT_OPS))
        it.screen.press(button(ISSUE_CODE), 15)
        deadline = time.monotonic() + 20
        issued = None
        while issued is None:
            for node in it.screen.snapshot().find(screen.Target("a code", part="Kód ")):
                found = SHOWN_CODE.match(node.name)
                if found:
                    issued = found.group(1)
            if issued is None:
                if time.monotonic() > deadline:
                    raise StepFailed("no issued code shows on the IT screen")
                time.sleep(screen.POLL_S)

    with run.step("a second program pairs with that code",
                  f"it waits for a role; the server has one new device"):
        before = server.devices()
        hall.app.start()
        hall.screen = screen.Screen(session, hall.app)
        hall.screen.wait([t.pairing, t.code_field], 30)
        hall.screen.focus_window()
        hall.screen.xdotool("windowsize", "--sync", hall.screen.window_id, str(DESK_W),
                            str(DESK_H))
        hall.screen.xdotool("windowmove", "--sync", hall.screen.window_id, str(DESK_W), "0")
        hall.screen.focus_window()
        hall.screen.type_into(t.code_field, issued)
        hall.screen.type_into(t.server_field, server.live_url)
        hall.screen.press(t.pair_button)
        hall.screen.wait([t.waiting], 30)
        device = run.new_device(before)
        name = server.devices()[device].get("label") or server.devices()[device].get("name")

    with run.step(f"IT picks the device and „{PLUS_SEAT}“ and presses „{ASSIGN}“",
                  f"the new device shows the plus seat's screen „{PLUS_SEAT}“"):
        it.screen.focus_window()
        deadline = time.monotonic() + 20
        while True:
            try:
                choose_option(it.screen, "Zařízení", name)
                break
            except StepFailed:
                if time.monotonic() > deadline:
                    raise
                time.sleep(screen.POLL_S)
        choose_option(it.screen, "Role", PLUS_SEAT)
        it.screen.press(button(ASSIGN), 10)
        hall.screen.wait(run.frame() + [screen.Target(f"„{PLUS_SEAT}“", name=PLUS_SEAT)], 30)
        if server.devices()[device].get("station") in (None, ""):
            raise StepFailed(f"the server holds {device} without a place")

    with run.step(f"IT presses „{REVOKE}“ in the device's row and confirms",
                  "the new device ends on its revoked page; the server holds it revoked"):
        it.screen.focus_window()
        it.screen.press(button(REVOKE), 15)
        dialog = screen.Target("the confirmation „Odvolat zařízení?“", name="Odvolat zařízení?")
        it.screen.wait(dialog, 10)
        # The dialog's own button, read inside the dialog once it shows; its
        # click action, since the new device's window covers IT's right half.
        confirm = dialog_button(it.screen, dialog, REVOKE, 10)
        try:
            action = confirm.acc.queryAction()
        except NotImplementedError:
            raise StepFailed(f"the confirmation's „{REVOKE}“ takes no action")
        names = [action.getName(i) for i in range(action.nActions)]
        if "click" not in names:
            raise StepFailed(f"the confirmation's „{REVOKE}“ takes no click action ({names})")
        it.screen.do_action(screen.Target(f"the confirmation's „{REVOKE}“"), action,
                            names.index("click"))
        hall.screen.wait([t.revoked_page, t.revoked_banner], 30, all_of=False)
        if not server.devices()[device].get("revoked_at_ms"):
            raise StepFailed(f"the server does not hold {device} revoked")

    with run.step(f"IT opens „{IT_LOG}“", "every loaded event says its chain holds"):
        it.screen.press(tab(IT_LOG))
        deadline = time.monotonic() + 20
        while True:
            ok, broken = shown_events(it.screen)
            if ok >= 5 and broken == 0:
                break
            if time.monotonic() > deadline:
                raise StepFailed(f"the log shows {ok} events whole and {broken} broken")
            time.sleep(screen.POLL_S)

    with run.step("a row of the server's log is altered on disk, and the log moves on",
                  f"the tab reads „{IT_LOG_BROKEN}“ and a row „{CHAIN_BROKEN}“"):
        log = os.path.join(server.data, "velka-cena-hane-2025.sqlite")
        db = sqlite3.connect(log)
        try:
            seq = db.execute("SELECT seq FROM events WHERE type = 'device.assigned' "
                             "ORDER BY seq DESC LIMIT 1").fetchone()[0]
            db.execute("UPDATE events SET data = ? WHERE seq = ?",
                       (json.dumps({"device": device, "function": "moderator"}), seq))
            db.commit()
        finally:
            db.close()
        server.issue_code("--function", "checkin")
        # The tab and the rows change in one redraw, but a row's mark shows
        # only once it is drawn: both are waited for.
        it.screen.wait([tab(IT_LOG_BROKEN),
                        screen.Target(f"a row „{CHAIN_BROKEN}“", name=CHAIN_BROKEN)], 30)


# Scenario: a debug device acts as a technical seat and keeps it across a restart ---

DEBUG_NOBODY = "Debug · jen čte"
DEBUG_TECH = "Stůl 1 · Technický porotce 1"
DEBUG_ACTING = f"Debug · jedná jako {DEBUG_TECH}"


def debug_acts(session):
    run = Run(session, "debug")
    t, server = run.t, run.server
    with open(session.args.seed, encoding="utf-8") as fh:
        competition = json.load(fh)["competition"]["id"]
    T = screen.Target

    def button(name):
        return T(f"the button „{name}“", screen.BUTTON_ROLES, name=name)

    with run.step("start the server stand-in", "its 'listening' line"):
        server.start()

    with run.step("pair a device by a code carrying the function debug",
                  f"the frame with „{DEBUG_NOBODY}“ and IT's overview read-only"):
        run.start_app()
        run.screen.wait([t.window, t.pairing], 30)
        before = run.pair_by_code("--function", "debug")
        run.screen.wait(run.frame() + [button(DEBUG_NOBODY),
                                       T("the zone „Poroty“", name="Poroty")], 30)
        device = run.new_device(before)

    with run.step(f"„{DEBUG_NOBODY}“ opens the panel; „{DEBUG_TECH}“ is picked",
                  f"„{DEBUG_ACTING}“ and the technical seat's „{NOT_JUDGED}“"):
        run.screen.press(button(DEBUG_NOBODY), 10)
        run.screen.wait(T("the picker „Jedná jako“", name="Jedná jako"), 10)
        # Below the panel's fold: a switch reaches it without scrolling.
        options = run.screen.snapshot().find(button(DEBUG_TECH), showing=False)
        if not options:
            raise StepFailed(f"the picker offers no „{DEBUG_TECH}“")
        action = options[0].acc.queryAction()
        action.doAction([action.getName(i) for i in range(action.nActions)].index("click"))
        run.screen.wait([button(DEBUG_ACTING), T(f"„{NOT_JUDGED}“", name=NOT_JUDGED)], 30)

    with run.step(f"start 1 called and scored by the plus seats; „{TECH_CONFIRM}“ pressed",
                  "one „entry.confirm“ in the log, sent by the debug device as that seat"):
        moderator = Place(run, competition, ("--function", "moderator"))
        plus = [Place(run, competition, ("--station", f"1:plus:{n}")) for n in (1, 2, 3)]
        moderator.send("category.switch", {"panel": PANEL})
        moderator.send("entry.call", {"entries": ["e-001"]})
        for place in plus:
            place.send("score.submit", {"entry": "e-001", "areas": {
                "a-technika": 800, "a-choreografie": 750, "a-dojem": 800}})
        run.screen.press(button(TECH_CONFIRM), 20)
        found = wait_logged(run, server, competition, "entry.confirm", "e-001", 1)
        if len(found) != 1:
            raise StepFailed(f"{len(found)} „entry.confirm“ commands in the log: {found}")
        command_id = next(iter(found))
        db = sqlite3.connect(f"file:{os.path.join(server.data, competition + '.sqlite')}"
                             "?mode=ro", uri=True, timeout=10)
        try:
            sender = db.execute("SELECT device_id FROM commands WHERE command_id = ?",
                                (command_id,)).fetchone()
            actor = db.execute("SELECT actor FROM events WHERE command_id = ? ORDER BY seq",
                               (command_id,)).fetchone()
        finally:
            db.close()
        if sender is None or sender[0] != device:
            raise StepFailed(f"the command was logged from {sender}, not {device}")
        actor = json.loads(actor[0])
        if not actor.get("debug") or actor.get("station") != {"table": 1, "seat_kind": "tech",
                                                              "seat_position": 1}:
            raise StepFailed(f"the log's actor is {actor}, not the debug device at tech 1")

    with run.step("SIGKILL and a start on the same data",
                  f"„{DEBUG_ACTING}“ again, with the technical seat's screen"):
        run.app.kill()
        run.start_app()
        run.screen.wait(run.frame() + [button(DEBUG_ACTING), button(TECH_CONFIRM)], 30,
                        all_of=True)


SCENARIOS = {"pair-and-run": pair_and_run, "storage": storage, "checkin-desks": checkin_desks,
             "moderator": moderator, "plus-judge": plus_judge, "tech-judge": tech_judge,
             "head-judge": head_judge, "it-desk": it_desk, "debug-acts": debug_acts,
             "harness": harness, "kit": kit}


# Running, and saying what went wrong ------------------------------------------------

def report(session, scenario, error):
    try:
        _report(session, scenario, error)
    except Exception as e:  # a report must never hide the failure it reports
        print(f"FAILED in scenario {scenario!r}: {error}\n  (and the report failed: {e!r})",
              flush=True)


def _report(session, scenario, error):
    step = session.current
    lines = [f"FAILED in scenario {scenario!r}"]
    if step:
        lines += [f"  step:     {step.title}", f"  expected: {step.expect}"]
    lines.append(f"  saw:      {error}")
    run = getattr(session, "run", None)
    if run and run.screen and run.app.exit_status() is None:
        try:
            snap = run.screen.snapshot()
            lines.append(f"  the screen reads: {snap.names()}")
            path = session.write_artifact(f"{scenario}-tree.txt", snap.dump())
            lines.append(f"  accessible tree ({len(snap.nodes)} nodes): {path}")
            lines += ["    " + line for line in snap.dump().splitlines()[:200]]
        except Exception as e:  # the failure matters more than the tree
            lines.append(f"  (the accessible tree could not be read: {e})")
    if session.display:
        lines.append(f"  screenshot: {session.screenshot(f'{scenario}-failure')}")
    if run:
        lines += ["  the app's log:", _indent(run.app.log_tail())]
        for other in run.others:
            if other.proc:
                lines += [f"  the log of {other.name}:", _indent(other.log_tail())]
        if run.server and run.server.proc:
            lines += ["  the server's log:", _indent(run.server.log_tail())]
    # Beside the screenshot, so that the folder alone says which step failed.
    lines.append(f"  report: {session.write_artifact(f'{scenario}-failure.txt', chr(10).join(lines))}")
    print("\n".join(lines), flush=True)


def _indent(text):
    return "\n".join("    " + line for line in text.splitlines()) or "    (empty)"


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--hall", required=True, help="the built velto-hall")
    p.add_argument("--server", help="the built velto-devserver")
    p.add_argument("--seed", help="the competition the server runs (server/seeds/demo.json)")
    p.add_argument("--devctl", help="server/velto-devctl")
    p.add_argument("--artifacts", required=True, help="where screenshots and trees go")
    p.add_argument("--gallery", help="kit-gallery-2, for the kit scenario")
    p.add_argument("--shots", action="store_true",
                   help="a screenshot after every step that passed (step-NN.png)")
    p.add_argument("--scenario", action="append", choices=sorted(SCENARIOS),
                   help="run only these (repeatable); default: pair-and-run, storage, "
                   "checkin-desks and moderator")
    args = p.parse_args()
    with_server = ("pair-and-run", "storage", "checkin-desks", "moderator")
    scenarios = args.scenario or list(with_server)
    if any(s in with_server + ("plus-judge", "tech-judge", "head-judge", "it-desk", "debug-acts")
           for s in scenarios) and not (
            args.server and args.seed and args.devctl):
        p.error("the app scenarios need --server, --seed and --devctl")
    if os.path.realpath(sys.executable) != os.path.realpath(PYTHON):
        p.error(f"run with {PYTHON} (this is {sys.executable}, which may lack gi and pyatspi)")

    leave_on_signals()
    signal.signal(signal.SIGALRM, _out_of_time)
    signal.alarm(DEADLINE_S)
    session = Session(args)
    passed, failed = [], []
    scenario = "start-up"
    try:
        with session.step("start an X screen, an accessibility bus and a session manager of "
                          "our own", "Xvfb, at-spi-bus-launcher and session_manager.py up"):
            session.start_display()
            session.start_accessibility_bus()
            session.start_session_manager()
            global screen
            screen = importlib.import_module("screen")
        for scenario in scenarios:
            session.log(f"=== {scenario}")
            try:
                SCENARIOS[scenario](session)
                passed.append(scenario)
            except StepFailed as error:
                # A failed scenario does not keep the next from saying what it sees.
                report(session, scenario, error)
                failed.append(scenario)
            except (OutOfTime, SystemExit, KeyboardInterrupt) as error:
                report(session, scenario, error)
                failed.append(scenario)
                break
            finally:
                if session.run:
                    session.run.close()
                session.run = None
    except (StepFailed, OutOfTime, SystemExit, KeyboardInterrupt) as error:
        report(session, scenario, error)
        failed.append(scenario)
    finally:
        signal.alarm(0)
        session.close()
    print(f"passed: {', '.join(passed) or 'none'}; failed: {', '.join(failed) or 'none'}; "
          f"not run: {', '.join(s for s in scenarios if s not in passed + failed) or 'none'}",
          flush=True)
    return 0 if passed == scenarios else 1


def _out_of_time(*_):
    raise OutOfTime(f"the whole run passed its limit of {DEADLINE_S} s")


if __name__ == "__main__":
    sys.exit(main())
