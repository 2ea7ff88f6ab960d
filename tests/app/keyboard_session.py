#!/usr/bin/python3
"""The whole program as a screen reader and a keyboard-only user meet it.

Run inside tests/notify/desktop_session.sh --wm --a11y:
  keyboard_session.py SKYWREN SKYWREN_CLI SOURCE_DIR [SCREENSHOT_DIR]

Starts a Dovecot of its own with three messages and Skywren on an accounts file for it, then,
with key presses alone (xdotool) and reading the windows through AT-SPI (pyatspi): Receive
(F5), check a row (Space), Delete (the Delete key) and answer the question, Open (Enter),
Settings (Ctrl+,) with a choice and Save, the About box, the summary window, the list's menu
(Shift+F10), and Quit (Ctrl+Q). Every window the session opens is walked on the way: each
control that can take the focus must have a name. Exits 77 when a tool is missing.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(why):
    print(f"SKIP: {why}")
    sys.exit(SKIP)


try:
    import pyatspi
    from gi.repository import GLib
except ImportError:
    skip("python3-pyatspi is not installed")

if len(sys.argv) < 4:
    print(__doc__, file=sys.stderr)
    sys.exit(2)
SKYWREN, CLI, SOURCE = sys.argv[1:4]
SHOTS = sys.argv[4] if len(sys.argv) > 4 else ""
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
import dovecot_local  # noqa: E402

if dovecot_local.find_dovecot() is None:
    skip("dovecot is not installed")
for tool in ("xdotool", "xdg-mime", "xdg-open"):
    if shutil.which(tool) is None:
        skip(f"{tool} is not installed")

MESSAGES = [
    ("Ann Example <ann@example.org>", "Lunch on Friday"),
    ("Build Robot <robot@example.org>", "Nightly build passed"),
    ("Carol Jones <carol@example.org>", "Photos from the trip"),
]

failures = []


def fail(text):
    failures.append(text)
    print(f"FAIL: {text}", file=sys.stderr)


def wait_for(what, condition, seconds=15.0):
    """condition's first true value, polled until it comes; None (and a failure) when not."""
    end = time.monotonic() + seconds
    while True:
        pump()
        try:
            value = condition()
        except Exception:  # an object that went away while it was read: look again
            value = None
        if value:
            return value
        if time.monotonic() > end:
            fail(f"timed out waiting for {what}")
            return None
        time.sleep(0.1)


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "80", *keys], check=True)
    time.sleep(0.2)


def screenshot(name):
    if SHOTS and shutil.which("import"):
        os.makedirs(SHOTS, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, f"keyboard-{name}.png")], check=False)


# ------------------------------------------------------------------------------ AT-SPI

# What a screen reader hears about: the object that took the focus last, and the last popup
# menu shown (popup menus are no children of the application's object).
last_focus = None
shown_menu = None


def on_event(event):
    global last_focus, shown_menu
    try:
        if event.type.startswith("object:state-changed:focused") and event.detail1:
            last_focus = event.source
        elif event.type.startswith("object:state-changed:showing") and event.detail1:
            if event.source.getRole() == pyatspi.ROLE_POPUP_MENU:
                shown_menu = event.source
    except Exception:  # an object gone before it was read
        pass


def listen():
    for kind in ("object:state-changed:focused", "object:state-changed:showing"):
        pyatspi.Registry.registerEventListener(on_event, kind)


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def focus_in(root):
    """The object that has the focus, when it lies in root's window."""
    acc = last_focus
    if acc is None or not has(acc, pyatspi.STATE_FOCUSED):
        return None
    node, depth = acc, 0
    while node is not None and depth < 50:
        if node == root:
            return acc
        try:
            node = node.parent
        except Exception:
            return None
        depth += 1
    return None


def expect_focus(root, what, matches):
    """Waits until the focus is on an object in root's window that matches; fails naming where
    the focus is instead."""
    end = time.monotonic() + 10
    while time.monotonic() < end:
        pump()
        acc = focus_in(root)
        try:
            if acc is not None and matches(acc):
                return acc
        except Exception:  # gone while it was read
            pass
        time.sleep(0.1)
    acc = focus_in(root)
    fail(f"the focus should be on {what}, it is on {describe(acc) if acc else 'nothing in the window'}")
    return None


def labelled_by(acc):
    try:
        for relation in acc.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                return relation.getTarget(0).name
    except Exception:
        pass
    return None


def children(acc):
    try:
        return [acc.getChildAtIndex(i) for i in range(acc.childCount)]
    except Exception:
        return []


def states(acc):
    try:
        return acc.getState()
    except Exception:
        return None


def has(acc, state):
    found = states(acc)
    return found is not None and found.contains(state)


def walk(acc):
    yield acc
    for child in children(acc):
        if child is not None:
            yield from walk(child)


