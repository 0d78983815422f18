#!/usr/bin/env python3
"""A real SMTP server on 127.0.0.1 for the tests and the demo (python3-aiosmtpd).

Security as a mail provider would set it up: --tls starttls offers STARTTLS and requires it,
--tls implicit speaks TLS from the first byte, --tls none offers no TLS at all (to prove that
the client refuses it). AUTH (PLAIN, LOGIN) is offered only over TLS and checks --user and the
password read from --password-file; each --refuse-recipient is refused at RCPT TO as an unknown
mailbox. Each accepted message is written to --out as
message-NNNN.json: envelope, headers, and per leaf part its type, file name and SHA-256 (text
parts also keep their text). Prints "listening PORT" when ready; stops on SIGTERM or when
stdin closes (--stop-on-stdin-eof).
"""
import argparse
import asyncio
import hashlib
import json
import os
import signal
import ssl
import sys
from email import policy
from email.parser import BytesParser

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Sink:
    def __init__(self, out_dir, refused):
        self.out_dir = out_dir
        self.refused = {address.lower() for address in refused}
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        message = BytesParser(policy=policy.default).parsebytes(envelope.content)
        parts = []
        for part in message.walk():
            if part.is_multipart():
                continue
            payload = part.get_payload(decode=True) or b""
            entry = {
                "type": part.get_content_type(),
                "charset": part.get_content_charset(),
                "filename": part.get_filename(),
                "disposition": part.get_content_disposition(),
                "sha256": hashlib.sha256(payload).hexdigest(),
                "size": len(payload),
            }
            if part.get_content_maintype() == "text" and not part.get_filename():
                entry["text"] = payload.decode(part.get_content_charset() or "utf-8", "replace")
            parts.append(entry)
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "authenticated": bool(session.authenticated),
            "content_type": message.get_content_type(),
            "headers": [[k, str(v)] for k, v in message.items()],
            "parts": parts,
        }
        self.count += 1
        name = os.path.join(self.out_dir, "message-%04d.json" % self.count)
        with open(name + ".tmp", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False, indent=1)
        os.replace(name + ".tmp", name)
        return "250 Message accepted"


class ImplicitTlsSMTP(SMTP):
    """aiosmtpd knows TLS only through STARTTLS; a connection that is TLS from the first byte
    counts as encrypted too, so AUTH is offered on it."""

    def connection_made(self, transport):
        super().connection_made(transport)
        if transport.get_extra_info("sslcontext") is not None:
            self._tls_protocol = transport
            self.session.ssl = {"implicit": True}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls", choices=["starttls", "implicit", "none"], default="starttls")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password-file", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--refuse-recipient", action="append", default=[])
    parser.add_argument("--stop-on-stdin-eof", action="store_true")
    args = parser.parse_args()

    with open(args.password_file, "rb") as f:
        password = f.read().strip()
    os.makedirs(args.out, exist_ok=True)

    context = None
    if args.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == args.user.encode()
              and auth_data.password == password)
        return AuthResult(success=ok, handled=False)

    handler = Sink(args.out, args.refuse_recipient)

    def factory():
        return ImplicitTlsSMTP(handler, hostname="sink.velmora.test",
                               tls_context=context if args.tls == "starttls" else None,
                               require_starttls=args.tls == "starttls",
                               auth_require_tls=True, auth_required=True,
                               authenticator=authenticate, auth_exclude_mechanism=["CRAM-MD5"])

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=args.port,
        ssl=context if args.tls == "implicit" else None))
    port = server.sockets[0].getsockname()[1]
    print("listening %d" % port, flush=True)

    stop = loop.create_future()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, lambda: stop.done() or stop.set_result(None))
    if args.stop_on_stdin_eof:
        def on_stdin():
            if not sys.stdin.buffer.read1(4096) and not stop.done():
                stop.set_result(None)
        loop.add_reader(sys.stdin.fileno(), on_stdin)
    loop.run_until_complete(stop)
    server.close()
    loop.run_until_complete(server.wait_closed())


if __name__ == "__main__":
    main()
