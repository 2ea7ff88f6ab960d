#!/usr/bin/env python3
"""A throw-away Dovecot POP3 server on 127.0.0.1, for the tests, the demo and the benchmarks.

  dovecot_local.py start DIR [--tls-cert FILE --tls-key FILE] [--oauth-key FILE]
                            [--oauth-mechanisms "xoauth2 oauthbearer"] [--ipv6] [--lock-session]
                                          set up DIR, start Dovecot, print the port
  dovecot_local.py add-message DIR USER FILE
                                          deliver one RFC 822 file into USER's Maildir
  dovecot_local.py count DIR USER         print how many messages USER's Maildir holds
  dovecot_local.py stop DIR               stop the instance and wait until it is gone

Everything lives in DIR: the configuration (DIR/dovecot.conf), the passwd-file (DIR/users),
the mail (DIR/mail/USER/Maildir), the run and state folders and the log (DIR/dovecot.log).
Nothing under /etc/dovecot or /run/dovecot is used or touched, and no system service is
started: Dovecot runs from the generated configuration, listening on 127.0.0.1 only, on a
port that was free a moment before (bind to port 0). With --ipv6 it listens on ::1 instead.

Users come from DIR/users.in when it exists (one "user:password" a line), otherwise there is
one user "demo" with the password "demo".

Dovecot will not run mail processes as root. Started as root, the mail, login and internal
processes run as "nobody" (or $DOVECOT_LOCAL_MAIL_USER) and DIR and the Maildirs are made
reachable for that user (DIR becomes mode 0755); otherwise they run as the caller.

With --oauth-key FILE, Dovecot also takes OAuth 2.0 bearer tokens (SASL XOAUTH2 and
OAUTHBEARER): HS256 JSON Web Tokens signed with the raw key in FILE, checked locally (no
HTTP), whose "sub" names the user; the stand-in authorization server of the tests
(tests/support/fake_oauth_server.py) mints such tokens with the same key. --oauth-mechanisms
names the SASL mechanisms that carry them (both by default; "xoauth2" for a server that offers
only that one, as Microsoft's do).

With --lock-session, a user has one POP3 session at a time (pop3_lock_session): a second
log-in waits about ten seconds for the first to end and is then refused with "-ERR [IN-USE]".

With --tls-cert and --tls-key, Dovecot also offers STLS on the port and listens for POP3
over TLS (RFC 8314 implicit TLS) on a second free port; start then prints that port on a
second line and writes it to DIR/tls-port.

When DOVECOT_LOCAL_PARENT_PID is set at start, a small watcher process stops the instance
once that process has gone, so a crashed test does not leave a server behind; with
DOVECOT_LOCAL_REMOVE_WITH_PARENT=1 as well it then removes DIR too.

As a module (the benchmarks import it): start(), deliver(), count() and stop().
"""

import argparse
import os
import grp
import pwd
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import time

START_TIMEOUT = 10.0  # seconds to wait for the greeting
STOP_TIMEOUT = 10.0  # seconds to wait for the processes to end
HOST = "127.0.0.1"
HOST6 = "::1"  # with --ipv6
DEFAULT_USERS = [("demo", "demo")]
_USER_NAME = re.compile(r"[A-Za-z0-9._-]+\Z")


class Failure(Exception):
    """A failure with a message for the caller; the command line prints it and exits 1."""


# ---------------------------------------------------------------------------------------
# Small helpers

def _absolute_dir(path):
    if not os.path.isdir(path):
        raise Failure(f"no such folder: {path}")
    return os.path.realpath(path)


def find_dovecot():
    """The dovecot binary, or None."""
    for candidate in (shutil.which("dovecot"), "/usr/sbin/dovecot", "/usr/local/sbin/dovecot"):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    return None


def _family(host):
    return socket.AF_INET6 if ":" in host else socket.AF_INET


