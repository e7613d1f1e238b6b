#!/usr/bin/python3
"""Reads one received message with Python's email package, for the delivery tests' checks.

usage: mail_summary.py MESSAGE.eml OUTDIR

Prints "content-type <type>", "from <header>", "to <header>", "subject <header>", then one line
per leaf part in order, "part <n> <content-type> <file name or -> <bytes>", and writes each
part's decoded content to OUTDIR/part-<n>.
"""
import email
import email.policy
import os
import sys


def main():
    path, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with open(path, "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.compat32)
    print("content-type %s" % message.get_content_type())
    for name in ("From", "To", "Subject"):
        print("%s %s" % (name.lower(), message.get(name, "")))
    n = 0
    for part in message.walk():
        if part.is_multipart():
            continue
        n += 1
        data = part.get_payload(decode=True) or b""
        with open(os.path.join(out, "part-%d" % n), "wb") as f:
            f.write(data)
        print("part %d %s %s %d" % (n, part.get_content_type(), part.get_filename() or "-",
                                    len(data)))


if __name__ == "__main__":
    main()
