#!/usr/bin/env python3
"""Installs a build into a scratch prefix (or packs it as a .deb) and checks what came out.

  check_install.py --build BUILD --app-id ID --version VERSION            cmake --install
  check_install.py --build BUILD --app-id ID --version VERSION --package  cpack -G DEB

The install check: every file in its place, the desktop entry and the AppStream metadata
pass their validators and name each other, the icon, the MIT licence and the project's page,
the icons have the sizes their folders say, the copyright files hold the licence, the manual
pages format without warnings and have a section for every command and exit status that
skywren-cli --help lists, the installed skywren-cli runs, and the menu entry starts Skywren in
the home folder. The package check: two .deb files, skywren (the window program) and
skywren-cli (no widget toolkit), hold those files between them, depend on what their
binaries link, carry their copyright files, and apt would install them here.

Exit status 0 passed, 1 failed, 77 skipped (a validator or packaging tool is missing).
"""

import argparse
import gzip
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SKIP = 77
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
    return condition


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False, **kwargs)


def need(program):
    path = shutil.which(program)
    if not path:
        print(f"SKIP: {program} is not installed (scripts/deps.sh installs it)")
        sys.exit(SKIP)
    return path


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    entry, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entry[key.strip()] = value.strip()
    return entry


def man_text(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8") as f:
        return f.read()


def check_files(prefix, app_id):
    share = os.path.join(prefix, "share")
    for program in ("skywren", "skywren-cli"):
        path = os.path.join(prefix, "bin", program)
        if check(os.path.isfile(path) and os.access(path, os.X_OK), f"bin/{program} missing or not executable"):
            missing = [line for line in run(["ldd", path]).stdout.splitlines() if "not found" in line]
            check(not missing, f"bin/{program} links libraries that are not there: {missing}")
    desktop = os.path.join(share, "applications", f"{app_id}.desktop")
    metainfo = os.path.join(share, "metainfo", f"{app_id}.metainfo.xml")
    check(os.path.isfile(desktop), "no desktop entry")
    check(os.path.isfile(metainfo), "no AppStream metadata")
    check(os.path.isfile(os.path.join(share, "icons", "hicolor", "scalable", "apps", f"{app_id}.svg")),
          "no scalable icon")
    for size in ICON_SIZES:
        path = os.path.join(share, "icons", "hicolor", f"{size}x{size}", "apps", f"{app_id}.png")
        if check(os.path.isfile(path), f"no {size}x{size} icon"):
            check(png_size(path) == (size, size), f"the {size}x{size} icon is {png_size(path)}")
    for package in ("skywren", "skywren-cli"):
        path = os.path.join(share, "doc", package, "copyright")
        if check(os.path.isfile(path), f"no share/doc/{package}/copyright"):
            text = open(path, encoding="utf-8").read()
            check(text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"),
                  f"{package}'s copyright file is not in Debian's format")
            check("License: MIT" in text and "Copyright: 2026 Skywren developers" in text,
                  f"{package}'s copyright file does not name the MIT licence and its holders")
    # The catalogues, found by the installed programs beside them: the help in German.
    for language in ("en", "de"):
        check(os.path.isfile(os.path.join(share, "skywren", "translations", f"skywren_{language}.qm")),
              f"no share/skywren/translations/skywren_{language}.qm")
    cli = os.path.join(prefix, "bin", "skywren-cli")
    if os.path.isfile(cli):
        german = subprocess.run([cli, "--help"], capture_output=True, text=True,
                                env=dict(os.environ, LANGUAGE="de"))
        check("Befehle:" in german.stdout, "the installed skywren-cli does not find its German catalogue")
    pages = {}
    for page in ("skywren.1", "skywren-cli.1"):
        found = [p for p in (os.path.join(share, "man", "man1", page + ext) for ext in (".gz", "")) if os.path.isfile(p)]
        if check(found, f"no manual page {page}"):
            pages[page] = found[0]
    return desktop, metainfo, pages


def check_desktop_and_metainfo(prefix, app_id, version, desktop, metainfo):
    done = run([need("desktop-file-validate"), desktop])
    check(done.returncode == 0 and not done.stdout.strip(), f"desktop-file-validate: {done.stdout}{done.stderr}")
    done = run([need("appstreamcli"), "validate", "--no-net", metainfo])
    check(done.returncode == 0, f"appstreamcli validate: {done.stdout}{done.stderr}")

    entry = desktop_entry(desktop)
    check(entry.get("Icon") == app_id, f"the desktop entry's icon is {entry.get('Icon')}")
    check("Network;" in entry.get("Categories", "") and "Email;" in entry.get("Categories", ""),
          f"categories: {entry.get('Categories')}")
    root = ET.parse(metainfo).getroot()
    check(root.findtext("id") == app_id, f"metainfo id {root.findtext('id')}")
    check(root.findtext("launchable") == f"{app_id}.desktop", f"launchable {root.findtext('launchable')}")
    for binary in root.iter("binary"):
        check(os.path.isfile(os.path.join(prefix, "bin", binary.text)), f"metainfo provides {binary.text}, not installed")
    check(root.findtext("project_license") == "MIT", f"metainfo licence {root.findtext('project_license')}")
    homepage = [u.text for u in root.iter("url") if u.get("type") == "homepage"]
    check(homepage and homepage[0].startswith("https://"), f"metainfo homepage {homepage}")
    releases = [r.get("version") for r in root.iter("release")]
    check(version in releases, f"metainfo releases {releases} lack {version}")
    return entry


def check_menu_launch(prefix, entry):
    """The menu's command line starts skywren from PATH in the home folder (a stand-in
    records where it was started)."""
    with tempfile.TemporaryDirectory() as scratch:
        home, stub_bin = os.path.join(scratch, "home"), os.path.join(scratch, "bin")
        os.makedirs(home)
        os.makedirs(stub_bin)
        record = os.path.join(scratch, "started-in")
        stub = os.path.join(stub_bin, "skywren")
        with open(stub, "w") as f:
            f.write(f"#!/bin/sh\npwd > '{record}'\n")
        os.chmod(stub, 0o755)
        # Desktop entries quote like the shell for a command line this simple.
        argv = shlex.split(entry.get("Exec", ""))
        check(not any(a.startswith("%") for a in argv), f"unexpected field codes in Exec: {argv}")
        env = dict(os.environ, HOME=home, PATH=stub_bin + os.pathsep + os.environ.get("PATH", ""))
        done = run(argv, cwd="/", env=env, timeout=30)
        check(done.returncode == 0, f"the menu's command failed: {done.stderr}")
        started = open(record).read().strip() if os.path.exists(record) else None
        check(started == os.path.realpath(home), f"started from the menu, skywren ran in {started}, not {home}")
        check(shutil.which(entry.get("TryExec", "skywren"), path=os.path.join(prefix, "bin")) is not None,
              "TryExec names no installed program")


def check_man_pages(prefix, version, pages):
    cli = os.path.join(prefix, "bin", "skywren-cli")
    overview = run([cli, "--help"]).stdout
    commands = sorted(set(re.findall(r"^  skywren-cli (\S+)", overview, re.M)))
    statuses = re.findall(r"^  (\d)  ", overview, re.M)
    check(commands and statuses, f"skywren-cli --help lists no commands or statuses:\n{overview}")
    for page, path in pages.items():
        text = man_text(path)
        check(f"Skywren {version}" in text, f"{page} does not name version {version}")
        if shutil.which("groff"):
            done = run(["groff", "-man", "-ww", "-z"], input=text)
            check(done.returncode == 0 and not done.stderr.strip(), f"groff warns about {page}: {done.stderr}")
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "EXIT STATUS", "SEE ALSO"):
            check(re.search(rf'^\.SH "?{section}"?$', text, re.M), f"{page} has no {section} section")
        check("Ferrolin.dat" in text, f"{page} does not say where the accounts file lives")
    if "skywren.1" in pages:
        check("skywren/registry" in man_text(pages["skywren.1"]), "skywren.1 does not say where the setting lives")
    if "skywren-cli.1" in pages:
        text = man_text(pages["skywren-cli.1"])
        subsections = re.findall(r'^\.SS "?(\S+)', text, re.M)
        for command in commands:
            check(command in subsections, f"skywren-cli.1 has no section for the command {command}")
        exit_part = text.split(".SH EXIT STATUS", 1)[-1].split(".SH ", 1)[0]
        for status in statuses:
            check(re.search(rf"^\.B {status}$", exit_part, re.M), f"skywren-cli.1 does not explain exit status {status}")


