#!/usr/bin/python3
"""A plain SMTP server for large messages: reads the message text in large blocks instead
of line by line (as aiosmtpd does, which takes many seconds for 100 MB), undoes the dot
stuffing and stores each message into a Maildir's "new" folder. No authentication is
asked for. Prints "READY <port>".

usage: bulk_smtp.py --maildir DIR
"""
import os, socket, sys, time

maildir = sys.argv[sys.argv.index("--maildir") + 1]
srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", 0))
srv.listen(5)
print(f"READY {srv.getsockname()[1]}", flush=True)
count = 0


def unstuff(part):
    """Undoes the dot stuffing of whole lines; part begins with the CRLF that ended the
    line before it."""
    return part.replace(b"\r\n..", b"\r\n.").replace(b"\r\n", b"\n")


def receive(f):
    """Writes the message text into the Maildir's "tmp" folder as it arrives, so that the
    answer after the final dot does not wait for a pass over the whole message."""
    global count
    count += 1
    name = f"{time.time():.6f}.bulk{os.getpid()}_{count}.localhost"
    tmp = os.path.join(maildir, "tmp", name)
    pending = b"\r\n"  # so that a first line starting with "." is unstuffed too
    first = True
    with open(tmp, "wb") as out:
        while True:
            block = f.read1(1 << 20)
            if not block:
                return False
            pending += block
            end = pending.find(b"\r\n.\r\n")
            cut = end + 2 if end >= 0 else pending.rfind(b"\r\n")
            if cut > 0:
                text = unstuff(pending[:cut])
                out.write(text[1:] if first else text)
                first = False
                pending = pending[cut:]
            if end >= 0:
                break
    os.chmod(tmp, 0o666)  # the POP3 server reads as another user when tests run as root
    os.rename(tmp, os.path.join(maildir, "new", name))
    return True


while True:
    conn, _ = srv.accept()
    f = conn.makefile("rb", buffering=1 << 20)
    conn.sendall(b"220 localhost ready\r\n")
    for raw in f:
        cmd = raw.strip().upper()
        if cmd.startswith((b"EHLO", b"HELO")):
            conn.sendall(b"250-localhost\r\n250 SIZE 1073741824\r\n")
        elif cmd.startswith((b"MAIL", b"RCPT", b"RSET", b"NOOP")):
            conn.sendall(b"250 OK\r\n")
        elif cmd == b"DATA":
            conn.sendall(b"354 go on\r\n")
            if not receive(f):
                break
            conn.sendall(b"250 OK message accepted\r\n")
        elif cmd == b"QUIT":
            conn.sendall(b"221 bye\r\n")
            break
        else:
            conn.sendall(b"502 no\r\n")
    f.close()
    conn.close()
