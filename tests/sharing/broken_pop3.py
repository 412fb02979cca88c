#!/usr/bin/python3
"""A POP3 server that breaks off in the middle of every RETR, as a dropped line does.
Prints "READY <port>"; serves one message of the size it announces, never all of it."""
import socket, sys

srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", 0))
srv.listen(5)
print(f"READY {srv.getsockname()[1]}", flush=True)
HEAD = b"From: Ana <ana@example.com>\r\nSubject: cortada\r\n\r\n"
while True:
    conn, _ = srv.accept()
    f = conn.makefile("rb")
    conn.sendall(b"+OK ready\r\n")
    for raw in f:
        cmd = raw.strip().decode(errors="replace").upper()
        if cmd.startswith("CAPA"):
            conn.sendall(b"+OK\r\nUSER\r\nUIDL\r\nTOP\r\n.\r\n")
        elif cmd.startswith(("USER", "PASS", "NOOP", "DELE")):
            conn.sendall(b"+OK\r\n")
        elif cmd == "LIST":
            conn.sendall(b"+OK\r\n1 200000\r\n.\r\n")
        elif cmd == "UIDL":
            conn.sendall(b"+OK\r\n1 cut-1\r\n.\r\n")
        elif cmd.startswith("TOP"):
            conn.sendall(b"+OK\r\n" + HEAD + b".\r\n")
        elif cmd.startswith("RETR"):
            conn.sendall(b"+OK 200000 octets\r\n" + HEAD +
                         b"Content-Type: image/jpeg; name=\"a.jpg\"\r\n\r\n" + b"QUFB" * 2000)
            break
        elif cmd.startswith("QUIT"):
            conn.sendall(b"+OK\r\n")
            break
        else:
            conn.sendall(b"-ERR\r\n")
    f.close()
    conn.shutdown(socket.SHUT_RDWR)
    conn.close()
