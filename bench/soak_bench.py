#!/usr/bin/env python3
"""Soak: the window checking a 2,000-message mailbox every 10 s for 10 minutes.

A private Dovecot (scripts/dovecot_local.py) gets one user with N messages (default 2,000).
skywren (the window program) starts in a folder whose Ferrolin.dat holds that account, with
SKYWREN_SOAK_CHECK_MS set, which only this benchmark sets: the automatic check then runs every
few seconds instead of every ten minutes or more. Every few seconds the program's resident
memory (VmRSS) and its open file descriptors are sampled from /proc. Printed: the number of
log-ins Dovecot saw (one a check), the resident memory after the first check and at the end,
its growth, and the least and most open descriptors after the first check. Goals: growth under
2 MiB after the first check; open descriptors constant.

Needs an X display and a session bus of its own, dovecot and python3:
  xvfb-run -a dbus-run-session -- python3 bench/soak_bench.py [--minutes 10] [--interval 10]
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
        samples = []
        end = time.monotonic() + args.minutes * 60
        while time.monotonic() < end:
            if program.poll() is not None:
                sys.exit(f"skywren ended ({program.returncode}) during the soak")
            samples.append((time.monotonic() - start, rss_kib(program.pid), open_fds(program.pid)))
            time.sleep(args.interval / 2)
        checks = logins(server)
        last_rss = samples[-1][1]
        fds = [fd for _, _, fd in samples]
        print(f"soak: {args.messages} messages, a check every {args.interval:g} s for {args.minutes:g} minutes; "
              f"{checks} log-ins")
        print(f"  resident memory after the first check {first_rss / 1024:.1f} MiB, at the end "
              f"{last_rss / 1024:.1f} MiB, most {max(r for _, r, _ in samples) / 1024:.1f} MiB; "
              f"growth {(last_rss - first_rss) / 1024:.2f} MiB (goal: under 2 MiB)")
        print(f"  open file descriptors: after the first check {first_fds}, least {min(fds)}, most {max(fds)}, "
              f"at the end {fds[-1]} (goal: constant)")
        for t, rss, fd in samples[:: max(1, len(samples) // 10)]:
            print(f"    {t:7.1f} s  {rss / 1024:7.1f} MiB  {fd} fds")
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