def _free_port(host=HOST):
    """A TCP port on host (127.0.0.1 or ::1) that was free a moment ago."""
    with socket.socket(_family(host), socket.SOCK_STREAM) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def greets(port, timeout=2.0, host=HOST):
    """True once the server on host:port greets with "+OK"; then says QUIT politely."""
    try:
        with socket.create_connection((host, port), timeout=timeout) as s:
            s.settimeout(timeout)
            line = b""
            while not line.endswith(b"\n") and len(line) < 512:
                chunk = s.recv(512)
                if not chunk:
                    break
                line += chunk
            if not line.startswith(b"+OK"):
                return False
            try:
                s.sendall(b"QUIT\r\n")
                s.recv(512)
            except OSError:
                pass
            return True
    except OSError:
        return False


def _accepts(port, timeout=2.0, host=HOST):
    """True when something accepts TCP connections on host:port."""
    try:
        with socket.create_connection((host, port), timeout=timeout):
            return True
    except OSError:
        return False


def _proc_stat(pid):
    """(state, parent pid) of a process, or None when it does not exist."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            data = f.read()
    except OSError:
        return None
    # The command name in parentheses may itself hold spaces and parentheses.
    fields = data[data.rfind(b")") + 2:].split()
    return fields[0].decode(), int(fields[1])


def _alive(pid):
    """A process that has exited but is not yet reaped (a zombie) counts as gone."""
    stat = _proc_stat(pid)
    return stat is not None and stat[0] not in ("Z", "X")


def _cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().split(b"\0")
    except OSError:
        return []


def _children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            stat = _proc_stat(int(entry))
            if stat and stat[1] == pid:
                found.append(int(entry))
    return found


def _read_pid(path):
    try:
        with open(path) as f:
            text = "".join(c for c in f.read() if c.isdigit())
    except OSError:
        return None
    return int(text) if text else None


def _master_pid(directory):
    """The pid of this folder's Dovecot master, when it runs; never another process."""
    pid = _read_pid(os.path.join(directory, "run", "master.pid"))
    if pid is None or not _alive(pid):
        return None
    # A stale pid file may name an unrelated process that got the same number since.
    config = os.path.join(directory, "dovecot.conf").encode()
    return pid if config in _cmdline(pid) else None


def _log_tail(directory, lines=25):
    text = ""
    for name in ("dovecot.log", "dovecot.out"):
        path = os.path.join(directory, name)
        try:
            with open(path, errors="replace") as f:
                content = f.read().splitlines()
        except OSError:
            continue
        if content:
            text += f"\n---- last lines of {path} ----\n" + "\n".join(content[-lines:])
    return text


def _log_mentions(directory, phrase):
    for name in ("dovecot.log", "dovecot.out"):
        try:
            with open(os.path.join(directory, name), errors="replace") as f:
                if phrase in f.read():
                    return True
        except OSError:
            pass
    return False


def _write_private(path, text, mode=0o600):
    """Creates path afresh with the given mode (never through an existing link)."""
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, mode)
    with os.fdopen(fd, "w") as f:
        f.write(text)


def _remove(*paths):
    for path in paths:
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass


# ---------------------------------------------------------------------------------------
# Users and the owner of the mail processes

class Owner:
    """The user the mail processes run as: "nobody" when we are root, else the caller."""

    def __init__(self):
        if os.geteuid() == 0:
            name = os.environ.get("DOVECOT_LOCAL_MAIL_USER") or "nobody"
            try:
                entry = pwd.getpwnam(name)
            except KeyError:
                raise Failure(f"the unprivileged user '{name}' does not exist") from None
            if entry.pw_uid == 0:
                raise Failure("mail processes cannot run as root")
        else:
            entry = pwd.getpwuid(os.geteuid())
        self.name = entry.pw_name
        self.uid = entry.pw_uid
        self.gid = entry.pw_gid
        self.group = grp.getgrgid(entry.pw_gid).gr_name

    @staticmethod
    def of(directory):
        """The owner recorded at start, as (uid, gid); None when we are not root."""
        if os.geteuid() != 0:
            return None
        try:
            with open(os.path.join(directory, "owner")) as f:
                entry = pwd.getpwnam(f.read().strip())
        except (OSError, KeyError):
            return None
        return entry.pw_uid, entry.pw_gid

    def can_read(self, path):
        """Whether this user can open path for reading (checked in a child as that user)."""
        pid = os.fork()
        if pid == 0:
            try:
                os.setgroups([])
                os.setgid(self.gid)
                os.setuid(self.uid)
                with open(path, "rb"):
                    pass
                os._exit(0)
            except BaseException:
                os._exit(1)
        _, status = os.waitpid(pid, 0)
        return os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0


