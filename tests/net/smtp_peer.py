"""An SMTP server on loopback for the mail-sending tests, built on aiosmtpd.

  peer.py smtp MODE FOLDER [CERT KEY]

MODE: plain (no TLS; offers AUTH without requiring it), starttls (STARTTLS, AUTH PLAIN and LOGIN
required after it), tls (TLS from the start, AUTH required). The first line printed is
"PORT <n>". Into FOLDER it writes transcript.txt (one line per connection event and command, as
it arrives; the two AUTH LOGIN answers are written as "AUTH-ANSWER") and, for each accepted
message, NNN.eml (the bytes received) and NNN.env (MAIL FROM, then one RCPT TO per line).

Faults, chosen by a recipient's local part:
  rechazado@   550 to its RCPT TO
  cortar@      the connection is closed when the message's data has arrived, before any reply
  mudo@        no reply to the message's data
and by the password: "mala" gets 535.

It ends on SIGTERM or after its time limit.
"""
import asyncio
import os
import signal
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

LIMIT = 120.0
USER = b"usuario"
PASSWORD = b"secreto"


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.transcript = open(os.path.join(folder, "transcript.txt"), "a", buffering=1)

    def note(self, line):
        self.transcript.write(line + "\n")


class Handler:
    def __init__(self, recorder):
        self.recorder = recorder

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("rechazado@"):
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(a.startswith("cortar@") for a in envelope.rcpt_tos):
            self.recorder.note("DROPPED")
            server.transport.close()
            await asyncio.sleep(5)
            return "451 gone"
        if any(a.startswith("mudo@") for a in envelope.rcpt_tos):
            self.recorder.note("SILENT")
            await asyncio.sleep(60)
            return "451 too late"
        self.recorder.count += 1
        base = os.path.join(self.recorder.folder, "%03d" % self.recorder.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "\n")
            for r in envelope.rcpt_tos:
                f.write(r + "\n")
        self.recorder.note("ACCEPTED %03d" % self.recorder.count)
        return "250 OK queued"


def authenticator(server, session, envelope, mechanism, auth_data):
    if isinstance(auth_data, LoginPassword):
        server.recorder.note("CREDENTIALS %s %s" % (auth_data.login.decode(), auth_data.password.decode()))
        ok = auth_data.login == USER and auth_data.password == PASSWORD
        return AuthResult(success=ok, handled=False)
    return AuthResult(success=False, handled=False)


class LoggingSMTP(SMTP):
    def __init__(self, recorder, *args, **kwargs):
        self.recorder = recorder
        super().__init__(*args, **kwargs)

    def connection_made(self, transport):
        # Called again on the same connection when STARTTLS has switched it.
        self.recorder.note("TLS-START" if getattr(self, "_made", False) else "CONNECT")
        self._made = True
        super().connection_made(transport)

    def connection_lost(self, error):
        self.recorder.note("DISCONNECT")
        super().connection_lost(error)

    async def challenge_auth(self, *args, **kwargs):
        self.recorder.note("AUTH-ANSWER")
        return await super().challenge_auth(*args, **kwargs)


def command_logger(name):
    async def logged(self, arg):
        self.recorder.note((name + " " + arg) if arg else name)
        return await getattr(SMTP, "smtp_" + name)(self, arg)
    return logged


for _name in ("HELO", "EHLO", "MAIL", "RCPT", "DATA", "RSET", "QUIT", "STARTTLS", "AUTH", "NOOP"):
    setattr(LoggingSMTP, "smtp_" + _name, command_logger(_name))


async def serve(mode, folder, cert, key):
    recorder = Recorder(folder)
    handler = Handler(recorder)
    context = None
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)

    def factory():
        options = dict(hostname="servidor.prueba", authenticator=authenticator,
                       auth_exclude_mechanism=[])
        if mode == "plain":
            options.update(auth_required=False, auth_require_tls=False)
        elif mode == "starttls":
            options.update(tls_context=context, auth_required=True, auth_require_tls=True)
        else:
            options.update(auth_required=True, auth_require_tls=False)
        return LoggingSMTP(recorder, handler, **options)

    loop = asyncio.get_running_loop()
    server = await loop.create_server(factory, "127.0.0.1", 0,
                                      ssl=context if mode == "tls" else None)
    print("PORT", server.sockets[0].getsockname()[1], flush=True)
    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    try:
        await asyncio.wait_for(stop.wait(), LIMIT)
    except asyncio.TimeoutError:
        pass
    server.close()


def main(arguments):
    warnings.simplefilter("ignore")
    mode, folder = arguments[0], arguments[1]
    cert = arguments[2] if len(arguments) > 3 else None
    key = arguments[3] if len(arguments) > 3 else None
    asyncio.run(serve(mode, folder, cert, key))


if __name__ == "__main__":
    main(sys.argv[1:])
