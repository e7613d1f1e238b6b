#!/usr/bin/python3
"""A real SMTP server for the delivery tests: aiosmtpd's Controller with an authenticator, on a
loopback address. Run it with Debian's python3 (/usr/bin/python3), where python3-aiosmtpd lives.

usage: smtp_peer.py --listen 127.0.0.1:PORT --maildir DIR [--user U --password P]
                    [--require-auth LOGIN] [--tls-cert FILE --tls-key FILE]

  --listen          the address; port 0 picks a free one without a byte 255 (a movie job
                    file can not carry one)
  --maildir         every message received is written there as <n>.eml (n from 1), as it came
  --user/--password the one login the authenticator accepts
  --require-auth    mail is refused before a successful AUTH; only the named mechanism is offered
  --tls-cert/-key   STARTTLS offered and required before AUTH and MAIL

Standard output, one flushed line each: "ready port=N" once listening, then a line per event:
"EHLO <name>", "STARTTLS", "AUTH <mechanism> ok|bad user=<name>" (never a password),
"MAIL FROM:<a>", "RCPT TO:<a>", "DATA <n>.eml <bytes>". SIGTERM or SIGINT ends it ("exit").
"""
import argparse
import os
import signal
import socket
import ssl
import sys
import threading
import warnings

# aiosmtpd warns of AUTH without TLS, which the plain peer offers on purpose.
warnings.simplefilter("ignore")
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

_lock = threading.Lock()


def say(line):
    with _lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


class Handler:
    def __init__(self, maildir):
        self.maildir = maildir
        self.count = 0

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        say("EHLO " + hostname)
        session.host_name = hostname
        return responses

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        say("MAIL FROM:<%s>" % address)
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        say("RCPT TO:<%s>" % address)
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        name = "%d.eml" % self.count
        data = envelope.original_content or envelope.content
        path = os.path.join(self.maildir, name)
        with open(path + ".part", "wb") as f:
            f.write(data)
        os.replace(path + ".part", path)
        say("DATA %s %d" % (name, len(data)))
        return "250 Message accepted for delivery"


class Authenticator:
    def __init__(self, user, password):
        self.user = user.encode() if user is not None else None
        self.password = password.encode() if password is not None else None

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and self.user is not None
              and auth_data.login == self.user and auth_data.password == self.password)
        name = auth_data.login.decode("latin-1") if isinstance(auth_data, LoginPassword) else "?"
        say("AUTH %s %s user=%s" % (mechanism, "ok" if ok else "bad", name))
        return AuthResult(success=ok, handled=False)


class PeerSMTP(SMTP):
    async def smtp_STARTTLS(self, arg):
        say("STARTTLS")
        return await super().smtp_STARTTLS(arg)


class PeerController(Controller):
    """The Controller on a socket bound before it starts, so that port 0 is a real free port."""

    def __init__(self, handler, sock, only_mechanism, **kwargs):
        self.sock = sock
        self.only_mechanism = only_mechanism
        super().__init__(handler, hostname=sock.getsockname()[0], port=sock.getsockname()[1],
                         **kwargs)

    def factory(self):
        server = PeerSMTP(self.handler, **self.SMTP_kwargs)
        if self.only_mechanism:
            keep = self.only_mechanism.upper()
            for name in list(server._auth_methods):
                if name.upper() != keep:
                    del server._auth_methods[name]
        return server

    def _create_server(self):
        return self.loop.create_server(self._factory_invoker, sock=self.sock)


def carried_by_a_job_file(port):
    """The movie job file reads every byte 255 back as 0: the movie maker mails only to a port
    without one."""
    return (port & 0xFF) != 0xFF and (port >> 8) != 0xFF


def bind_listening(host, port):
    """A listening socket on the port; for port 0 a free one that a movie job file carries (the
    sockets of ports it does not are held until one is found, so that none comes again)."""
    refused = []
    try:
        while True:
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            sock.bind((host, port))
            if port or carried_by_a_job_file(sock.getsockname()[1]):
                sock.listen(16)
                return sock
            refused.append(sock)
    finally:
        for s in refused:
            s.close()


def main():
    import logging
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--listen", required=True)
    p.add_argument("--maildir", required=True)
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--require-auth", metavar="MECHANISM")
    p.add_argument("--tls-cert")
    p.add_argument("--tls-key")
    a = p.parse_args()
    host, _, port = a.listen.rpartition(":")
    if not host.startswith("127."):
        p.error("--listen takes a 127.x address only")
    os.makedirs(a.maildir, exist_ok=True)

    tls = None
    if a.tls_cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(a.tls_cert, a.tls_key)
    sock = bind_listening(host, int(port))
    kwargs = dict(
        authenticator=Authenticator(a.user, a.password),
        auth_required=bool(a.require_auth),
        auth_require_tls=bool(tls),
        tls_context=tls,
        require_starttls=bool(tls),
        server_hostname="smtp-peer",
        # A movie and its sound, Base64-encoded, run past aiosmtpd's default 32 MiB.
        data_size_limit=256 * 1024 * 1024,
    )
    controller = PeerController(Handler(a.maildir), sock, a.require_auth, **kwargs)
    controller.start()
    say("ready port=%d" % sock.getsockname()[1])
    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    signal.signal(signal.SIGINT, lambda *_: done.set())
    while not done.wait(3600):
        pass
    controller.stop()
    say("exit")


if __name__ == "__main__":
    main()