def describe(acc):
    try:
        return f"{acc.getRoleName()} '{acc.name}'"
    except Exception:
        return "(gone)"


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for candidate in children(desktop):
        if candidate is not None and candidate.name == "skywren":
            return candidate
    return None


def windows():
    found = app()
    return [w for w in children(found)] if found else []


def window(title):
    for w in windows():
        if w is not None and w.name == title and has(w, pyatspi.STATE_SHOWING):
            return w
    return None


def find(root, role, name=None):
    for acc in walk(root):
        try:
            if acc.getRoleName() == role and (name is None or acc.name == name):
                return acc
        except Exception:
            continue
    return None


def check_names(root, title):
    """Every control under root that can take the focus, and is shown, has a name (and every
    item of a menu)."""
    count = unnamed = 0
    for acc in walk(root):
        try:
            item = acc.getRole() == pyatspi.ROLE_MENU_ITEM and has(acc, pyatspi.STATE_VISIBLE)
        except Exception:
            continue
        if not item and not (has(acc, pyatspi.STATE_FOCUSABLE) and has(acc, pyatspi.STATE_SHOWING)):
            continue
        count += 1
        try:
            name = acc.name
        except Exception:
            continue
        if not name:
            unnamed += 1
            fail(f"{title}: a focusable {acc.getRoleName()} has no name (description '{acc.description}')")
    print(f"{title}: {count} focusable controls, {unnamed} without a name")


def table_rows(tree):
    try:
        return tree.queryTable().nRows
    except Exception:
        return -1


def cell(tree, row, column):
    return tree.queryTable().getAccessibleAt(row, column)


# ------------------------------------------------------------------------------ the session


def main():
    work = tempfile.mkdtemp(prefix="skywren-keyboard-")
    server = tempfile.mkdtemp(prefix="skywren-keyboard-dovecot-")  # made reachable for Dovecot's users
    env = dict(os.environ)
    env.update(
        {
            "HOME": work,
            "XDG_CONFIG_HOME": os.path.join(work, "config"),
            "XDG_CACHE_HOME": os.path.join(work, "cache"),
            "XDG_DATA_HOME": os.path.join(work, "data"),
            "XDG_DATA_DIRS": os.path.join(work, "data"),
            "TMPDIR": work,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        }
    )
    for name in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"):
        env.pop(name, None)
    program = None
    try:
        with open(os.path.join(server, "users.in"), "w") as users:
            users.write("alice:secret\n")
        port = dovecot_local.start(server, parent_pid=os.getpid())
        for n, (sender, subject) in enumerate(MESSAGES, 1):
            message = (f"From: {sender}\r\nTo: alice@localhost\r\nSubject: {subject}\r\n"
                       f"Message-ID: <m{n}@example.org>\r\n\r\nLine {n} of the body.\r\n")
            dovecot_local.deliver(server, "alice", message.encode())
        subprocess.run([CLI, "accounts", "add", "alice@localhost", "alice", "127.0.0.1", str(port)],
                       input=b"secret\n", env=env, cwd=work, check=True, stdout=subprocess.DEVNULL)
        install_viewer(work, env)

        subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)  # no row under a resting pointer
        log = open(os.path.join(work, "skywren.log"), "w")
        program = subprocess.Popen([SKYWREN], env=env, cwd=work, stdout=log, stderr=subprocess.STDOUT)
        session(work, server, program)
    finally:
        if program is not None and program.poll() is None:
            program.kill()
            program.wait()
        try:
            dovecot_local.stop(server)
        except Exception as error:  # the server may not have started
            print(f"stopping Dovecot: {error}", file=sys.stderr)
        if failures:
            path = os.path.join(work, "skywren.log")
            if os.path.exists(path):
                print(open(path).read(), file=sys.stderr)
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(server, ignore_errors=True)


def install_viewer(work, env):
    """A stand-in mail viewer, the desktop's default for message/rfc822: it copies the file."""
    apps = os.path.join(work, "data", "applications")
    os.makedirs(apps)
    viewer = os.path.join(work, "viewer.sh")
    opened = os.path.join(work, "opened.eml")
    with open(viewer, "w") as script:
        script.write(f'#!/bin/sh\ncp "$1" "{opened}.part" && mv "{opened}.part" "{opened}"\n')
    os.chmod(viewer, 0o755)
    with open(os.path.join(apps, "skywren-test-viewer.desktop"), "w") as entry:
        entry.write(f"[Desktop Entry]\nType=Application\nName=Stand-in viewer\nExec={viewer} %f\n"
                    "MimeType=message/rfc822;\n")
    subprocess.run(["xdg-mime", "default", "skywren-test-viewer.desktop", "message/rfc822"], env=env, check=True)


