#!/usr/bin/env python3
"""Talk to Kelmarind over its network interface (docs/network.md).

Kelmarind listens only when section [network] of its Kelmarind.ini gives a
port: udp_port for the pose stream, tcp_port for commands.

    # 10 s of a sine on y (1 cm around the centre pose 0 21 0 0 0 0), 100 Hz
    python3 examples/kelmarind_client.py sine --port 7000

    # commands over the command connection, each printed with its reply
    python3 examples/kelmarind_client.py session --port 7001 \\
        "MOVE 0 21.5 0 0 0 0" "POSE?" HOME
    python3 examples/kelmarind_client.py session --port 7001 < commands.txt

    # the servo batches written to the machine, until Ctrl-C
    python3 examples/kelmarind_client.py watch --port 7001

The host is 127.0.0.1 unless --host names another. When Kelmarind has a
token, give it with --token or, so it stays out of the process list and the
shell history, in the environment variable KELMARIND_TOKEN. The token is
never printed.

Exit codes: 0 fine; 1 a command was answered with ERR; 2 no connection, or
the connection ended early.

Only the standard library is used, so the functions can be imported:
send_pose_datagram() for the stream and Session for commands.
"""

import argparse
import collections
import math
import os
import socket
import struct
import sys
import time

CENTRE = (0.0, 21.0, 0.0, 0.0, 0.0, 0.0)
AXES = ("x", "y", "z", "A", "B", "C")
TIMEOUT = 5.0            # seconds for connecting and for each reply


def format_number(value):
    """Number text as the protocol reads it: '.' and no exponent."""
    if not math.isfinite(value):
        raise ValueError("not a finite number: %r" % value)
    text = ("%.4f" % value).rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def pose_datagram(pose, token=None, binary=False):
    """The bytes of one pose datagram: x y z in cm, A B C in degrees."""
    if len(pose) != 6:
        raise ValueError("a pose has six numbers, not %d" % len(pose))
    if binary:
        if not all(math.isfinite(v) for v in pose):
            raise ValueError("not a finite pose: %r" % (pose,))
        body = struct.pack("<6f", *pose)
    else:
        body = " ".join(format_number(v) for v in pose).encode("ascii")
    if not token:
        return body
    # Text form: the token is the first word; binary form: it comes right
    # before the 24 bytes.
    return token.encode("utf-8") + (body if binary else b" " + body)


def send_pose_datagram(sock, addr, pose, token=None, binary=False):
    """Send one absolute pose; the stream never answers."""
    sock.sendto(pose_datagram(pose, token, binary), addr)


def sine_poses(axis="y", amplitude=1.0, period=2.0, rate=100.0, seconds=10.0):
    """(time, pose) pairs of a sine about CENTRE, ending on CENTRE."""
    index = AXES.index(axis)
    count = int(round(rate * seconds))
    for i in range(count):
        t = i / rate
        pose = list(CENTRE)
        pose[index] += amplitude * math.sin(2.0 * math.pi * t / period)
        yield t, tuple(pose)
    # Leave the platform at rest where it started, whatever the phase.
    yield count / rate, CENTRE


def udp_address(host, port):
    """Family and address of host:port for a datagram socket (IPv4 or IPv6)."""
    family, _, _, _, addr = socket.getaddrinfo(
        host, port, type=socket.SOCK_DGRAM)[0]
    return family, addr


class Session:
    """One command connection: command(line) sends a line, returns its reply.

    Lines the server pushes on its own ("SENT ...", after WATCH ON) are kept
    apart in order; next_pushed() returns them.
    """

    def __init__(self, host, port, timeout=TIMEOUT):
        self.sock = socket.create_connection((host, port), timeout=timeout)
        self.buffer = b""
        self.pushed = collections.deque()

    def close(self):
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _read_line(self):
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("Kelmarind closed the connection")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.rstrip(b"\r").decode("utf-8", "replace")

    def command(self, line):
        """Send one command line and return the reply line ("OK ..." / "ERR ...")."""
        if "\n" in line or "\r" in line:
            raise ValueError("one command per line")
        self.sock.sendall(line.encode("utf-8") + b"\n")
        while True:
            reply = self._read_line()
            if reply.startswith("SENT "):
                self.pushed.append(reply)
            else:
                return reply

    def auth(self, token):
        return self.command("AUTH " + token)

    def next_pushed(self, wait=True):
        """The next pushed line; waits for one unless wait is False (then None)."""
        while not self.pushed:
            if not wait:
                return None
            try:
                line = self._read_line()
            except socket.timeout:
                continue        # an idle machine sends nothing; Ctrl-C ends it
            if line.startswith("SENT "):
                return line
            raise ConnectionError("unexpected line from Kelmarind: " + line)
        return self.pushed.popleft()