def check_cli_runs(prefix, version):
    cli = os.path.join(prefix, "bin", "skywren-cli")
    done = run([cli, "--version"])
    check(done.stdout == f"skywren-cli {version}\n", f"skywren-cli --version said {done.stdout!r}")
    with tempfile.TemporaryDirectory() as work:
        # A configuration folder of its own: without a Ferrolin.dat in the working folder the
        # accounts file goes there, never into the user's own.
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
        done = run([cli, "accounts", "add", "me@example.org", "me", "pop.example.org", "110"], cwd=work,
                   input="pw\n", env=env)
        check(done.returncode == 0, f"installed skywren-cli accounts add failed: {done.stderr}")
        check(os.path.isfile(os.path.join(work, "config", "skywren", "Ferrolin.dat")),
              "accounts add did not make the accounts file in the configuration folder")
        done = run([cli, "accounts", "list"], cwd=work, env=env)
        check(done.stdout == "1\tme@example.org\tme\tpop.example.org\t110\tauto\n", f"accounts list: {done.stdout!r}")


def install_check(args):
    with tempfile.TemporaryDirectory(prefix="skywren-install-") as prefix:
        done = run(["cmake", "--install", args.build, "--prefix", prefix])
        if not check(done.returncode == 0, f"cmake --install failed:\n{done.stdout}{done.stderr}"):
            return
        desktop, metainfo, pages = check_files(prefix, args.app_id)
        if os.path.isfile(desktop) and os.path.isfile(metainfo):
            entry = check_desktop_and_metainfo(prefix, args.app_id, args.version, desktop, metainfo)
            check_menu_launch(prefix, entry)
        check_man_pages(prefix, args.version, pages)
        check_cli_runs(prefix, args.version)


