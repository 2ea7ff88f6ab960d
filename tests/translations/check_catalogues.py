#!/usr/bin/env python3
"""Checks the translation catalogues against the source: lupdate reads src/ exactly as the
build does, into copies of the .ts files, and every text it finds must be in the committed
catalogue, translated and finished, with the same placeholders (%1..%9, %n) and the same
line ends and trailing blanks as its source; a catalogue holds no text the source no longer
has. English (skywren_en.ts) only needs the plural forms of the counted texts.

check_catalogues.py --lupdate LUPDATE --source SRC_DIR --catalogues TS_DIR -- LUPDATE_OPTIONS...
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PLACEHOLDER = re.compile(r"%(?:[1-9]|n)")


def text_of(element):
    """The text of a <source>, <translation> or <numerusform>, with <byte value="xd"/> read."""
    if element is None:
        return ""
    out = element.text or ""
    for child in element:
        if child.tag == "byte":
            out += chr(int(child.get("value").lstrip("x"), 16))
        out += child.tail or ""
    return out


def messages(path):
    """(context, source) -> (numerus, [forms] or None when unfinished or missing)."""
    found = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = text_of(message.find("source"))
            translation = message.find("translation")
            numerus = message.get("numerus") == "yes"
            kind = translation.get("type") if translation is not None else "missing"
            if kind in ("vanished", "obsolete"):
                continue
            if kind in ("unfinished", "missing"):
                forms = None
            elif numerus:
                forms = [text_of(form) for form in translation.findall("numerusform")]
            else:
                forms = [text_of(translation)]
            found[(name, source)] = (numerus, forms)
    return found


def problems_of(name, committed, current):
    problems = []
    for key in sorted(set(current) - set(committed)):
        problems.append(f"{name}: not in the catalogue: {key}")
    for key in sorted(set(committed) - set(current)):
        problems.append(f"{name}: no longer in the source: {key}")
    for key, (numerus, forms) in sorted(current.items()):
        context, source = key
        if forms is None:
            problems.append(f"{name}: unfinished: {key}")
            continue
        if not forms or any(not form for form in forms):
            problems.append(f"{name}: empty translation: {key}")
            continue
        wanted = sorted(set(PLACEHOLDER.findall(source)))
        for form in forms:
            have = sorted(set(PLACEHOLDER.findall(form)))
            # A plural form may leave %n out ("one more"), never another placeholder.
            if [p for p in have if p != "%n"] != [p for p in wanted if p != "%n"] or (
                "%n" in have and "%n" not in wanted
            ):
                problems.append(f"{name}: placeholders {have} where the source has {wanted}: {key}")
            for end in ("\n", " "):
                if source.endswith(end) != form.endswith(end):
                    problems.append(f"{name}: ends differently from its source ({end!r}): {key} -> {form!r}")
            if source.count("\r") != form.count("\r"):
                problems.append(f"{name}: line breaks differ from its source: {key}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lupdate", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--catalogues", required=True)
    parser.add_argument("options", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    options = [o for o in args.options if o != "--"]

    problems = []
    with tempfile.TemporaryDirectory() as work:
        for name, extra in (("skywren_de.ts", []), ("skywren_en.ts", ["-pluralonly"])):
            committed = os.path.join(args.catalogues, name)
            copy = os.path.join(work, name)
            shutil.copyfile(committed, copy)
            run = subprocess.run([args.lupdate, *options, *extra, args.source, "-ts", copy],
                                 capture_output=True, text=True)
            # lupdate says why it cannot read a call (a text that is no literal, a context it
            # cannot find): such a text would never be translated.
            said = [line for line in (run.stdout + run.stderr).splitlines()
                    if line.strip() and not line.startswith(("Scanning", "Updating", "    Found",
                                                             "Stripping", "Removing"))]
            if run.returncode != 0 or said:
                problems.append(f"{name}: lupdate: " + "; ".join(said or [f"exit {run.returncode}"]))
            problems += problems_of(name, messages(committed), messages(copy))
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problems in the catalogues")
        return 1
    print("the catalogues hold every text of the source, translated")
    return 0


if __name__ == "__main__":
    sys.exit(main())
