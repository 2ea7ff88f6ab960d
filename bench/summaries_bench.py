#!/usr/bin/env python3
"""Header summaries of a 2,000-message mailbox: skywren-cli check against Python's poplib.

A private Dovecot (scripts/dovecot_local.py) gets one user whose Maildir is filled with
N messages (default 2,000) written straight into Maildir/new. Then, in alternating rounds,

  * skywren-cli check runs in a folder whose Ferrolin.dat holds that one account, with no
    summaries kept from before (a first check), and right after it a second skywren-cli check
    of the same unchanged mailbox, a new process that takes the rows the first one kept,
  * a Python process with poplib logs in, sends STAT, then TOP n 0 and LIST n for every
    message, and QUIT,
  * the floor: pop3_floor_client (built in bench/, plain C) logs in, sends STAT, then every
    TOP n 0 and LIST n and QUIT at once, writing while it reads, and reads the replies as raw
    bytes, following only where each one ends (what the server itself needs, with no waiting
    for replies and no parsing),
  * the floor with UIDL: pop3_floor_client --uidl, which asks UIDL first in the same stream
    (the listing that a check that keeps summaries by unique id cannot do without),
  * the Python floor: the same in a Python process, reading until the server closes (a second
    figure, with an interpreter's start-up in it), and
  * repeat_check_client (built in bench/) runs the check run twice in one process, as the
    window's timer does: the first check summarises every message, the second finds the same
    unchanged mailbox and takes the rows it has listed before, and
  * the session floor: a Python process that logs in, sends STAT, UIDL and QUIT, and times that
    inside itself (the server's own part of a check that asks about no message),

each as its own process, timed from start to exit (the repeated check by the client itself).
All do the same POP3 work (USER, PASS, STAT, TOP n 0 and LIST n for each message, QUIT; the
check run also asks CAPA and UIDL). Printed: the median wall times, skywren / poplib, the first
check against the floor, the second skywren-cli check against the first, the peak memory of
skywren-cli check, and the repeated check against poplib, each with its goal. One
untimed round of each goes first, so that Dovecot has moved the mail to cur/ and built its
index before anything is timed; it also checks that the rows of a check that sends its commands
ahead are those of a check that sends one at a time.

Usage: summaries_bench.py [--cli build/src/cli/skywren-cli]
                          [--repeat-client build/bench/repeat_check_client]
                          [--floor-client build/bench/pop3_floor_client]
                          [--messages 2000] [--rounds 7] [--without-poplib]

--without-poplib leaves poplib out of the rounds (at 50,000 messages each of its rounds takes
long and tells nothing about the floor); the ratios against it are then not printed.
"""

import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "scripts"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import dovecot_local  # noqa: E402  (the server program of the tests and the demo)

USER, PASSWORD = "bench", "bench-pw"

POPLIB_CLIENT = r"""
import poplib, sys
port, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]
pop = poplib.POP3("127.0.0.1", port, timeout=60)
pop.user(user)
pop.pass_(password)
count = pop.stat()[0]
sizes = 0
for n in range(1, count + 1):
    resp, lines, octets = pop.top(n, 0)
    sizes += int(pop.list(n).split()[2])
pop.quit()
print(count, sizes)
"""

FLOOR_CLIENT = r"""
import socket, sys, threading
port, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]
s = socket.create_connection(("127.0.0.1", port), timeout=60)
f = s.makefile("rb")
def command(text):
    s.sendall(text + b"\r\n")
    return f.readline()
f.readline()
command(b"USER " + user.encode())
command(b"PASS " + password.encode())
count = int(command(b"STAT").split()[1])
batch = b"".join(b"TOP %d 0\r\nLIST %d\r\n" % (n, n) for n in range(1, count + 1)) + b"QUIT\r\n"
sender = threading.Thread(target=s.sendall, args=(batch,))  # so that reading never waits on sending
sender.start()
chunks = []
while True:
    chunk = f.read1(1 << 16)
    if not chunk:
        break
    chunks.append(chunk)
sender.join()
print(count, b"".join(chunks).count(b"\r\n.\r\n"))
"""