def session(work, server, program):
    listen()
    main_window = wait_for("the main window on the accessibility bus", lambda: window("Skywren"), 30)
    if not main_window:
        return
    tree = wait_for("the message list", lambda: find(main_window, "tree", "Waiting messages"))
    if not tree:
        return
    wait_for("the focus in the message list", lambda: has(tree, pyatspi.STATE_FOCUSED))
    check_names(main_window, "main window")

    # Receive.
    key("F5")
    if wait_for("three rows after F5", lambda: table_rows(tree) == 3, 30):
        first = cell(tree, 0, 0)
        pattern = r"^Ann Example <ann@example\.org>, Lunch on Friday, [0-9.]+ Kb, alice@localhost$"
        if not re.match(pattern, first.name):
            fail(f"the first row is announced as '{first.name}'")
        check_names(main_window, "main window with rows")
    screenshot("received")

    # Check the first row: Home puts the focus on it, Space checks it.
    key("Home", "space")
    wait_for("the first row checked", lambda: has(cell(tree, 0, 0), pyatspi.STATE_CHECKED))

    # Delete, and answer the question with Yes.
    key("Delete")
    question = wait_for("the question before Delete", lambda: window("Warning"))
    if question:
        check_names(question, "question")
        texts = " ".join(acc.name for acc in walk(question) if acc.getRoleName() == "label")
        if "1 message(s) selected." not in texts:
            fail(f"the question says '{texts}'")
        screenshot("question")
        key("y")
    wait_for("two rows after Delete", lambda: table_rows(tree) == 2, 30)
    wait_for("two messages left on the server", lambda: dovecot_local.count(server, "alice") == 2)

    # Open the selected message with Enter.
    key("Home", "Return")
    opened = os.path.join(work, "opened.eml")
    if wait_for("the message handed to the viewer", lambda: os.path.exists(opened), 30):
        with open(opened, errors="replace") as message:
            if "Subject: Nightly build passed" not in message.read():
                fail("Enter opened another message than the first row's")

    # The list's menu from the keyboard.
    main_window_focus = wait_for("the main window active again", lambda: has(main_window, pyatspi.STATE_ACTIVE))
    if main_window_focus:
        key("Home", "shift+F10")
        menu = wait_for("the list's menu", lambda: shown_menu if shown_menu and shown_menu.name else None)
        if menu:
            check_names(menu, "list menu")
            names = [acc.name for acc in children(menu) if acc.getRoleName() == "menu item"]
            if "Open" not in names:
                fail(f"the menu from Shift+F10 offers {names}")
        key("Escape")

    # The summary window.
    key("ctrl+l")
    summary = wait_for("the summary window", lambda: window("Summary Window"))
    if summary:
        check_names(summary, "summary window")
        key("Escape")
        wait_for("the summary window hidden", lambda: window("Summary Window") is None)

    # About: OK has the focus, Tab goes on to the link.
    key("alt+a")
    about = wait_for("the About box", lambda: window("About"))
    if about:
        check_names(about, "About box")
        expect_focus(about, "OK", lambda acc: acc.name == "OK")
        key("Tab")
        expect_focus(about, "the e-mail link", lambda acc: acc.getRoleName() == "link" and "@" in acc.name)
        screenshot("about")
        key("shift+Tab", "Return")
        wait_for("the About box closed", lambda: window("About") is None)

    # Settings: out of the grid, the interval chosen, Save.
    key("ctrl+comma")
    settings = wait_for("the settings window", lambda: window("Accounts Settings"))
    if settings:
        check_names(settings, "settings window")
        expect_focus(settings, "the grid's first cell", lambda acc: acc.name == "Address, row 1")
        key("ctrl+Tab")
        expect_focus(settings, "the box under the grid", lambda acc: acc.name == "Password protected.")
        key("Tab", "Tab")
        # A combo box is named by its choice; its label comes with it.
        expect_focus(settings, "Auto-Check",
                     lambda acc: acc.getRoleName() == "combo box" and labelled_by(acc) == "Auto-Check :")
        key("Down")
        screenshot("settings")
        key("alt+s")
        wait_for("the settings window closed", lambda: window("Accounts Settings") is None)
        registry = os.path.join(work, "config", "skywren", "registry")
        saved = wait_for("the choice saved", lambda: "AutoCheck=dword:00000001" in open(registry).read())
        if not saved and os.path.exists(registry):
            print(open(registry).read(), file=sys.stderr)

    # Quit.
    key("ctrl+q")
    try:
        status = program.wait(timeout=15)
        if status != 0:
            fail(f"Skywren ended with status {status}")
    except subprocess.TimeoutExpired:
        fail("Ctrl+Q did not end Skywren")


if __name__ == "__main__":
    main()
    if failures:
        print(f"{len(failures)} failure(s)", file=sys.stderr)
        sys.exit(1)
    print("the whole session went by keyboard; every focusable control has a name")
