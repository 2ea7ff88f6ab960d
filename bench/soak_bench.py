#!/usr/bin/env python3
"""Soak: the window checking a 2,000-message mailbox every 10 s for 10 minutes.

A private Dovecot (scripts/dovecot_local.py) gets one user with N messages (default 2,000).
skywren (the window program) starts in a folder whose Ferrolin.dat holds that account, with
SKYWREN_SOAK_CHECK_MS set, which only this benchmark sets: the automatic check then runs every
few seconds instead of every ten minutes or more. Every second (--sample-every) the
program's resident memory (VmRSS) and its open file descriptors are sampled from /proc, and
the log-ins Dovecot saw (one a check) counted. A sample taken during a check sees its passing
memory, one taken between checks does not, so memory is compared check by check: each check's
rest (the least between its log-in and the next) and its peak (the most). Printed: the log-ins,
the rest and the peak of the second check (the first whole one after the first check) and of
the last whole one, their growth, and the least and most open descriptors. Goals: growth at
rest under 2 MiB after the first check; open descriptors constant.

With --gdb-trim, at the end gdb asks the program to hand its heap's free pages back
(malloc_trim) and the resident memory after that is printed too: what it gives back was freed
and only kept by the allocator, what stays is live.

Needs an X display and a session bus of its own, dovecot and python3 (and gdb for --gdb-trim):
  xvfb-run -a dbus-run-session -- python3 bench/soak_bench.py [--minutes 10] [--interval 10]
                                                      [--sample-every 1] [--gdb-trim]
Build skywren and skywren-cli first.
"""

import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "scripts"))
sys.path.insert(0, str(ROOT / "bench"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import dovecot_local  # noqa: E402
import summaries_bench  # noqa: E402  (its messages and account set-up)


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def open_fds(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def logins(server):
    log = server / "dovecot.log"
    return log.read_text(errors="replace").count("Login: user=<") if log.exists() else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=str(ROOT / "build" / "src" / "app" / "skywren"))
    parser.add_argument("--cli", default=str(ROOT / "build" / "src" / "cli" / "skywren-cli"))
    parser.add_argument("--messages", type=int, default=2000)
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--interval", type=float, default=10, help="seconds between checks")
    parser.add_argument("--sample-every", type=float, default=1, help="seconds between samples")
    parser.add_argument("--gdb-trim", action="store_true",
                        help="at the end, have the program return its free heap pages (malloc_trim, through gdb)")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("no X display: run under xvfb-run -a dbus-run-session")

    base = pathlib.Path(tempfile.mkdtemp(prefix="skywren-soak-", dir="/tmp"))
    os.chmod(base, 0o755)  # Dovecot's processes run as "nobody" when we are root
    server, work = base / "dovecot", base / "work"
    server.mkdir()
    work.mkdir()
    (server / "users.in").write_text(f"{summaries_bench.USER}:{summaries_bench.PASSWORD}\n")
    os.environ["XDG_CONFIG_HOME"] = str(base / "config")
    os.environ["XDG_CACHE_HOME"] = str(base / "cache")
    program = None
    try:
        port = dovecot_local.start(server, parent_pid=os.getpid())
        summaries_bench.fill_maildir(server, args.messages)
        summaries_bench.write_accounts(pathlib.Path(args.cli), work, port)
        env = dict(os.environ, SKYWREN_SOAK_CHECK_MS=str(int(args.interval * 1000)))
        program = subprocess.Popen([args.program], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        # The first check: the first log-in, and the list filled (the next check has begun).
        start = time.monotonic()
        while logins(server) < 2 and time.monotonic() - start < 120:
            time.sleep(0.5)
        if logins(server) < 2:
            sys.exit("the window did not check twice within two minutes")
        first_rss, first_fds = rss_kib(program.pid), open_fds(program.pid)
        samples = []  # (seconds, log-ins so far, resident KiB, descriptors)
        end = time.monotonic() + args.minutes * 60
        while time.monotonic() < end:
            if program.poll() is not None:
                sys.exit(f"skywren ended ({program.returncode}) during the soak")
            samples.append((time.monotonic() - start, logins(server), rss_kib(program.pid), open_fds(program.pid)))
            time.sleep(args.sample_every)
        checks = logins(server)
        last_rss = samples[-1][2]
        fds = [fd for _, _, _, fd in samples]
        # A sample's moment in the check cycle decides whether it sees a check's passing memory:
        # compare like with like, check by check. A check's "rest" is the least memory between
        # its log-in and the next one (the program idle), its "peak" the most.
        cycles = {}
        for _, n, rss, _ in samples:
            cycles.setdefault(n, []).append(rss)
        whole = [cycles[n] for n in sorted(cycles)][1:-1]  # the first and last may be cut short
        print(f"soak: {args.messages} messages, a check every {args.interval:g} s for {args.minutes:g} minutes; "
              f"{checks} log-ins; a sample every {args.sample_every:g} s")
        print(f"  resident memory when the second check began {first_rss / 1024:.1f} MiB, at the end "
              f"{last_rss / 1024:.1f} MiB, most {max(r for _, _, r, _ in samples) / 1024:.1f} MiB")
        if len(whole) >= 2:
            rests, peaks = [min(c) for c in whole], [max(c) for c in whole]
            print(f"  at rest between checks: first {rests[0] / 1024:.1f} MiB, last {rests[-1] / 1024:.1f} MiB, "
                  f"most {max(rests) / 1024:.1f} MiB; growth {(rests[-1] - rests[0]) / 1024:.2f} MiB "
                  f"(goal: under 2 MiB)")
            print(f"  at a check's peak: first {peaks[0] / 1024:.1f} MiB, last {peaks[-1] / 1024:.1f} MiB, "
                  f"most {max(peaks) / 1024:.1f} MiB; growth {(peaks[-1] - peaks[0]) / 1024:.2f} MiB")
            step = max(1, len(whole) // 10)
            for i in range(0, len(whole), step):
                print(f"    check {i + 2:3d}: at rest {rests[i] / 1024:6.1f} MiB, peak {peaks[i] / 1024:6.1f} MiB")
        print(f"  open file descriptors: when the second check began {first_fds}, least {min(fds)}, most {max(fds)}, "
              f"at the end {fds[-1]} (goal: constant)")
        if args.gdb_trim:
            before = rss_kib(program.pid)
            subprocess.run(["gdb", "-p", str(program.pid), "-batch", "-ex", "call (int)malloc_trim(0)"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            after = rss_kib(program.pid)
            print(f"  malloc_trim through gdb at the end: {before / 1024:.1f} MiB before, {after / 1024:.1f} MiB after")
    finally:
        if program and program.poll() is None:
            program.terminate()
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
        dovecot_local.stop(server)
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
