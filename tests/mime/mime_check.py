#!/usr/bin/python3
"""Parses written messages the way a mail reader does, with Python's email package.

stdin:  JSON list of {"id", "message": base64 of the raw message as sent
        (dot-stuffed, ending with the end-of-data line)}
stdout: JSON list of {"id", "tree": part, "headers", "decoded", "addresses",
        "header_defects"}, where a part is
        {"type", "disposition", "filename", "cid", "charset", "defects",
         "transfer", "children": [parts]} for multiparts, and for leaves also
        "text" (text parts, decoded with their charset) or "sha256" and
        "size" of the decoded payload (everything else), and for
        quoted-printable leaves "qp_longest", the longest encoded line.
        "headers" are the raw values, "decoded" the values as the modern
        parser reads them, "addresses" [display name, address] pairs of To
        and From.
"""
import base64
import email
import email.policy
import hashlib
import json
import sys


def unstuff(raw):
    # Undo SMTP transparency and drop the end-of-data line, as a server does.
    lines = raw.split(b"\r\n")
    assert lines[-2:] == [b".", b""], "no end-of-data line"
    lines = lines[:-2]
    return b"\r\n".join(l[1:] if l.startswith(b".") else l for l in lines) + b"\r\n"


def part(msg):
    p = {
        "type": msg.get_content_type(),
        "disposition": msg.get_content_disposition(),
        "filename": msg.get_filename(),
        "cid": msg.get("Content-ID"),
        "charset": msg.get_content_charset(),
        "defects": [type(d).__name__ for d in msg.defects],
        "transfer": (msg.get("Content-Transfer-Encoding") or "").lower(),
    }
    if msg.is_multipart():
        p["children"] = [part(c) for c in msg.get_payload()]
        return p
    if p["transfer"] == "quoted-printable":
        p["qp_longest"] = max((len(l) for l in msg.get_payload().splitlines()), default=0)
    data = msg.get_payload(decode=True)
    if msg.get_content_maintype() == "text" and msg.get_filename() is None:
        p["text"] = data.decode(msg.get_content_charset() or "ascii")
    else:
        p["sha256"] = hashlib.sha256(data).hexdigest()
        p["size"] = len(data)
    return p


def main():
    out = []
    for case in json.load(sys.stdin):
        raw = unstuff(base64.b64decode(case["message"]))
        msg = email.message_from_bytes(raw, policy=email.policy.compat32)
        modern = email.message_from_bytes(raw, policy=email.policy.default)
        addresses, defects = {}, []
        for name in ("To", "From"):
            header = modern[name]
            if header is None:
                continue
            defects += [type(d).__name__ for d in header.defects]
            addresses[name] = [[a.display_name, a.addr_spec] for a in header.addresses]
        out.append({"id": case["id"], "tree": part(msg),
                    "headers": {k: str(v) for k, v in msg.items()},
                    "decoded": {k: str(v) for k, v in modern.items()},
                    "addresses": addresses, "header_defects": defects})
    json.dump(out, sys.stdout)


main()
