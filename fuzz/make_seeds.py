#!/usr/bin/env python3
"""Turns the runs kept by make_seeds.sh into fuzz seeds.

Each kept run holds its arguments (argv, NUL-separated) and the files it was
given. Its arguments become a switches seed; its mailer logs a session_scan
seed with the run's own search objects, keyword, delimiter and offsets; its
exchange lines exchange_line seeds; its lastclok.fil a last_update seed. The
example log is added as well. Seeds are written into fuzz/corpus/<harness>/
as fixture-<digest>; hand-made seeds (any other name) are left alone.
"""
import hashlib
import pathlib
import struct
import sys

top = pathlib.Path(__file__).resolve().parent.parent
corpus = top / "fuzz" / "corpus"
not_logs = {"lastclok.fil"}


def read_decimal(text):
    """The program's number reader: blanks, a sign, digits; wraps at 32 bits."""
    text = text.lstrip(b" \t\n\v\f\r")
    negative = text[:1] == b"-"
    if text[:1] in (b"+", b"-"):
        text = text[1:]
    value = 0
    for c in text:
        if not 48 <= c <= 57:
            break
        value = (value * 10 + c - 48) & 0xFFFFFFFF
    if negative:
        value = -value & 0xFFFFFFFF
    return value - (1 << 32) if value >= 1 << 31 else value


def search_setup(argv):
    """Flags, offsets and the typed objects of a run, from its arguments."""
    setup = {"flags": 0, "a": 0, "s": 0, "primary": argv[0] if argv else b"",
             "o": b"", "e": b"", "x": b"", "*": b"_Merol:_", "@": b"/"}
    bits = {"o": 1, "e": 2, "x": 4}
    for arg in argv[1:]:
        if len(arg) < 2 or arg[:1] not in (b"/", b"-"):
            continue
        letter, value = chr(arg[1]).lower(), arg[2:]
        if letter == "b" and not value:
            setup["flags"] |= 8
        elif letter in bits:
            setup["flags"] |= bits[letter]
            setup[letter] = value
        elif letter in "*@":
            setup[letter] = value[:1] if letter == "@" else value
        elif letter in "as":
            setup[letter] = read_decimal(value)
    return setup


def session_seed(setup, log):
    head = bytes([setup["flags"]]) + struct.pack("<ii", setup["a"], setup["s"])
    head += hashlib.sha1(log).digest()[:8]
    fields = [setup["primary"], setup["o"], setup["e"], setup["x"], setup["*"], setup["@"]]
    return head + b"".join(f + b"\x01" for f in fields) + log


def exchange_seeds(setup, log):
    keyword = setup["*"].replace(b"_", b" ")
    for line in log.split(b"\n"):
        if keyword and keyword in line:
            delimiter = setup["@"]
            head = (b"\x01" + delimiter) if delimiter else b"\x00\x00"
            yield head + struct.pack("<ii", setup["a"], setup["s"]) + keyword + b"\n" + line + b"\n"


def write(harness, seeds):
    folder = corpus / harness
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.glob("fixture-*"):
        old.unlink()
    unique = {hashlib.sha1(s).hexdigest()[:12]: s for s in seeds}
    for name, data in sorted(unique.items()):
        (folder / ("fixture-" + name)).write_bytes(data)
    return len(unique)


def main(capture):
    seeds = {"session_scan": [], "exchange_line": [], "last_update": [], "switches": []}
    runs = [(["2:250/1".encode()], {"binkley.log": (top / "examples" / "binkley.log").read_bytes()})]
    for run in sorted(pathlib.Path(capture).glob("run.*")):
        argv = (run / "argv").read_bytes().split(b"\0")[:-1]
        files = {f.name: f.read_bytes() for f in (run / "files").glob("*") if f.is_file()}
        runs.append((argv, files))
    for argv, files in runs:
        seeds["switches"].append(b"\0".join(argv))
        setup = search_setup(argv)
        for name, data in files.items():
            if name in not_logs:
                seeds["last_update"].append(data)
            elif not name.lower().startswith("merol") and not name.startswith("mrol"):
                seeds["session_scan"].append(session_seed(setup, data))
                seeds["exchange_line"].extend(exchange_seeds(setup, data))
    for harness, found in seeds.items():
        print(f"{harness}: {write(harness, found)} fixture seeds")


if __name__ == "__main__":
    main(sys.argv[1])
