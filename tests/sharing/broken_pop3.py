#!/usr/bin/python3
"""A POP3 server that breaks off in the middle of every RETR, as a dropped line does.
Prints "READY <port>"; serves one message of the size it announces, never all of it.

Other misbehaviours, one per option:
  --endless-retr      RETR goes on far past the size LIST announced (8 MB where 200 000
                      bytes were announced), then ends as if all were well;
  --no-size           LIST gives the message number without a size (with --endless-retr);
  --endless-list      a LIST line that never ends (72 MB of digits);
  --mailbox KIND JPEG a mailbox whose server does not keep UIDL ids unique, holding JPEG as
                      attachment; see serve_mailbox.
  --maildrop DIR      a plain POP3 server of the messages in DIR (one file each, in name
                      order; the file name is the UIDL); DELE removes the file at QUIT. The
                      messages carry what is hostile. With --stall-retr, RETR sends the start
                      of the message, prints "STALLED" and then sends nothing more while the
                      client stays connected.
Every DELE of the default server is printed as "DELE <n>"."""
import base64, os, socket, sys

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


def message(name, date, jpeg):
    body = base64.encodebytes(jpeg).replace(b"\n", b"\r\n")
    return (b"From: Ana <ana@example.com>\r\nTo: bruno@example.com\r\nSubject: foto\r\n"
            b"Date: " + date.encode() + b"\r\nMIME-Version: 1.0\r\n"
            b"Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
            b"--B\r\nContent-Type: text/plain\r\n\r\nOla\r\n"
            b"--B\r\nContent-Type: image/jpeg\r\n"
            b"Content-Disposition: attachment; filename=\"" + name.encode() + b"\"\r\n"
            b"Content-Transfer-Encoding: base64\r\n\r\n" + body + b"--B--\r\n")


def serve_mailbox(kind, jpeg_file):
    """Messages deleted go at QUIT; when a QUIT empties the mailbox, the next batch arrives
    under the ids of the one before. "repeated": two messages per batch under one id, of one
    size and date ("b<batch>-1.jpg", "b<batch>-2.jpg"); "reused": one message per batch
    ("b<batch>.jpg"), of the same id and size as the one before but another date. Prints
    "RETR <file>", and "UNREAD-DELE <file>" for a message deleted without having been
    retrieved in that session."""
    jpeg = open(jpeg_file, "rb").read()
    batch = [0]

    def next_batch():
        batch[0] += 1
        b = batch[0]
        if kind == "repeated":
            date = "Mon, 1 Jun 2026 10:00:00 +0000"
            return [("dup", f"b{b}-1.jpg", message(f"b{b}-1.jpg", date, jpeg)),
                    ("dup", f"b{b}-2.jpg", message(f"b{b}-2.jpg", date, jpeg))]
        date = f"Mon, 1 Jun 2026 10:00:0{b % 10} +0000"
        return [("same", f"b{b}.jpg", message(f"b{b}.jpg", date, jpeg))]

    box = next_batch()
    while True:
        conn, _ = srv.accept()
        f = conn.makefile("rb")
        conn.sendall(b"+OK ready\r\n")
        marked, retrieved = set(), set()
        try:
            for raw in f:
                words = raw.strip().decode(errors="replace").split()
                cmd = words[0].upper() if words else ""
                arg = int(words[1]) if len(words) > 1 and words[1].isdigit() else 0
                if cmd == "CAPA":
                    conn.sendall(b"+OK\r\nUSER\r\nUIDL\r\nTOP\r\n.\r\n")
                elif cmd in ("USER", "PASS", "NOOP"):
                    conn.sendall(b"+OK\r\n")
                elif cmd == "STAT":
                    conn.sendall(f"+OK {len(box)} {sum(len(m[2]) for m in box)}\r\n".encode())
                elif cmd == "LIST":
                    lines = "".join(f"{i + 1} {len(m[2])}\r\n" for i, m in enumerate(box))
                    conn.sendall(b"+OK\r\n" + lines.encode() + b".\r\n")
                elif cmd == "UIDL":
                    lines = "".join(f"{i + 1} {m[0]}\r\n" for i, m in enumerate(box))
                    conn.sendall(b"+OK\r\n" + lines.encode() + b".\r\n")
                elif cmd in ("TOP", "RETR") and 1 <= arg <= len(box):
                    text = box[arg - 1][2]
                    if cmd == "TOP":
                        text = text[:text.index(b"\r\n\r\n") + 4]
                    else:
                        retrieved.add(arg)
                        print(f"RETR {box[arg - 1][1]}", flush=True)
                    conn.sendall(b"+OK\r\n" + text + b".\r\n")
                elif cmd == "DELE" and 1 <= arg <= len(box):
                    if arg not in retrieved:
                        print(f"UNREAD-DELE {box[arg - 1][1]}", flush=True)
                    marked.add(arg)
                    conn.sendall(b"+OK\r\n")
                elif cmd == "QUIT":
                    box = [m for i, m in enumerate(box) if i + 1 not in marked]
                    if not box:
                        box = next_batch()
                    conn.sendall(b"+OK\r\n")
                    break
                else:
                    conn.sendall(b"-ERR\r\n")
        except OSError:
            pass
        f.close()
        conn.close()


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


if "--mailbox" in sys.argv:
    at = sys.argv.index("--mailbox")
    serve_mailbox(sys.argv[at + 1], sys.argv[at + 2])

if "--maildrop" in sys.argv:
    while True:
        conn, _ = srv.accept()
        f = conn.makefile("rb")
        conn.sendall(b"+OK ready\r\n")
        try:
            serve_maildrop(conn, f, sys.argv[sys.argv.index("--maildrop") + 1],
                           "--stall-retr" in sys.argv)
        except OSError:
            pass
        f.close()
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()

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
