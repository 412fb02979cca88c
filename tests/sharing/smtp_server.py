#!/usr/bin/python3
"""SMTP server for the sharing tests: aiosmtpd on 127.0.0.1 with AUTH LOGIN/PLAIN over
plain TCP for one user, storing every accepted message in a Maildir (where the POP3
server of the same test reads it). Prints "READY <port>" once listening.

usage: smtp_server.py --maildir DIR [--port 0] [--user U] [--password P]
"""
import argparse, asyncio, logging, mailbox, os, signal, sys, warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

warnings.filterwarnings("ignore")


class Store:
    def __init__(self, path):
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(path, sub), exist_ok=True)
        self.box = mailbox.Maildir(path, create=False)
        self.path = path

    async def handle_DATA(self, server, session, envelope):
        data = (envelope.original_content or envelope.content).replace(b"\r\n", b"\n")
        key = self.box.add(data)
        # The POP3 server runs as another user when the tests run as root.
        for sub in ("new", "cur", "tmp"):
            for name in os.listdir(os.path.join(self.path, sub)):
                try:
                    os.chmod(os.path.join(self.path, sub, name), 0o666)
                except OSError:
                    pass
        print(f"STORED {key} to={','.join(envelope.rcpt_tos)}", file=sys.stderr, flush=True)
        return "250 OK message accepted"


def authenticator_for(user, password):
    u, p = user.encode(), password.encode()

    def check(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == u
              and auth_data.password == p)
        # handled=False on failure, or aiosmtpd sends no reply at all
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)
    return check


async def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--maildir", required=True)
    ap.add_argument("--user", default="ana@example.com")
    ap.add_argument("--password", default="secret")
    a = ap.parse_args()
    logging.basicConfig(level=logging.ERROR, stream=sys.stderr)
    store = Store(a.maildir)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(store, hostname="localhost", auth_required=True, auth_require_tls=False,
                     authenticator=authenticator_for(a.user, a.password),
                     data_size_limit=200 * 1024 * 1024, loop=loop),
        host="127.0.0.1", port=a.port)
    print(f"READY {server.sockets[0].getsockname()[1]}", flush=True)
    stop = loop.create_future()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, lambda: stop.done() or stop.set_result(None))
    await stop
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
