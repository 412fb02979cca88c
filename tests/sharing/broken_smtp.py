#!/usr/bin/python3
"""An SMTP server that drops the line in the middle of every message, as a broken
connection does; with --bad-tls it offers STARTTLS and then answers the TLS handshake
with plain text. Prints "READY <port>"."""
import socket, sys, time

BAD_TLS = "--bad-tls" in sys.argv

srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", 0))
srv.listen(5)
print(f"READY {srv.getsockname()[1]}", flush=True)
while True:
    conn, _ = srv.accept()
    f = conn.makefile("rb")
    conn.sendall(b"220 localhost ready\r\n")
    for raw in f:
        cmd = raw.strip().upper()
        if cmd.startswith((b"EHLO", b"HELO")):
            conn.sendall(b"250-localhost\r\n250 STARTTLS\r\n" if BAD_TLS else b"250 localhost\r\n")
        elif cmd == b"STARTTLS":
            conn.sendall(b"220 go ahead\r\n")
            conn.sendall(b"this is not TLS at all\r\n" * 20)
            time.sleep(2)  # the client reads the answer as a handshake, not a dropped line
            break
        elif cmd.startswith((b"MAIL", b"RCPT", b"RSET", b"NOOP")):
            conn.sendall(b"250 OK\r\n")
        elif cmd == b"DATA":
            conn.sendall(b"354 go on\r\n")
            f.read(2000)
            break
        elif cmd == b"QUIT":
            conn.sendall(b"221 bye\r\n")
            break
        else:
            conn.sendall(b"502 no\r\n")
    f.close()
    conn.shutdown(socket.SHUT_RDWR)
    conn.close()