# What the server needs for a check that asks no summaries: log-in, STAT, UIDL and QUIT, timed
# inside the client from the connect to the end of the QUIT reply (no interpreter start).
SESSION_CLIENT = r"""
import socket, sys, time
port, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]
start = time.perf_counter()
s = socket.create_connection(("127.0.0.1", port), timeout=60)
f = s.makefile("rb")
def command(text):
    s.sendall(text + b"\r\n")
    return f.readline()
f.readline()
command(b"USER " + user.encode())
command(b"PASS " + password.encode())
count = int(command(b"STAT").split()[1])
command(b"UIDL")
ids = 0
while f.readline() != b".\r\n":
    ids += 1
command(b"QUIT")
s.close()
print(time.perf_counter() - start, count, ids)
"""


def message(i):
    """An ordinary message: a dozen header lines of the usual kinds and a short body."""
    words = ["meeting", "invoice", "report", "holiday", "update", "question", "review", "order"]
    subject = f"{words[i % len(words)].capitalize()} number {i} about the {words[(i * 7) % len(words)]}"
    header = (
        f"Return-Path: <sender{i % 50}@example.org>\r\n"
        f"Received: from mail{i % 5}.example.org (mail{i % 5}.example.org [192.0.2.{i % 250 + 1}])\r\n"
        f"\tby mx.example.net (Postfix) with ESMTPS id {i:08X}\r\n"
        f"\tfor <bench@example.net>; Mon, 3 Mar 2025 10:{i % 60:02d}:00 +0100\r\n"
        f"Received: from [10.0.0.{i % 200 + 1}] by mail{i % 5}.example.org; Mon, 3 Mar 2025 10:{i % 60:02d}:00 +0100\r\n"
        f"Message-ID: <{i}.{i * 31 % 9973}@mail{i % 5}.example.org>\r\n"
        f"Date: Mon, 3 Mar 2025 10:{i % 60:02d}:00 +0100\r\n"
        f"From: Sender {i % 50} <sender{i % 50}@example.org>\r\n"
        f"To: Bench <bench@example.net>\r\n"
        f"Subject: {subject}\r\n"
        f"MIME-Version: 1.0\r\n"
        f"Content-Type: text/plain; charset=UTF-8\r\n"
        f"Content-Transfer-Encoding: 8bit\r\n"
        f"X-Mailer: Bench mailer 1.{i % 10}\r\n"
        f"\r\n"
    )
    body = "".join(f"Line {k} of message {i}: some text to give the body a size.\r\n" for k in range(10 + i % 40))
    return (header + body).encode()


def fill_maildir(directory, count):
    """Delivers count messages into the user's Maildir/new, in order."""
    for i in range(1, count + 1):
        dovecot_local.deliver(directory, USER, message(i))


def write_accounts(cli, folder, port):
    """Ferrolin.dat in folder with that one account, written by skywren-cli (password on stdin)."""
    subprocess.run([str(cli), "--accounts", "Ferrolin.dat", "accounts", "add", "bench@example.net", USER,
                    "127.0.0.1", str(port)], cwd=folder, input=(PASSWORD + "\n").encode(), check=True)


PEAK_RSS = {}  # the last peak resident memory (KiB) of each program, by its path


def timed(command, cwd=None):
    """Wall time, the process's own CPU time (user + system) and its standard output."""
    start = time.perf_counter()
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen(command, cwd=cwd, stdout=out, stderr=err)
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        if process.returncode != 0:
            sys.exit(f"{command[0]} failed ({process.returncode}): {err.read().decode(errors='replace')[-2000:]}")
        PEAK_RSS[command[0]] = usage.ru_maxrss
        return elapsed, usage.ru_utime + usage.ru_stime, out.read()


