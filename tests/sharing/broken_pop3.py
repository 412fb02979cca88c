#!/usr/bin/python3
"""A POP3 server that breaks off in the middle of every RETR, as a dropped line does.
Prints "READY <port>"; serves one message of the size it announces, never all of it.

Other misbehaviours, one per option:
  --endless-retr      RETR goes on far past the size LIST announced (8 MB where 200 000
                      bytes were announced), then ends as if all were well;
  --no-size           LIST gives the message number without a size (with --endless-retr);
  --endless-list      a LIST line that never ends (72 MB of digits).
Every DELE is printed as "DELE <n>"."""
import socket, sys

srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", 0))
srv.listen(5)
print(f"READY {srv.getsockname()[1]}", flush=True)
HEAD = b"From: Ana <ana@example.com>\r\nSubject: cortada\r\n\r\n"
ENDLESS_RETR = "--endless-retr" in sys.argv
NO_SIZE = "--no-size" in sys.argv
ENDLESS_LIST = "--endless-list" in sys.argv
BIG = 8 * 1024 * 1024


def endless_retr(conn):
    conn.sendall(b"+OK\r\n" + HEAD.replace(b"\r\n\r\n", b"\r\n") +
                 b"Content-Type: image/jpeg; name=\"a.jpg\"\r\n"
                 b"Content-Transfer-Encoding: base64\r\n\r\n")
    block = (b"QUFB" * 19 + b"\r\n") * 1024
    sent = 0
    while sent < BIG:
        conn.sendall(block)
        sent += len(block)
    conn.sendall(b".\r\n")


def endless_list(conn):
    conn.sendall(b"+OK\r\n1 ")
    block = b"9" * (1024 * 1024)
    for _ in range(72):
        conn.sendall(block)
    conn.sendall(b"\r\n.\r\n")


while True:
    conn, _ = srv.accept()
    f = conn.makefile("rb")
    conn.sendall(b"+OK ready\r\n")
    try:
        for raw in f:
            cmd = raw.strip().decode(errors="replace").upper()
            if cmd.startswith("CAPA"):
                conn.sendall(b"+OK\r\nUSER\r\nUIDL\r\nTOP\r\n.\r\n")
            elif cmd.startswith("DELE"):
                print(cmd, flush=True)
                conn.sendall(b"+OK\r\n")
            elif cmd.startswith(("USER", "PASS", "NOOP")):
                conn.sendall(b"+OK\r\n")
            elif cmd == "LIST" and ENDLESS_LIST:
                endless_list(conn)
            elif cmd == "LIST":
                conn.sendall(b"+OK\r\n1\r\n.\r\n" if NO_SIZE else b"+OK\r\n1 200000\r\n.\r\n")
            elif cmd == "UIDL":
                conn.sendall(b"+OK\r\n1 cut-1\r\n.\r\n")
            elif cmd.startswith("TOP"):
                conn.sendall(b"+OK\r\n" + HEAD + b".\r\n")
            elif cmd.startswith("RETR") and ENDLESS_RETR:
                endless_retr(conn)
            elif cmd.startswith("RETR"):
                conn.sendall(b"+OK 200000 octets\r\n" + HEAD +
                             b"Content-Type: image/jpeg; name=\"a.jpg\"\r\n\r\n" + b"QUFB" * 2000)
                break
            elif cmd.startswith("QUIT"):
                conn.sendall(b"+OK\r\n")
                break
            else:
                conn.sendall(b"-ERR\r\n")
    except OSError:
        pass  # the client hung up on a reply it would not take whole
    f.close()
    try:
        conn.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    conn.close()