def _valid_user_name(name):
    return bool(_USER_NAME.match(name)) and name not in (".", "..")


def _read_users(directory):
    """The users of users.in, or the default user. Passwords may hold any character but
    ':' and line ends, which the passwd-file cannot carry."""
    path = os.path.join(directory, "users.in")
    if not os.path.exists(path):
        return list(DEFAULT_USERS)
    users = []
    with open(path, encoding="utf-8", newline="\n") as f:
        for line in f:
            line = line.rstrip("\n").rstrip("\r")
            if not line or line.startswith("#"):
                continue
            if ":" not in line:
                raise Failure(f"users.in: no ':' in line '{line}'")
            name, password = line.split(":", 1)
            if not _valid_user_name(name):
                raise Failure(f"users.in: unusable user name '{name}'")
            if ":" in password or "\r" in password:
                raise Failure(f"users.in: a password cannot hold ':' (user {name})")
            users.append((name, password))
    if not users:
        raise Failure("users.in holds no users")
    return users


def _maildir(directory, user):
    if not _valid_user_name(user):
        raise Failure(f"unusable user name '{user}'")
    maildir = os.path.join(directory, "mail", user, "Maildir")
    if not os.path.isdir(os.path.join(maildir, "new")):
        raise Failure(f"no such user in {directory}: {user}")
    return maildir


# ---------------------------------------------------------------------------------------
# The configuration

def _oauth_config(directory, mechanisms):
    """The passdb that checks bearer tokens, and the mechanisms that carry them."""
    return f"""
auth_mechanisms = plain {mechanisms}
passdb {{
  driver = oauth2
  mechanisms = {mechanisms}
  args = {directory}/oauth2.conf.ext
}}
"""


def _config(directory, owner, port, tls, oauth=None, host=HOST, lock_session=False):
    ssl = "ssl = no"
    pop3s = "port = 0"
    if tls:
        ssl = (f"ssl = yes\nssl_cert = <{tls['cert']}\nssl_key = <{tls['key']}\n"
               "ssl_min_protocol = TLSv1.2")
        pop3s = f"address = {host}\n    port = {tls['port']}\n    ssl = yes"
    return f"""\
# Generated by dovecot_local.py: a private POP3 server on {host} port {port}.
instance_name = skywren-{port}
base_dir = {directory}/run
state_dir = {directory}/state
log_path = {directory}/dovecot.log
info_log_path = {directory}/dovecot.log
debug_log_path = {directory}/dovecot.log
auth_verbose = yes
auth_failure_delay = 0

protocols = pop3
listen = {host}
{ssl}
disable_plaintext_auth = no
auth_mechanisms = plain
login_greeting = Dovecot ready.

# Never root: internal, login and mail processes all run as {owner.name}.
default_internal_user = {owner.name}
default_internal_group = {owner.group}
default_login_user = {owner.name}
first_valid_uid = {owner.uid}
last_valid_uid = {owner.uid}
first_valid_gid = {owner.gid}
last_valid_gid = {owner.gid}

passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {directory}/users
  mechanisms = plain
}}
{_oauth_config(directory, oauth) if oauth else ""}
userdb {{
  driver = static
  args = uid={owner.uid} gid={owner.gid} home={directory}/mail/%u
}}
mail_location = maildir:~/Maildir
pop3_uidl_format = %08Xu%08Xv
{"pop3_lock_session = yes" if lock_session else ""}

service pop3-login {{
  chroot =
  inet_listener pop3 {{
    address = {host}
    port = {port}
  }}
  inet_listener pop3s {{
    {pop3s}
  }}
}}
# No growing delay after failed logins from the same address (tests fail on purpose).
service anvil {{
  chroot =
  unix_listener anvil-auth-penalty {{
    mode = 0
  }}
}}
"""


# ---------------------------------------------------------------------------------------
# start, stop, deliver, count

