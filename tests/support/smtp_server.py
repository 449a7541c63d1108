#!/usr/bin/python3
"""A real SMTP server for the delivery tests, on 127.0.0.1 and a port the
system picks. Prints "PORT <n>" on standard output once it is listening, then
serves until it is killed.

Every accepted message is written to --dir as NNNN.eml (the bytes of the DATA
phase with dot-stuffing undone) and NNNN.json (envelope sender, recipients,
their parameters, the authenticated user, whether the session was under TLS).
The .json file is written last, by a rename, so a reader that sees it finds
the whole message.
"""

import argparse
import asyncio
import base64
import hmac
import json
import os
import secrets
import ssl
import sys

try:
    from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword, MISSING
except ImportError as e:  # the C++ side turns this exit code into a skip
    print("aiosmtpd missing: %s" % e, file=sys.stderr)
    sys.exit(3)


class Handler:
    def __init__(self, folder, user, password, refuse_relay=False):
        self.folder = folder
        self.refuse_relay = refuse_relay
        self.user = user.encode() if user is not None else None
        self.password = password.encode() if password is not None else None
        self.count = 0

    def authenticator(self, server, session, envelope, mechanism, auth_data):
        ok = (self.user is not None and isinstance(auth_data, LoginPassword)
              and auth_data.login == self.user and auth_data.password == self.password)
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

    # aiosmtpd names a mechanism after the method: auth_CRAM__MD5 is CRAM-MD5.
    async def auth_CRAM__MD5(self, server, args):
        if len(args) > 1:
            await server.push("501 5.5.2 CRAM-MD5 takes no initial response")
            return AuthResult(success=False, handled=True)
        challenge = ("<%s.%d@localhost>" % (secrets.token_hex(8), os.getpid())).encode()
        response = await server.challenge_auth(challenge)
        if response is MISSING:
            return AuthResult(success=False, handled=True)
        login, _, digest = response.partition(b" ")
        if self.user is None or login != self.user:
            return AuthResult(success=False, handled=False)
        expected = hmac.new(self.password, challenge, "md5").hexdigest().encode()
        ok = hmac.compare_digest(digest.lower(), expected)
        return AuthResult(success=ok, handled=False,
                          auth_data=LoginPassword(login, b"") if ok else None)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        # A server that relays only for its own users: nobody is accepted
        # before the session has authenticated.
        if self.refuse_relay and not session.authenticated:
            return "550 5.7.1 Relaying denied"
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "%04d" % self.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        login = session.login_data
        if isinstance(login, bytes):
            login = login.decode("utf-8", "replace")
        meta = {
            "from": envelope.mail_from,
            "to": envelope.rcpt_tos,
            "mail_options": envelope.mail_options,
            "rcpt_options": envelope.rcpt_options,
            "login": login,
            "tls": server.transport.get_extra_info("ssl_object") is not None,
            "helo": session.host_name,
        }
        with open(base + ".json.tmp", "w") as f:
            json.dump(meta, f)
        os.rename(base + ".json.tmp", base + ".json")
        return "250 2.0.0 Message accepted"


class PipeliningHandler(Handler):
    """Offers PIPELINING (RFC 2920). aiosmtpd reads and answers commands one
    after another however they arrive, so a pipelined client is served as
    it is; only the offer is missing."""

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        return responses[:-1] + ["250-PIPELINING", responses[-1]]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--auth-required", action="store_true")
    p.add_argument("--refuse-relay-unauthenticated", action="store_true")
    p.add_argument("--auth-require-tls", action="store_true")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--starttls", action="store_true")
    p.add_argument("--require-starttls", action="store_true")
    p.add_argument("--implicit-tls", action="store_true")
    p.add_argument("--size-limit", type=int, default=33554432)
    p.add_argument("--hostname", default="localhost")
    p.add_argument("--pipelining", action="store_true")
    a = p.parse_args()

    context = None
    if a.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)

    handler = (PipeliningHandler if a.pipelining else Handler)(
        a.dir, a.user, a.password, a.refuse_relay_unauthenticated)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def factory():
        return SMTP(
            handler,
            hostname=a.hostname,
            data_size_limit=a.size_limit,
            tls_context=context if a.starttls else None,
            require_starttls=a.require_starttls,
            auth_required=a.auth_required,
            # Under implicit TLS the whole session is encrypted, but aiosmtpd
            # only knows about STARTTLS: let it offer AUTH there.
            auth_require_tls=a.auth_require_tls and not a.implicit_tls,
            authenticator=handler.authenticator,
            loop=loop,
        )

    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=0, ssl=context if a.implicit_tls else None))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    main()
