#!/usr/bin/env python3
"""The tests' client of a loopback listener: makes the TCP connections a test asks for, from a
process of its own on the Linux side (so under Wine the listener meets a Linux client, as it
would meet the browser).

Usage: loopback_client.py CONTROL_PORT
Connects to the test program on 127.0.0.1:CONTROL_PORT and answers one line per command line,
in order, until the test program closes the connection. Bytes travel as hex.
  exchange PORT ADDRESS HEX  sends HEX, reads until the listener closes: "answer HEX" or "refused"
  probe PORT ADDRESS         whether a connection is accepted: "yes" or "no"
  open PORT HEX              connects, sends HEX (maybe nothing) and keeps the connection:
                             "open ID" or "refused"
  send ID HEX                sends HEX on that connection: "sent", or "failed" when the listener
                             has gone
  answer ID                  reads that connection until the listener closes it: "answer HEX"
  close ID                   closes it: "closed"
  listening PORT             the local addresses of every listening TCP socket on PORT, from the
                             kernel's tables: "listening ADDR..." (hex, as the kernel writes them)
"""

import socket
import sys

READ_LIMIT_SECONDS = 10


def connect(port, address="127.0.0.1"):
    try:
        return socket.create_connection((address, port), timeout=READ_LIMIT_SECONDS)
    except OSError:
        return None


def read_to_end(conn):
    answer = b""
    try:
        while True:
            got = conn.recv(4096)
            if not got:
                break
            answer += got
    except OSError:
        pass
    return answer


def listening(port):
    suffix = ":%04X" % port
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as lines:
            next(lines)
            for line in lines:
                fields = line.split()
                if fields[3] == "0A" and fields[1].endswith(suffix):
                    found.append(fields[1])
    return found


def main():
    control = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
    commands = control.makefile("r", encoding="ascii", newline="\n")
    held = {}
    for line in commands:
        words = line.split()
        verb, args = words[0], words[1:]
        if verb == "exchange":
            conn = connect(int(args[0]), args[1])
            if conn is None:
                reply = "refused"
            else:
                with conn:
                    if len(args) > 2:
                        conn.sendall(bytes.fromhex(args[2]))
                    reply = "answer " + read_to_end(conn).hex()
        elif verb == "probe":
            conn = connect(int(args[0]), args[1])
            reply = "no" if conn is None else "yes"
            if conn is not None:
                conn.close()
        elif verb == "open":
            conn = connect(int(args[0]))
            if conn is None:
                reply = "refused"
            else:
                if len(args) > 1:
                    conn.sendall(bytes.fromhex(args[1]))
                held[len(held)] = conn
                reply = "open %d" % (len(held) - 1)
        elif verb == "send":
            try:
                held[int(args[0])].sendall(bytes.fromhex(args[1]))
                reply = "sent"
            except OSError:
                reply = "failed"
        elif verb == "answer":
            reply = "answer " + read_to_end(held[int(args[0])]).hex()
        elif verb == "close":
            held[int(args[0])].close()
            reply = "closed"
        elif verb == "listening":
            reply = " ".join(["listening"] + listening(int(args[0])))
        else:
            reply = "unknown"
        control.sendall((reply + "\n").encode("ascii"))


if __name__ == "__main__":
    main()