def _write_oauth_key(directory, owner, key_file):
    """The key in the form Dovecot's local validation reads: base64 in keys/default/HS256/default."""
    try:
        with open(key_file, "rb") as f:
            key = f.read()
    except OSError:
        raise Failure(f"cannot read {key_file}") from None
    import base64
    folder = os.path.join(directory, "keys", "default", "HS256")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "default")
    _write_private(path, base64.b64encode(key).decode())
    _write_private(os.path.join(directory, "oauth2.conf.ext"),
                   "introspection_mode = local\n"
                   f"local_validation_key_dict = fs:posix:prefix={directory}/keys/\n"
                   "username_attribute = sub\n", 0o644)
    if os.geteuid() == 0:
        for root, dirs, files in os.walk(os.path.join(directory, "keys")):
            os.chown(root, owner.uid, owner.gid)
            for name in files:
                os.chown(os.path.join(root, name), owner.uid, owner.gid)


def start(directory, tls_cert=None, tls_key=None, parent_pid=None, remove_with_parent=False, oauth_key=None,
          host=HOST, oauth_mechanisms="xoauth2 oauthbearer", lock_session=False):
    """Sets up directory, starts Dovecot on host (127.0.0.1, or ::1) and waits for its greeting.
    Returns the port, or (port, tls_port) when a certificate is given."""
    if host not in (HOST, HOST6):
        raise Failure(f"Dovecot listens on {HOST} or {HOST6} only, not on {host}")
    mechanisms = oauth_mechanisms.lower().split()
    if not mechanisms or any(m not in ("xoauth2", "oauthbearer") for m in mechanisms):
        raise Failure(f"--oauth-mechanisms takes xoauth2 and oauthbearer, not '{oauth_mechanisms}'")
    dovecot = find_dovecot()
    if not dovecot:
        raise Failure("dovecot is not installed (Debian: apt-get install dovecot-core dovecot-pop3d)")
    directory = _absolute_dir(directory)
    if (tls_cert is None) != (tls_key is None):
        raise Failure("--tls-cert and --tls-key go together")
    tls = None
    if tls_cert:
        for path in (tls_cert, tls_key):
            if not os.path.isfile(path):
                raise Failure(f"cannot read {path}")
        tls = {"cert": os.path.realpath(tls_cert), "key": os.path.realpath(tls_key)}
    pid = _master_pid(directory)
    if pid:
        raise Failure(f"an instance is already running in {directory} (pid {pid})")
    owner = Owner()
    users = _read_users(directory)

    for sub in ("run", "state", "mail"):
        os.makedirs(os.path.join(directory, sub), exist_ok=True)
    _remove(os.path.join(directory, "port"), os.path.join(directory, "tls-port"))

    users_file = os.path.join(directory, "users")
    _write_private(users_file, "".join(f"{name}:{{PLAIN}}{password}\n" for name, password in users))
    for name, _ in users:
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(directory, "mail", name, "Maildir", sub), exist_ok=True)
    _write_private(os.path.join(directory, "owner"), owner.name + "\n", 0o644)
    if oauth_key:
        _write_oauth_key(directory, owner, oauth_key)

    if os.geteuid() == 0:
        # The login, auth and mail processes run as the owner and must reach into the folder.
        os.chmod(directory, 0o755)
        for root, dirs, files in os.walk(os.path.join(directory, "mail")):
            os.chown(root, owner.uid, owner.gid)
            for name in dirs + files:
                os.chown(os.path.join(root, name), owner.uid, owner.gid, follow_symlinks=False)
        os.chown(users_file, owner.uid, owner.gid)
        if not owner.can_read(users_file):
            raise Failure(f"user {owner.name} cannot reach {directory}: a folder above it is closed "
                          "to others (choose a folder under /tmp)")

    config_path = os.path.join(directory, "dovecot.conf")
    out_path = os.path.join(directory, "dovecot.out")
    # A port picked with bind(0) can be taken by someone else before Dovecot binds it; then
    # try another one.
    for _ in range(3):
        # Each attempt judges its own log only.
        _remove(os.path.join(directory, "dovecot.log"), out_path)
        port = _free_port(host)
        if tls:
            tls["port"] = _free_port(host)
            while tls["port"] == port:
                tls["port"] = _free_port(host)
        _write_private(config_path, _config(directory, owner, port, tls,
                                                   oauth=" ".join(mechanisms) if oauth_key else None, host=host,
                                                   lock_session=lock_session), 0o644)
        with open(out_path, "ab") as out:
            # Dovecot forks into the background; its output goes to the file, never to ours.
            done = subprocess.run([dovecot, "-c", config_path], stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=out, check=False)
        if done.returncode != 0:
            if _log_mentions(directory, "Address already in use"):
                continue
            raise Failure("dovecot did not start" + _log_tail(directory))
        deadline = time.monotonic() + START_TIMEOUT
        began = time.monotonic()
        up = False
        while time.monotonic() < deadline:
            if greets(port, host=host) and (not tls or _accepts(tls["port"], host=host)):
                up = True
                break
            if not _master_pid(directory) and time.monotonic() - began > 1.0:
                break
            time.sleep(0.1)
        if up:
            with open(os.path.join(directory, "port"), "w") as f:
                f.write(f"{port}\n")
            if tls:
                with open(os.path.join(directory, "tls-port"), "w") as f:
                    f.write(f"{tls['port']}\n")
            if remove_with_parent:
                open(os.path.join(directory, "remove-with-parent"), "w").close()
            if parent_pid:
                _start_watcher(directory, parent_pid)
            return (port, tls["port"]) if tls else port
        in_use = _log_mentions(directory, "Address already in use")
        tail = _log_tail(directory)
        _stop_instance(directory)
        if in_use:
            continue
        raise Failure(f"dovecot did not answer with +OK on {host} port {port} within {START_TIMEOUT:g} s" + tail)
    raise Failure("could not find a free port for dovecot" + _log_tail(directory))


