#!/usr/bin/env python3
"""Writes a BinkleyTerm-style mailer log of about the given size.

usage: make_log.py <output> <megabytes> [--remote 2:250/1] [--crlf] [--only-last] [--seed N]

The log holds many days of outgoing calls (dial attempts, no answer, busy),
incoming calls (rings), sessions with a pool of other remotes, and now and
then a session with the target remote; each session logs its exchange line
" Merol: <ours> / <them>". The target's last session, with its exchange
line, comes shortly before the end, followed by a few other sessions. With
--only-last that session is the target's only one.
"""

import argparse
import random

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun",
          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
NAMES = ["Harbour Light BBS", "Pinewood Point", "The Lighthouse", "Data Dungeon",
         "Night Owl", "Blue Wave Central", "Dockside", "Cellar Door", "Mill Pond",
         "Riverbend", "Old Forge", "Quarry Hill"]


class Log:
    def __init__(self, rng, remote, eol):
        self.rng = rng
        self.remote = remote
        self.eol = eol
        self.t = 0           # seconds since the first day
        self.clock = 0x6B000000
        self.lines = []
        self.packet = 0xFA00
        pool = set()
        while len(pool) < 400:
            a = "%d:%d/%d" % (rng.choice([1, 2, 2, 2, 3]), rng.randint(100, 5099),
                              rng.randint(0, 999))
            if remote not in a:  # other remotes must not name the target
                pool.add(a)
        self.others = sorted(pool)

    def stamp(self):
        day, sec = divmod(self.t, 86400)
        return "%02d %s %02d:%02d:%02d" % (day % 28 + 1, MONTHS[day // 28 % 12],
                                           sec // 3600, sec // 60 % 60, sec % 60)

    def line(self, mark, text):
        self.lines.append("%s %s BINK %s%s" % (mark, self.stamp(), text, self.eol))

    def wait(self, low, high):
        self.t += self.rng.randint(low, high)

    def name(self, addr):
        return NAMES[sum(map(ord, addr)) % len(NAMES)]

    def phone(self, addr):
        return "555-%04d" % (sum(map(ord, addr)) * 37 % 10000)

    def session(self, addr, outgoing):
        r = self.rng
        if outgoing:
            self.line(":", "Dialing %s (%s)" % (addr, self.phone(addr)))
            self.wait(20, 40)
        else:
            # Both forms of an incoming call occur; only "Ring" ends a session.
            self.line("*", r.choice(["Ring", " RING"]))
            self.wait(1, 5)
        self.line("*", "Connected at %d" % r.choice([14400, 28800, 33600, 33600]))
        self.wait(1, 3)
        self.line("*", "Session with %s %s" % (addr, self.name(addr)))
        self.line("*", "Remote uses BinkleyTerm Version 2.60")
        ours = self.clock + self.t
        self.line("*", " Merol: %08x / %08x" % (ours, ours + r.randint(-120, 120)))
        for _ in range(r.randint(0, 4)):
            self.packet += 1
            verb = r.choice(["Sending mail packet", "Received", "Sent file"])
            self.line("*", "%s %08x.pkt" % (verb, self.packet))
            self.line(":", "CPS: %d (%d bytes)" % (r.randint(900, 3400), r.randint(200, 90000)))
            self.wait(1, 20)
        self.line("*", "End of session with %s" % addr)
        self.wait(30, 600)

    def failed_call(self, addr):
        r = self.rng
        self.line(":", "Dialing %s (%s)" % (addr, self.phone(addr)))
        self.wait(10, 40)
        if r.random() < 0.5:
            self.line("*", " RING")
            self.lines.append("  RING" + self.eol)  # the modem's own echo
            self.line(":", "No answer from %s" % addr)
        else:
            self.line(":", "Busy")
        self.wait(60, 300)

    def event(self, target_share):
        r = self.rng
        x = r.random()
        addr = self.remote if r.random() < target_share else r.choice(self.others)
        if x < 0.55:
            self.session(addr, outgoing=True)
        elif x < 0.80:
            self.session(addr, outgoing=False)
        elif x < 0.97:
            self.failed_call(addr)
        else:
            self.line("+", "End, BinkleyTerm for Linux")
            self.wait(5, 60)
            self.line("+", "Begin, BinkleyTerm for Linux")
            self.line(":", "  Calling %s" % r.choice(self.others))
            self.wait(5, 60)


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
    log = Log(rng, args.remote, "\r\n" if args.crlf else "\n")
    limit = int(args.megabytes * 1000 * 1000)
    tail = 8000  # room for the target's last session and what follows it
    written = 0
    with open(args.output, "w", newline="") as out:
        log.line("+", "Begin, BinkleyTerm for Linux")
        while True:
            log.event(0.0 if args.only_last else 0.02)
            if len(log.lines) >= 20000:
                chunk = "".join(log.lines)
                if written + len(chunk) >= limit - tail:
                    break
                out.write(chunk)
                written += len(chunk)
                log.lines = []
        # Finish the bulk line by line so the size comes out near the limit.
        rest, log.lines = log.lines, []
        for text in rest:
            if written + len(text) >= limit - tail:
                break
            out.write(text)
            written += len(text)
        log.session(args.remote, outgoing=True)
        while sum(map(len, log.lines)) < tail - 1000:
            log.event(0.0)
        log.line("+", "End, BinkleyTerm for Linux")
        out.write("".join(log.lines))


if __name__ == "__main__":
    main()
