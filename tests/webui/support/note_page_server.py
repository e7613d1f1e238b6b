#!/usr/bin/env python3
"""A small web server for the embedded browser's tests, on 127.0.0.1: the note-details page with
the element ids the note-details form reads, a sign-in link that ends in the OAuth callback, and
a forum page behind an HTTP Basic guest login. Standard library only; one line per request on
standard output ("REQUEST <method> <path> host=<host> auth=<none|ok|refused>"), never a login.

The page's values come from its query, so that each test chooses them: email, notebook, tags
(the chosen tags, as the tags box keeps them in as-values-1), existing (the account's tags:
editTagsHidden; absent when "existing" is not given), comment, status, tagsid (the tags input's
id, "as-input-1" by default; "none": no tags input).

usage: note_page_server.py [--port N] [--guest-user U --guest-password P]
Prints "LISTENING <port>" once it listens; serves until it is ended.
"""
import argparse
import base64
import html
import http.server
import threading
import urllib.parse

PAGE = "/select-evernote-note-details.php"


def note_page(q):
    def v(name, default=""):
        return html.escape(q.get(name, [default])[0], quote=True)
    tags_id = q.get("tagsid", ["as-input-1"])[0]
    parts = ["<!doctype html><html><head><meta charset='utf-8'><title>Note details</title>",
             "<style>body{font:16px sans-serif;margin:12px} input,select{margin:4px}</style>",
             "</head><body><h1>Note details</h1>",
             "<label>E-mail <input id='emailAddress' value='%s'></label><br>" % v("email"),
             "<label>Notebook <select id='everNotebooks'>"]
    notebook = q.get("notebook", ["Robots"])[0]
    for name in sorted({"Robots", "Travel", notebook}):
        sel = " selected" if name == notebook else ""
        e = html.escape(name, quote=True)
        parts.append("<option value='%s'%s>%s</option>" % (e, sel, e))
    parts.append("</select></label><br>")
    if tags_id != "none":
        n = tags_id.rsplit("-", 1)[-1]
        parts.append("<label>Tags <input name='editEvernoteTags' id='%s'></label>" %
                     html.escape(tags_id, quote=True))
        parts.append("<input type='hidden' id='as-values-%s' value='%s'><br>" %
                     (html.escape(n, quote=True), v("tags")))
    parts.append("<input type='hidden' id='editCommentHidden' value='%s'>" % v("comment"))
    parts.append("<input type='hidden' id='editUserStatusHidden' value='%s'>" %
                 v("status", "Free"))
    if "existing" in q:
        parts.append("<input type='hidden' id='editTagsHidden' value='%s'>" % v("existing"))
    parts.append("<p><a id='signIn' href='/signin'>Sign in to the note service</a></p>")
    parts.append("<p><a id='foreign' href='http://localhost:%d/elsewhere.html'>Elsewhere</a></p>"
                 % PORT)
    parts.append("<button type='button' id='recordButton'>Record</button> ")
    parts.append("<button type='button' id='cancelButton'>Cancel</button>")
    parts.append("</body></html>")
    return "".join(parts)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)

    def auth_state(self):
        line = self.headers.get("Authorization")
        if not line:
            return "none"
        if not GUEST or not line.startswith("Basic "):
            return "refused"
        try:
            given = base64.b64decode(line[6:]).decode("utf-8")
        except Exception:
            return "refused"
        return "ok" if given == GUEST else "refused"

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        q = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        auth = self.auth_state()
        with LOCK:
            print("REQUEST GET %s host=%s auth=%s" % (self.path, self.headers.get("Host"), auth),
                  flush=True)
        if url.path == PAGE:
            self.reply(200, note_page(q))
        elif url.path == "/signin":
            self.reply(302, "", [("Location", "/oauth/callback.php?user_id=u%2042"
                                  "&oauth_token=tok%26en&oauth_verifier=ver1")])
        elif url.path == "/oauth/callback.php":
            self.reply(200, "<!doctype html><title>Signed in</title><p id='done'>Signed in</p>")
        elif url.path == "/talk/":
            if auth == "ok":
                self.reply(200, "<!doctype html><title>Forum</title><h1 id='forum'>Support "
                           "forum</h1><p>Ask us anything.</p>")
            else:
                self.reply(401, "<!doctype html><title>Login</title><p>Login needed</p>",
                           [("WWW-Authenticate", 'Basic realm="forum"')])
        else:
            self.reply(404, "<!doctype html><title>Not here</title>")


def main():
    global PORT, GUEST
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--guest-user", default="")
    p.add_argument("--guest-password", default="")
    a = p.parse_args()
    GUEST = "%s:%s" % (a.guest_user, a.guest_password) if a.guest_user else ""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), Handler)
    server.daemon_threads = True
    PORT = server.server_address[1]
    print("LISTENING %d" % PORT, flush=True)
    server.serve_forever()  # until the test that started it ends it


LOCK = threading.Lock()
PORT = 0
GUEST = ""

if __name__ == "__main__":
    main()