def _start_watcher(directory, parent_pid):
    """A detached process that stops the instance once parent_pid has gone."""
    watcher = subprocess.Popen(
        [sys.executable, os.path.realpath(__file__), "watch", directory, str(parent_pid)],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        start_new_session=True, close_fds=True)
    with open(os.path.join(directory, "watcher.pid"), "w") as f:
        f.write(f"{watcher.pid}\n")
    # Not waited for: it outlives us, and init reaps it.
    watcher.returncode = 0


def _parent_alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return _alive(pid)


def watch(directory, parent_pid):
    """The watcher's loop: the instance goes when its parent goes (or is stopped anyway)."""
    port_file = os.path.join(directory, "port")
    while _parent_alive(parent_pid) and os.path.exists(port_file):
        time.sleep(0.5)
    if not os.path.exists(port_file):
        return  # stopped the ordinary way
    _remove(port_file, os.path.join(directory, "watcher.pid"))
    _stop_instance(directory)
    if os.path.exists(os.path.join(directory, "remove-with-parent")) and \
            os.path.exists(os.path.join(directory, "dovecot.conf")):
        shutil.rmtree(directory, ignore_errors=True)


def _is_our_watcher(pid, directory):
    args = _cmdline(pid)
    return b"watch" in args and directory.encode() in args


def stop(directory):
    """Stops the instance in directory and waits until its processes are gone."""
    directory = _absolute_dir(directory)
    _remove(os.path.join(directory, "port"), os.path.join(directory, "tls-port"))
    watcher_file = os.path.join(directory, "watcher.pid")
    wpid = _read_pid(watcher_file)
    # Only our own watcher: the process whose pid we wrote there, still watching this folder.
    if wpid and wpid != os.getpid() and _is_our_watcher(wpid, directory):
        try:
            os.kill(wpid, signal.SIGTERM)
        except OSError:
            pass
    _remove(watcher_file)
    _stop_instance(directory)


def _stop_instance(directory):
    pid = _master_pid(directory)
    if not pid:
        return
    # Dovecot's children end with their master; wait for them as well so that nothing still
    # holds the Maildir or the port when we return.
    pids = _children(pid) + [pid]
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + STOP_TIMEOUT
    while time.monotonic() < deadline:
        if not any(_alive(p) for p in pids):
            return
        time.sleep(0.05)
    print(f"dovecot-local: dovecot did not stop within {STOP_TIMEOUT:g} s; killing it", file=sys.stderr)
    for p in pids:
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass


_last_stamp = [0]