def package_check(args):
    need("dpkg-deb")
    need("dpkg-shlibdeps")
    with tempfile.TemporaryDirectory(prefix="skywren-deb-") as out:
        done = run(["cpack", "-G", "DEB", "--config", os.path.join(args.build, "CPackConfig.cmake"), "-B", out])
        debs = {}
        for name in os.listdir(out):
            if name.endswith(".deb"):
                path = os.path.join(out, name)
                debs[run(["dpkg-deb", "-f", path, "Package"]).stdout.strip()] = path
        if not check(done.returncode == 0 and sorted(debs) == ["skywren", "skywren-cli"],
                     f"cpack -G DEB made {sorted(debs)}:\n{done.stdout}{done.stderr}"):
            return
        fields = {name: {k: run(["dpkg-deb", "-f", deb, k]).stdout.strip() for k in ("Version", "Depends")}
                  for name, deb in debs.items()}
        for name in debs:
            check(fields[name]["Version"] == args.version, f"{name} version {fields[name]['Version']}")

        def depends_on(name, package):
            return re.search(rf"(^|, ){re.escape(package)}( |,|$)", fields[name]["Depends"])

        # Computed from the binaries: the Qt libraries they link, the C++ runtime; plus the
        # display plugins that Qt loads at run time, for the window program only.
        for package in ("libqt6core6", "libqt6widgets6", "libqt6gui6", "libqt6network6", "libstdc++6", "libc6",
                        "qt6-qpa-plugins", "skywren-cli"):
            check(depends_on("skywren", package), f"skywren's Depends lacks {package}: {fields['skywren']['Depends']}")
        for package in ("libqt6core6", "libqt6dbus6", "libc6"):
            check(depends_on("skywren-cli", package),
                  f"skywren-cli's Depends lacks {package}: {fields['skywren-cli']['Depends']}")
        for package in ("libqt6widgets6", "libqt6gui6", "qt6-qpa-plugins"):
            check(not depends_on("skywren-cli", package),
                  f"skywren-cli needs no widget toolkit, yet depends on {package}")
        expected = {
            "skywren": ("./usr/bin/skywren", f"./usr/share/applications/{args.app_id}.desktop",
                        f"./usr/share/metainfo/{args.app_id}.metainfo.xml",
                        f"./usr/share/icons/hicolor/scalable/apps/{args.app_id}.svg",
                        "./usr/share/man/man1/skywren.1.gz", "./usr/share/doc/skywren/copyright"),
            "skywren-cli": ("./usr/bin/skywren-cli", "./usr/share/man/man1/skywren-cli.1.gz",
                            "./usr/share/doc/skywren-cli/copyright",
                            "./usr/share/skywren/translations/skywren_en.qm",
                            "./usr/share/skywren/translations/skywren_de.qm"),
        }
        for name, paths in expected.items():
            contents = run(["dpkg-deb", "-c", debs[name]]).stdout
            for path in paths:
                check(re.search(rf" {re.escape(path)}$", contents, re.M), f"{name} lacks {path}")
        if shutil.which("apt-get"):
            done = run(["apt-get", "install", "--simulate", "--no-install-recommends", *debs.values()])
            check(done.returncode == 0, f"apt-get would not install the packages:\n{done.stdout[-2000:]}{done.stderr}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--package", action="store_true")
    args = parser.parse_args()
    package_check(args) if args.package else install_check(args)
    for failure in failures:
        print("FAIL:", failure)
    print("passed" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
