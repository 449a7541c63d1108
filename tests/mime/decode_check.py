#!/usr/bin/python3
"""Reads messages the way a mail reader does, with Python's email package.

stdin:  JSON list of {"id", "charset", "headers": [names], "message": raw text}
stdout: JSON list of {"id", "headers": {name: entry}, "body": entry}, where an
        entry holds "text" (decoded) or, for a charset Python has no codec
        for, "hex" (the bytes the transfer encoding gave), and for headers
        "defects" (names of the parser's defect classes).
Charset names Python does not know are looked up in ALIASES.
"""
import codecs
import email
import email.errors
import email.header
import email.policy
import json
import sys

# Python knows the Windows Thai table only as cp874.
ALIASES = {"windows-874": "cp874"}


def lookup(name):
    try:
        return codecs.lookup(name).name, True
    except LookupError:
        alias = ALIASES.get(name.lower())
        return (codecs.lookup(alias).name, False) if alias else (None, False)


def header_entry(parsed, raw, name, codec, direct):
    header = parsed[name]
    # Not knowing the charset by its name is the one defect expected then.
    e = {"defects": [type(d).__name__ for d in header.defects
                     if direct or not isinstance(d, email.errors.CharsetError)]}
    if direct:
        e["text"] = str(header)
        return e
    # Without a codec of that name the modern parser keeps no bytes; the
    # classic decoder hands them over.
    data = b"".join(part if isinstance(part, bytes) else part.encode("ascii")
                    for part, _ in email.header.decode_header(raw[name]))
    e.update({"text": data.decode(codec)} if codec else {"hex": data.hex()})
    return e


def body_entry(parsed, codec):
    data = parsed.get_payload(decode=True)
    return {"text": data.decode(codec)} if codec else {"hex": data.hex()}


def main():
    out = []
    for case in json.load(sys.stdin):
        data = case["message"].encode("ascii")
        parsed = email.message_from_bytes(data, policy=email.policy.default)
        raw = email.message_from_bytes(data, policy=email.policy.compat32)
        codec, direct = lookup(case["charset"])
        result = {"id": case["id"], "headers": {}, "body": body_entry(parsed, codec)}
        for name in case["headers"]:
            result["headers"][name] = header_entry(parsed, raw, name, codec, direct)
        out.append(result)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