def deliver(directory, user, data):
    """Maildir delivery: the bytes go into tmp/ under a unique name, then move into new/.
    Dovecot numbers new messages in the order of the names' time part, so messages delivered
    one after another keep their order."""
    directory = _absolute_dir(directory)
    maildir = _maildir(directory, user)
    owner = Owner.of(directory)
    stamp = max(time.time_ns() // 1000, _last_stamp[0] + 1)  # microseconds, never twice
    _last_stamp[0] = stamp
    host = re.sub(r"[^A-Za-z0-9.-]", "_", socket.gethostname())[:64] or "localhost"
    name = (f"{stamp // 1000000}.M{stamp % 1000000}P{os.getpid()}R{random.getrandbits(32)}"
            f".{host},S={len(data)}")
    tmp = os.path.join(maildir, "tmp", name)
    fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o600)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        if owner:
            os.chown(tmp, *owner)
        try:
            os.link(tmp, os.path.join(maildir, "new", name))  # never replaces a message
        except FileExistsError:
            raise Failure(f"a message named {name} already exists") from None
    finally:
        _remove(tmp)


def count(directory, user):
    """How many messages the user's Maildir holds (new and seen)."""
    maildir = _maildir(_absolute_dir(directory), user)
    return sum(1 for sub in ("new", "cur") for entry in os.scandir(os.path.join(maildir, sub))
               if entry.is_file(follow_symlinks=False))


# ---------------------------------------------------------------------------------------
# Command line

def main(argv):
    parser = argparse.ArgumentParser(
        prog="dovecot_local.py", description="A throw-away Dovecot POP3 server on 127.0.0.1.")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    p = commands.add_parser("start", help="set up DIR, start Dovecot, print the port")
    p.add_argument("dir")
    p.add_argument("--tls-cert", metavar="FILE", help="PEM certificate (chain) for STLS and POP3S")
    p.add_argument("--tls-key", metavar="FILE", help="its PEM private key")
    p.add_argument("--oauth-key", metavar="FILE", help="HS256 key of the bearer tokens to accept")
    p.add_argument("--oauth-mechanisms", metavar="LIST", default="xoauth2 oauthbearer",
                   help="the SASL mechanisms that carry them")
    p.add_argument("--ipv6", action="store_true", help=f"listen on {HOST6} instead of {HOST}")
    p.add_argument("--lock-session", action="store_true", help="one POP3 session per user at a time")
    p = commands.add_parser("add-message", help="deliver one RFC 822 file into USER's Maildir")
    p.add_argument("dir")
    p.add_argument("user")
    p.add_argument("file")
    p = commands.add_parser("count", help="print how many messages USER's Maildir holds")
    p.add_argument("dir")
    p.add_argument("user")
    p = commands.add_parser("stop", help="stop the instance and wait until it is gone")
    p.add_argument("dir")
    p = commands.add_parser("watch")  # internal: the watcher started by start
    p.add_argument("dir")
    p.add_argument("parent", type=int)
    args = parser.parse_args(argv)

    try:
        if args.command == "start":
            parent = os.environ.get("DOVECOT_LOCAL_PARENT_PID", "")
            ports = start(args.dir, args.tls_cert, args.tls_key,
                          parent_pid=int(parent) if parent.isdigit() else None,
                          remove_with_parent=os.environ.get("DOVECOT_LOCAL_REMOVE_WITH_PARENT") == "1",
                          oauth_key=args.oauth_key, host=HOST6 if args.ipv6 else HOST,
                          oauth_mechanisms=args.oauth_mechanisms, lock_session=args.lock_session)
            for port in ports if isinstance(ports, tuple) else (ports,):
                print(port)
        elif args.command == "add-message":
            try:
                with open(args.file, "rb") as f:
                    data = f.read()
            except OSError:
                raise Failure(f"cannot read message file: {args.file}") from None
            deliver(args.dir, args.user, data)
        elif args.command == "count":
            print(count(args.dir, args.user))
        elif args.command == "stop":
            stop(args.dir)
        elif args.command == "watch":
            signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
            watch(os.path.realpath(args.dir), args.parent)
    except Failure as failure:
        print(f"dovecot-local: {failure}", file=sys.stderr)
        return 1
    except OSError as error:
        print(f"dovecot-local: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
