#!/usr/bin/env python3
"""Writes a hostile binkd log for bench/memory.sh.

never-ending: sessions that start and never end, each with a process id of
  its own, as a log of killed processes (or one written to exhaust memory)
  would have them: a call, its outgoing session and a TIME line each.
many-remotes: sessions that end OK, each with a remote of its own.

Both begin on 20 Mar 2026 and run a second a session.
"""
import argparse
import datetime

MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


def prefix(when):
    return "%2d %s %02d:%02d:%02d" % (when.day, MONTHS[when.month - 1], when.hour, when.minute, when.second)


def remote_time(when):
    return "%s, %02d %s %04d %02d:%02d:%02d +0000" % (
        when.strftime("%a"), when.day, MONTHS[when.month - 1], when.year, when.hour, when.minute, when.second)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("output")
    p.add_argument("shape", choices=["never-ending", "many-remotes"])
    p.add_argument("sessions", type=int)
    args = p.parse_args()
    when = datetime.datetime(2026, 3, 20, 0, 0, 0)
    with open(args.output, "w") as out:
        for k in range(args.sessions):
            pid = 1000 + k
            addr = "%d:%d/%d" % (1 + k % 7, k // 7 % 30000, k // 210000 + 1)
            lines = ["call to %s@fidonet" % addr, "outgoing session with 192.0.2.1:24554",
                     "TIME " + remote_time(when + datetime.timedelta(seconds=75))]
            if args.shape == "many-remotes":
                lines += ["addr: %s@fidonet" % addr, "pwd protected session (MD5)",
                          "done (to %s@fidonet, OK, S/R: 0/0 (0/0 bytes))" % addr]
            out.write("".join("+ %s [%d] %s\n" % (prefix(when), pid, text) for text in lines))
            when += datetime.timedelta(seconds=1)


if __name__ == "__main__":
    main()
