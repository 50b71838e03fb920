"""Reads messages with Python's email package (policy.default) and prints what a reader sees.

  mail_check.py FILE...

For each file, tab-separated lines; texts are written as UTF-8 in hexadecimal:
  FILE <name>
  LINES <bare CR or LF count> <longest line in bytes>
  DEFECT <where> <defect class>         one per defect of the message or a part
  HEADER <name> <hex of the decoded value>
  PART <content type> <disposition or -> <hex filename or -> <content-id or -> <md5> <size>
  TEXT <content type> <hex of the decoded text, LF line ends, without the last ones>
"""
import email
import hashlib
import sys
from email import policy


def hexed(text):
    return text.encode("utf-8").hex() if text else "-"


def check(path):
    data = open(path, "rb").read()
    print("FILE\t" + path)
    bare = data.replace(b"\r\n", b"").count(b"\r") + data.replace(b"\r\n", b"").count(b"\n")
    longest = max((len(line) for line in data.split(b"\r\n")), default=0)
    print("LINES\t%d\t%d" % (bare, longest))
    message = email.message_from_bytes(data, policy=policy.default)
    for name in ("From", "To", "CC", "Bcc", "Subject", "Organization", "Reply-To", "References",
                 "Message-ID", "Date", "Content-Type"):
        try:
            value = message[name]
        except Exception as e:  # a header the parser cannot read at all
            print("DEFECT\theader %s\t%s" % (name, type(e).__name__))
            continue
        if value is None:
            continue
        for defect in getattr(value, "defects", ()):
            print("DEFECT\theader %s\t%s" % (name, type(defect).__name__))
        print("HEADER\t%s\t%s" % (name, hexed(str(value))))
    for number, part in enumerate(message.walk()):
        for defect in part.defects:
            print("DEFECT\tpart %d\t%s" % (number, type(defect).__name__))
        for name in part.keys():
            value = part[name]
            for defect in getattr(value, "defects", ()):
                print("DEFECT\tpart %d %s\t%s" % (number, name, type(defect).__name__))
        if part.is_multipart():
            print("MULTIPART\t" + part.get_content_type())
            continue
        payload = part.get_payload(decode=True) or b""
        print("PART\t%s\t%s\t%s\t%s\t%s\t%d" % (
            part.get_content_type(), part.get_content_disposition() or "-",
            hexed(part.get_filename()), part.get("Content-ID", "-"),
            hashlib.md5(payload).hexdigest(), len(payload)))
        if part.get_content_maintype() == "text":
            text = part.get_content().replace("\r\n", "\n").rstrip("\n")
            print("TEXT\t%s\t%s" % (part.get_content_type(), hexed(text)))


for file in sys.argv[1:]:
    check(file)
