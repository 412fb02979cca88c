#!/usr/bin/python3
"""POP3 servers that misbehave. Prints "READY <port>".

Without arguments: breaks off in the middle of every RETR, as a dropped line does; serves
one message of the size it announces, never all of it.

--maildrop DIR: a plain POP3 server of the messages in DIR (one file each, in name order;
the file name is the UIDL); DELE removes the file at QUIT. The messages carry what is
hostile. With --stall-retr, RETR sends the start of the message, prints "STALLED" and then
sends nothing more while the client stays connected."""
import os, socket, sys

srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", 0))
srv.listen(5)
print(f"READY {srv.getsockname()[1]}", flush=True)
HEAD = b"From: Ana <ana@example.com>\r\nSubject: cortada\r\n\r\n"


def serve_cut(conn, f):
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
            return
        elif cmd.startswith("QUIT"):
            conn.sendall(b"+OK\r\n")
            return
        else:
            conn.sendall(b"-ERR\r\n")


def stuffed(message):
    lines = message.split(b"\r\n")
    return b"\r\n".join(b"." + l if l.startswith(b".") else l for l in lines)


def serve_maildrop(conn, f, folder, stall):
    names = sorted(os.listdir(folder))
    messages = []
    for name in names:
        with open(os.path.join(folder, name), "rb") as m:
            messages.append(m.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))
    deleted = set()

    def message(arg):
        n = int(arg)
        return n, messages[n - 1]

    for raw in f:
        words = raw.strip().decode(errors="replace").split()
        cmd = words[0].upper() if words else ""
        try:
            if cmd == "CAPA":
                conn.sendall(b"+OK\r\nUSER\r\nUIDL\r\nTOP\r\n.\r\n")
            elif cmd in ("USER", "PASS", "NOOP", "RSET"):
                conn.sendall(b"+OK\r\n")
            elif cmd == "STAT":
                conn.sendall(b"+OK %d %d\r\n" % (len(messages), sum(map(len, messages))))
            elif cmd in ("LIST", "UIDL") and len(words) > 1:
                n, m = message(words[1])
                value = str(len(m)) if cmd == "LIST" else names[n - 1]
                conn.sendall(f"+OK {n} {value}\r\n".encode())
            elif cmd in ("LIST", "UIDL"):
                lines = [f"{n} {len(m) if cmd == 'LIST' else names[n - 1]}"
                         for n, m in enumerate(messages, 1)]
                conn.sendall(("+OK\r\n" + "".join(l + "\r\n" for l in lines) + ".\r\n").encode())
            elif cmd == "TOP":
                n, m = message(words[1])
                conn.sendall(b"+OK\r\n" + stuffed(m.split(b"\r\n\r\n")[0]) + b"\r\n\r\n.\r\n")
            elif cmd == "RETR":
                n, m = message(words[1])
                if stall:
                    conn.sendall(b"+OK %d octets\r\n" % len(m) + stuffed(m)[:2000])
                    print("STALLED", flush=True)
                    for rest in f:  # silent until the client leaves
                        if rest.strip().upper() == b"QUIT":
                            conn.sendall(b"+OK\r\n")
                            return
                    return
                conn.sendall(b"+OK %d octets\r\n" % len(m) + stuffed(m) + b"\r\n.\r\n")
            elif cmd == "DELE":
                n, _ = message(words[1])
                deleted.add(n)
                conn.sendall(b"+OK\r\n")
            elif cmd == "QUIT":
                for n in deleted:
                    os.remove(os.path.join(folder, names[n - 1]))
                conn.sendall(b"+OK\r\n")
                return
            else:
                conn.sendall(b"-ERR\r\n")
        except (IndexError, ValueError):
            conn.sendall(b"-ERR no such message\r\n")


while True:
    conn, _ = srv.accept()
    f = conn.makefile("rb")
    conn.sendall(b"+OK ready\r\n")
    try:
        if "--maildrop" in sys.argv:
            serve_maildrop(conn, f, sys.argv[sys.argv.index("--maildrop") + 1],
                           "--stall-retr" in sys.argv)
        else:
            serve_cut(conn, f)
    except OSError:
        pass
    f.close()
    try:
        conn.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    conn.close()
