#!/usr/bin/python3
"""An SMTP server that drops the line in the middle of every message, as a broken
connection does; with --bad-tls it offers STARTTLS and then answers the TLS handshake
with plain text. Prints "READY <port>".

Other misbehaviours, one per option:
  --reject-data        takes the whole message, then refuses it with a 554 reply;
  --reject-rcpt        refuses the recipient with a 550 reply;
  --silent-after-data  takes the whole message and never answers (until the client goes);
  --silent-at-data     never answers the DATA command (until the client goes)."""
import socket, sys, time

BAD_TLS = "--bad-tls" in sys.argv
REJECT_DATA = "--reject-data" in sys.argv
REJECT_RCPT = "--reject-rcpt" in sys.argv
SILENT_AFTER_DATA = "--silent-after-data" in sys.argv
SILENT_AT_DATA = "--silent-at-data" in sys.argv


def read_message(f):
    for raw in f:
        if raw == b".\r\n":
            return True
    return False


srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", 0))
srv.listen(5)
print(f"READY {srv.getsockname()[1]}", flush=True)
while True:
    conn, _ = srv.accept()
    f = conn.makefile("rb")
    conn.sendall(b"220 localhost ready\r\n")
    try:
        for raw in f:
            cmd = raw.strip().upper()
            if cmd.startswith((b"EHLO", b"HELO")):
                conn.sendall(b"250-localhost\r\n250 STARTTLS\r\n" if BAD_TLS else b"250 localhost\r\n")
            elif cmd == b"STARTTLS":
                conn.sendall(b"220 go ahead\r\n")
                conn.sendall(b"this is not TLS at all\r\n" * 20)
                time.sleep(2)  # the client reads the answer as a handshake, not a dropped line
                break
            elif cmd.startswith(b"RCPT") and REJECT_RCPT:
                address = raw.strip()[8:].decode(errors="replace")
                conn.sendall(f"550-5.1.1 {address}: no such user here\r\n"
                             "550 5.1.1 try another address\r\n".encode())
            elif cmd.startswith((b"MAIL", b"RCPT", b"RSET", b"NOOP")):
                conn.sendall(b"250 OK\r\n")
            elif cmd == b"DATA" and SILENT_AT_DATA:
                while conn.recv(4096):
                    pass
                break
            elif cmd == b"DATA" and (REJECT_DATA or SILENT_AFTER_DATA):
                conn.sendall(b"354 go on\r\n")
                read_message(f)
                if SILENT_AFTER_DATA:
                    while conn.recv(4096):
                        pass
                    break
                conn.sendall(b"554 5.7.1 Message rejected: looks like spam\r\n")
            elif cmd == b"DATA":
                conn.sendall(b"354 go on\r\n")
                f.read(2000)
                break
            elif cmd == b"QUIT":
                conn.sendall(b"221 bye\r\n")
                break
            else:
                conn.sendall(b"502 no\r\n")
    except OSError:
        pass
    f.close()
    try:
        conn.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    conn.close()
