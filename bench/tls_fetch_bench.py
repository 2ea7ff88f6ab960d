#!/usr/bin/env python3
"""A 21 MB message fetched whole over TLS: Skywren's POP3 component against curl's pop3s.

A private Dovecot (scripts/dovecot_local.py) with a certificate made here for 127.0.0.1
(openssl req, self-signed, given to both clients as their only trust anchor) holds one
message of 21 MB (text lines as a base64 attachment has them). In alternating rounds

  * tls_fetch_client (build/bench) logs in over TLS from the first byte, sends RETR 1, reads
    every line with ReadLn up to "." and logs out, and
  * curl fetches pop3s://127.0.0.1:PORT/1 (the same RETR over TLS) into /dev/null,

each as its own process, timed from start to exit. The same pair then runs in plain text
(tls_fetch_client plain, curl pop3://) so that the cost of TLS itself can be read off. The
medians and the ratios skywren / curl are printed.

Usage: tls_fetch_bench.py [--client build/bench/tls_fetch_client] [--megabytes 21] [--rounds 7]
"""

import argparse
import os
import pathlib
import resource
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


def big_message(megabytes):
    """A message of about megabytes MB: a short header and 76-character lines."""
    header = (b"From: Sender <sender@example.org>\r\nTo: Bench <bench@example.net>\r\n"
              b"Subject: A large attachment\r\nMessage-ID: <big@example.org>\r\n"
              b"MIME-Version: 1.0\r\nContent-Type: application/octet-stream\r\n"
              b"Content-Transfer-Encoding: base64\r\n\r\n")
    line = (b"QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0" + b"\r\n")
    return header + line * (megabytes * 1024 * 1024 // len(line))


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(command, env=None):
    cpu = children_cpu()
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False, env=env)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{command[0]} failed ({done.returncode}): {done.stderr.decode(errors='replace')[-2000:]}")
    return elapsed, children_cpu() - cpu, done.stdout


def run_pair(label, skywren, curl, env, rounds):
    times = {"skywren": [], "curl": []}
    cpus = {"skywren": [], "curl": []}
    timed(skywren, env)  # untimed warm-up (the server's index, the page cache)
    timed(curl, env)
    for r in range(rounds):
        order = [("skywren", skywren), ("curl", curl)]
        if r % 2:
            order.reverse()
        for name, command in order:
            wall, cpu, _ = timed(command, env)
            times[name].append(wall)
            cpus[name].append(cpu)
    print(f"{label}, {rounds} alternating rounds (seconds, wall time of each process)")
    for name in ("skywren", "curl"):
        print(f"  {name:8s} median {statistics.median(times[name]):.3f}   "
              + " ".join(f"{t:.3f}" for t in times[name])
              + f"   (client CPU median {statistics.median(cpus[name]):.3f})")
    ratio = statistics.median(times["skywren"]) / statistics.median(times["curl"])
    print(f"  ratio skywren/curl of the medians: {ratio:.3f}")
    return ratio


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--client", default=str(ROOT / "build" / "bench" / "tls_fetch_client"))
    parser.add_argument("--megabytes", type=int, default=21)
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    client = pathlib.Path(args.client).resolve()
    if not client.is_file():
        sys.exit(f"no client at {client}: build it first (cmake --build build --target tls_fetch_client)")
    for program in ("curl", "openssl"):
        if not shutil.which(program):
            sys.exit(f"{program} is needed")

    base = pathlib.Path(tempfile.mkdtemp(prefix="skywren-tls-bench-", dir="/tmp"))
    os.chmod(base, 0o755)  # Dovecot's processes run as "nobody" when we are root
    server = base / "dovecot"
    server.mkdir()
    (server / "users.in").write_text(f"{USER}:{PASSWORD}\n")
    cert, key = base / "cert.pem", base / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                    "-keyout", str(key), "-out", str(cert), "-days", "2", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.chmod(key, 0o644)
    env = dict(os.environ, SSL_CERT_FILE=str(cert), SSL_CERT_DIR=str(base / "none"),
               XDG_CONFIG_HOME=str(base / "config"))
    started = False
    try:
        port, tls_port = dovecot_local.start(server, str(cert), str(key), parent_pid=os.getpid())
        started = True
        data = big_message(args.megabytes)
        dovecot_local.deliver(server, USER, data)
        print(f"one message of {len(data) / 1e6:.1f} MB ({len(data)} bytes)")

        def curl(scheme, p):
            return ["curl", "-sS", "--fail", "--cacert", str(cert), "-u", f"{USER}:{PASSWORD}",
                    f"{scheme}://127.0.0.1:{p}/1", "-o", "/dev/null"]

        def skywren(mode, p):
            return [str(client), str(p), mode, USER, PASSWORD]

        _, _, out = timed(skywren("tls", tls_port), env)
        if abs(int(out) - len(data)) > len(data) // 100:
            sys.exit(f"the client read {out.decode().strip()} bytes of {len(data)}")
        tls = run_pair("POP3 over TLS", skywren("tls", tls_port), curl("pop3s", tls_port), env, args.rounds)
        plain = run_pair("plain POP3", skywren("plain", port), curl("pop3", port), env, args.rounds)
        print(f"TLS: skywren/curl {tls:.3f} against {plain:.3f} in plain text")
    finally:
        if started:
            dovecot_local.stop(server)
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