def shown(line):
    """A command as it may be printed: the token of AUTH never is."""
    words = line.split(None, 1)
    return "AUTH ***" if words and words[0].upper() == "AUTH" else line


def open_session(args):
    session = Session(args.host, args.port)
    if args.token:
        reply = session.auth(args.token)
        if not reply.startswith("OK"):
            session.close()
            raise ConnectionError("AUTH: " + reply)
    return session


def run_sine(args):
    family, addr = udp_address(args.host, args.port)
    sent = 0
    with socket.socket(family, socket.SOCK_DGRAM) as sock:
        start = time.monotonic()
        for t, pose in sine_poses(args.axis, args.amplitude, args.period,
                                  args.rate, args.seconds):
            delay = start + t - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            send_pose_datagram(sock, addr, pose, args.token, args.binary)
            sent += 1
    print("sent %d datagrams to %s port %d" % (sent, args.host, args.port))
    return 0


def session_lines(args):
    if args.commands:
        yield from args.commands
        return
    for line in sys.stdin:
        line = line.strip()
        if line and not line.startswith("#"):
            yield line


def run_session(args):
    failed = False
    with open_session(args) as session:
        for line in session_lines(args):
            print("> " + shown(line), flush=True)
            reply = session.command(line)
            while session.pushed:       # arrived before the reply (WATCH ON)
                print("< " + session.pushed.popleft())
            print("< " + reply, flush=True)
            failed = failed or reply.startswith("ERR")
            if reply == "OK BYE":
                break
    return 1 if failed else 0


def run_watch(args):
    with open_session(args) as session:
        reply = session.command("WATCH ON")
        if not reply.startswith("OK"):
            print("< " + reply, file=sys.stderr)
            return 1
        shown_lines = 0
        while args.count is None or shown_lines < args.count:
            print(session.next_pushed(), flush=True)
            shown_lines += 1
    return 0


def parse_args(argv=None):
    parser = argparse.ArgumentParser(
        description="Client for Kelmarind's network interface "
                    "(pose stream over UDP, commands over TCP).")
    sub = parser.add_subparsers(dest="use", required=True)

    def connection(p, what):
        p.add_argument("--host", default="127.0.0.1",
                       help="Kelmarind's address (default 127.0.0.1)")
        p.add_argument("--port", type=int, required=True,
                       help="%s port (section [network] of Kelmarind.ini)" % what)
        p.add_argument("--token", default=os.environ.get("KELMARIND_TOKEN") or None,
                       help="the shared token, if Kelmarind has one "
                            "(default: $KELMARIND_TOKEN)")

    sine = sub.add_parser("sine", help="stream a sine motion over UDP")
    connection(sine, "udp_port, the pose stream")
    sine.add_argument("--rate", type=float, default=100.0,
                      help="datagrams per second (default 100)")
    sine.add_argument("--seconds", type=float, default=10.0,
                      help="how long (default 10)")
    sine.add_argument("--axis", choices=AXES, default="y",
                      help="the axis that moves (default y)")
    sine.add_argument("--amplitude", type=float, default=1.0,
                      help="cm for x y z, degrees for A B C (default 1)")
    sine.add_argument("--period", type=float, default=2.0,
                      help="seconds per sine wave (default 2)")
    sine.add_argument("--binary", action="store_true",
                      help="send six little-endian floats instead of text")

    session = sub.add_parser(
        "session", help="send commands over TCP and print the replies")
    connection(session, "tcp_port, the command")
    session.add_argument("commands", nargs="*", metavar="COMMAND",
                         help='e.g. "MOVE 0 21.5 0 0 0 0" "POSE?" HOME; '
                              "none: one command per line from stdin")

    watch = sub.add_parser(
        "watch", help="print the servo batches written to the machine")
    connection(watch, "tcp_port, the command")
    watch.add_argument("--count", type=int, default=None,
                       help="stop after this many lines (default: Ctrl-C)")

    args = parser.parse_args(argv)
    if args.use == "sine" and (args.rate <= 0 or args.seconds < 0
                               or args.period <= 0):
        parser.error("--rate and --period must be above 0, --seconds not below")
    if args.token is not None and (not args.token or any(c.isspace() for c in args.token)):
        parser.error("the token must be a non-empty word without spaces")
    return args


def main(argv=None):
    args = parse_args(argv)
    run = {"sine": run_sine, "session": run_session, "watch": run_watch}[args.use]
    try:
        return run(args)
    except KeyboardInterrupt:
        return 0
    except (OSError, ValueError, OverflowError) as error:
        # ConnectionError and socket.timeout are OSErrors too.
        print("kelmarind_client: %s port %d: %s" % (args.host, args.port, error),
              file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
