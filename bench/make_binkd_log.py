#!/usr/bin/env python3
"""Writes a binkd log of about the given size for bench/binkd.sh.

400 remotes call and are called in turn, two processes at a time, each
session with its TIME line, a file received and its done line. The remote
under test is in 2% of the sessions, or (--only-last) in the last one only.
The log begins on 20 Mar 2026 and runs a minute a session, so a log of
100 MB crosses the spring daylight-saving change of Europe and of America.
"""
import argparse
import datetime
import random

MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
DAYS = "Mon Tue Wed Thu Fri Sat Sun".split()


def prefix(when):
    return "%2d %s %02d:%02d:%02d" % (when.day, MONTHS[when.month - 1], when.hour, when.minute, when.second)


def remote_time(when):
    return "%s, %02d %s %04d %02d:%02d:%02d +0000" % (
        DAYS[when.weekday()], when.day, MONTHS[when.month - 1], when.year, when.hour, when.minute, when.second)


def session(rng, when, pid, addr, eol):
    # Two processes overlap: each line its own pid, the second one a second on.
    them = when + datetime.timedelta(seconds=rng.randint(-90, 90))
    texts = [
        "call to %s@fidonet" % addr,
        "trying 192.0.2.%d [192.0.2.%d]:24554..." % (pid % 250, pid % 250),
        "connected",
        "outgoing session with 192.0.2.%d:24554" % (pid % 250),
        "SYS Station %s" % addr,
        "ZYZ Sysop of %s" % addr,
        "LOC Somewhere",
        "NDL 115200,TCP,BINKP",
        "TIME " + remote_time(them),
        "VER binkd/1.1a-115/Linux binkp/1.1",
        "addr: %s@fidonet" % addr,
        "pwd protected session (MD5)",
        "receiving %08x.mo%d (%d byte(s), off 0)" % (rng.getrandbits(32), rng.randint(0, 9), rng.randint(100, 99999)),
        "rcvd: %08x.mo1 (2048, 2048.00 CPS, %s)" % (rng.getrandbits(32), addr),
        "done (to %s@fidonet, OK, S/R: 0/1 (0/2048 bytes))" % addr,
        "session closed, quitting...",
    ]
    marks = "+++++ ++++ + +++"
    return ["%s %s [%d] %s%s" % (marks[k] if marks[k] != " " else "-", prefix(when), pid, t, eol)
            for k, t in enumerate(texts)]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("output")
    p.add_argument("megabytes", type=float)
    p.add_argument("--remote", default="2:250/1")
    p.add_argument("--crlf", action="store_true")
    p.add_argument("--only-last", action="store_true")
    p.add_argument("--seed", type=int, default=1)
    args = p.parse_args()

    rng = random.Random(args.seed)
    eol = "\r\n" if args.crlf else "\n"
    remotes = ["2:%d/%d" % (5000 + k // 20, k % 20 + 2) for k in range(400)]
    limit = int(args.megabytes * 1000 * 1000)
    when = datetime.datetime(2026, 3, 20, 0, 0, 0)
    pid = 1000
    written = 0
    share = 0.0 if args.only_last else 0.02
    with open(args.output, "w", newline="") as out:
        while True:
            first = session(rng, when, pid, args.remote if rng.random() < share else rng.choice(remotes), eol)
            second = session(rng, when + datetime.timedelta(seconds=1), pid + 1, rng.choice(remotes), eol)
            lines = [line for pair in zip(first, second) for line in pair]
            chunk = eol + "".join(lines)
            if written + len(chunk) > limit - 4000:
                break
            out.write(chunk)
            written += len(chunk)
            when += datetime.timedelta(seconds=rng.randint(60, 120))
            pid += 2
        out.write(eol + "".join(session(rng, when, pid, args.remote, eol)))


if __name__ == "__main__":
    main()