def clear_cache():
    """Forgets the summaries that skywren-cli and the window keep on disk between processes."""
    shutil.rmtree(os.environ["XDG_CACHE_HOME"], ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=str(ROOT / "build" / "src" / "cli" / "skywren-cli"))
    parser.add_argument("--repeat-client", default=str(ROOT / "build" / "bench" / "repeat_check_client"))
    parser.add_argument("--floor-client", default=str(ROOT / "build" / "bench" / "pop3_floor_client"))
    parser.add_argument("--messages", type=int, default=2000)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--without-poplib", action="store_true", help="leave poplib out of the rounds")
    args = parser.parse_args()
    cli = pathlib.Path(args.cli).resolve()
    if not cli.is_file():
        sys.exit(f"no skywren-cli at {cli}: build it first (cmake --build build --target skywren-cli)")
    repeat_client = pathlib.Path(args.repeat_client).resolve()
    if not repeat_client.is_file():
        sys.exit(f"no repeat_check_client at {repeat_client}: build it first "
                 "(cmake --build build --target repeat_check_client)")
    floor_path = pathlib.Path(args.floor_client).resolve()
    if not floor_path.is_file():
        sys.exit(f"no pop3_floor_client at {floor_path}: build it first "
                 "(cmake --build build --target pop3_floor_client)")

    base = pathlib.Path(tempfile.mkdtemp(prefix="skywren-bench-", dir="/tmp"))
    os.chmod(base, 0o755)  # Dovecot's processes run as "nobody" when we are root
    server = base / "dovecot"
    work = base / "work"
    server.mkdir()
    work.mkdir()
    (server / "users.in").write_text(f"{USER}:{PASSWORD}\n")
    # The checks record the account's health in the settings store: a private one, so that the
    # benchmark leaves the user's own settings alone.
    os.environ["XDG_CONFIG_HOME"] = str(base / "config")
    # The summaries kept between processes, private too; cleared before every first check.
    os.environ["XDG_CACHE_HOME"] = str(base / "cache")
    started = False
    try:
        port = dovecot_local.start(server, parent_pid=os.getpid())
        started = True
        fill_maildir(server, args.messages)
        write_accounts(cli, work, port)

        skywren = [str(cli), "check"]
        poplib_client = [sys.executable, "-c", POPLIB_CLIENT, str(port), USER, PASSWORD]
        floor_client = [str(floor_path), str(port), USER, PASSWORD]
        uidl_floor_client = [str(floor_path), "--uidl", str(port), USER, PASSWORD]
        python_floor_client = [sys.executable, "-c", FLOOR_CLIENT, str(port), USER, PASSWORD]
        session_client = [sys.executable, "-c", SESSION_CLIENT, str(port), USER, PASSWORD]
        repeat = [str(repeat_client)]

        # Untimed warm-up, which also checks that both see every message, and that a second
        # check (which takes the rows kept by the first) lists exactly the same rows.
        _, _, out = timed(skywren, cwd=work)
        rows = out.decode(errors="replace").splitlines()
        if len(rows) != args.messages:
            sys.exit(f"skywren-cli listed {len(rows)} messages, expected {args.messages}")
        _, _, again = timed(skywren, cwd=work)
        if again != out:
            sys.exit("the second skywren-cli check listed other rows than the first")
        clear_cache()
        if not args.without_poplib:
            _, _, out = timed(poplib_client)
            if int(out.split()[0]) != args.messages:
                sys.exit(f"poplib saw {out.decode().strip()}, expected {args.messages} messages")
        for floor in (floor_client, uidl_floor_client, python_floor_client):
            _, _, out = timed(floor)
            if out.decode().split() != [str(args.messages)] * 2:
                sys.exit(f"the floor client saw {out.decode().strip()}, expected {args.messages} messages")
        # The rows of both checks of a pipelined run, and of a run one message at a time: the
        # same count and the same digest of every row's texts.
        checks = []
        for command in (repeat, repeat + ["--sequential"]):
            _, _, out = timed(command, cwd=work)
            checks += [tuple(line.split()[1:]) for line in out.decode().splitlines()]
        if len(checks) != 4 or len(set(checks)) != 1 or checks[0][0] != str(args.messages):
            sys.exit(f"the checks differ (rows, digest; pipelined twice, then one at a time twice): {checks}")

        names = ("skywren", "second", "poplib", "floor", "flooruidl", "pyfloor", "repeat", "session")
        if args.without_poplib:
            names = tuple(name for name in names if name != "poplib")
        times = {name: [] for name in names}
        cpus = {name: [] for name in names}
        first_checks, repeated_checks, sessions = [], [], []
        peaks = {"skywren": [], "second": []}
        for r in range(args.rounds):
            # "skywren" is a first check (no summaries kept from before), "second" the next
            # skywren-cli check of the same unchanged mailbox, a new process that finds them.
            order = [("skywren", skywren, work), ("poplib", poplib_client, None), ("floor", floor_client, None),
                     ("flooruidl", uidl_floor_client, None), ("pyfloor", python_floor_client, None),
                     ("repeat", repeat, work),
                     ("session", session_client, None)]
            order = [entry for entry in order if entry[0] in names]
            if r % 2:
                order.reverse()
            order.insert(order.index(("skywren", skywren, work)) + 1, ("second", skywren, work))
            for name, command, cwd in order:
                if name in ("skywren", "repeat"):
                    clear_cache()
                wall, cpu, out = timed(command, cwd=cwd)
                if name in peaks:
                    peaks[name].append(PEAK_RSS[command[0]])
                times[name].append(wall)
                cpus[name].append(cpu)
                if name == "repeat":
                    checks = [float(line.split()[0]) for line in out.decode().splitlines()]
                    first_checks.append(checks[0])
                    repeated_checks.append(checks[1])
                if name == "session":
                    sessions.append(float(out.split()[0]))

        def median(values):
            return statistics.median(values)

        print(f"{args.messages} messages, {args.rounds} alternating rounds (seconds, wall time of each process); "
              f"load average {os.getloadavg()[0]:.2f} at the end")
        for name in names:
            print(f"  {name:9s} median {median(times[name]):.3f}   "
                  + " ".join(f"{t:.3f}" for t in times[name])
                  + f"   (client CPU median {median(cpus[name]):.3f})")
        print(f"  in repeat_check_client: first check median {median(first_checks):.3f}   "
              + " ".join(f"{t:.3f}" for t in first_checks))
        print(f"  in repeat_check_client: repeated check median {median(repeated_checks):.4f}   "
              + " ".join(f"{t:.4f}" for t in repeated_checks))
        print(f"  session floor (log-in, STAT, UIDL, QUIT, timed inside): median {median(sessions):.4f}   "
              + " ".join(f"{t:.4f}" for t in sessions))
        second_ratios = [s / f for s, f in zip(times["second"], times["skywren"])]
        print(f"  second skywren-cli check (a new process, summaries kept on disk) / first check: "
              f"{median(times['second']) / median(times['skywren']):.4f}; per round {median(second_ratios):.4f} "
              f"(goal: at most 0.05)")
        print(f"  peak memory (max RSS) of skywren-cli check: first median {median(peaks['skywren']) / 1024:.1f} MiB, "
              f"second median {median(peaks['second']) / 1024:.1f} MiB (goal: under 64 MiB)")
        for floor, label in (("floor", "the C floor"), ("flooruidl", "the C floor with UIDL"),
                             ("pyfloor", "the Python floor")):
            floor_ratios = [s / f for s, f in zip(times["skywren"], times[floor])]
            print(f"  first check, skywren-cli check / {label}: "
                  f"{median(times['skywren']) / median(times[floor]):.3f}; per round {median(floor_ratios):.3f}"
                  + (" (goal: at most 1.25 at 2,000 messages, 1.1 at 50,000)" if floor == "floor" else ""))
        if "poplib" in names:
            ratios = [s / p for s, p in zip(times["skywren"], times["poplib"])]
            ratio = median(times["skywren"]) / median(times["poplib"])
            print(f"  ratio skywren/poplib of the medians: {ratio:.3f}; median of the per-round ratios: "
                  f"{median(ratios):.3f} (goal: at most 0.85); "
                  f"C floor / poplib {median(times['floor']) / median(times['poplib']):.3f}")
            repeated_ratios = [c / p for c, p in zip(repeated_checks, times["poplib"])]
            print(f"  repeated check in one program / poplib: {median(repeated_checks) / median(times['poplib']):.3f}; "
                  f"per round {median(repeated_ratios):.3f} (goal: at most 0.05); "
                  f"session floor / poplib {median(sessions) / median(times['poplib']):.3f}")
        print(f"  repeated check / session floor {median(repeated_checks) / median(sessions):.3f}")
    finally:
        if started:
            dovecot_local.stop(server)
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
