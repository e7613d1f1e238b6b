#!/usr/bin/python3
"""An FTP server for the delivery tests: pyftpdlib on 127.0.0.1 with one login, writable, that
prints the name of every command it receives ("CMD USER", never an argument), optionally with
explicit TLS (AUTH TLS) required for the login and the data connections. Debian's python3.

usage: ftp_peer.py --dir DIR --user U --password P [--tls-cert FILE --tls-key FILE] [--port 0]

Standard output: ">>> starting FTP server on 127.0.0.1:PORT" once listening (pyftpdlib's own
line), then "CMD <name>" per command.
"""
import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def logged(base):
    class Handler(base):
        def pre_process_command(self, line, cmd, arg):
            sys.stdout.write("CMD %s\n" % cmd)
            sys.stdout.flush()
            return super().pre_process_command(line, cmd, arg)
    return Handler


class EarlyTlsDTPHandler(TLS_DTPHandler):
    """A data connection whose client starts TLS as soon as it connects, before the transfer
    command has come (as curl does): pyftpdlib would close a data connection that is readable
    before its transfer begins, so the handshake is let through and the channel waits."""

    def readable(self):
        if getattr(self, "_ssl_accepting", False) or self._ssl_want_read:
            return True
        if not self.receive and not self._initialized:
            return False
        return self.receive


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--dir", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--tls-cert")
    p.add_argument("--tls-key")
    a = p.parse_args()
    logging.basicConfig(stream=sys.stdout, level=logging.INFO, format="%(message)s")
    authorizer = DummyAuthorizer()
    authorizer.add_user(a.user, a.password, a.dir, perm="elradfmwMT")
    if a.tls_cert:
        handler = logged(TLS_FTPHandler)
        # A client resumes the control connection's TLS session on the data connections (as
        # curl does): the context needs a session ID context for that, which pyftpdlib's own
        # context lacks.
        from OpenSSL import SSL
        context = SSL.Context(SSL.TLS_METHOD)
        context.set_session_id(b"ftp_peer")
        context.use_certificate_chain_file(a.tls_cert)
        context.use_privatekey_file(a.tls_key)
        handler.ssl_context = context
        handler.dtp_handler = EarlyTlsDTPHandler
        handler.tls_control_required = True
        handler.tls_data_required = True
    else:
        handler = logged(FTPHandler)
    handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", a.port), handler)
    server.serve_forever()


if __name__ == "__main__":
    main()
