#!/usr/bin/python3
"""A scriptable SMTP server on 127.0.0.1 for the session tests (aiosmtpd).

It binds a free port, prints "PORT <n>" on standard output when it accepts connections and runs until it is
terminated. What arrives is appended as JSON lines to the --record file, one object per event:
  {"event": "connect"}
  {"event": "auth", "mechanism": "LOGIN", "user": "jo"}
  {"event": "mail", "from": "a@x", "rcpt": ["b@y", ...], "data_hex": "..."}
  {"event": "quit"}
  {"event": "dropped"}
  {"event": "stall", "at": "mail"}
  {"event": "deferred", "rcpt": ["b@y"], "code": "451"}
Faults are switched on by options (see --help).
"""

import argparse
import asyncio
import hmac
import json
import os
import secrets
import signal
import ssl
import sys
import warnings

from aiosmtpd.smtp import MISSING, SMTP, AuthResult, LoginPassword

FOREVER = 24 * 3600
warnings.simplefilter("ignore", DeprecationWarning)

parser = argparse.ArgumentParser()
parser.add_argument("--record", required=True, help="file the events are appended to")
parser.add_argument("--tls", choices=["none", "starttls", "implicit"], default="none")
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--auth", default="", help="mechanisms offered, comma separated: LOGIN,PLAIN,CRAM-MD5")
parser.add_argument("--user", default="user")
parser.add_argument("--password", default="secret")
parser.add_argument("--auth-required", action="store_true", help="refuse MAIL before a successful AUTH")
parser.add_argument("--greeting", help="send this reply instead of the 220 greeting and close")
parser.add_argument("--refuse-rcpt", action="append", default=[], help="answer 550 to this recipient")
parser.add_argument("--refuse-data", action="store_true", help="answer 554 to DATA")
parser.add_argument("--refuse-eom", action="store_true", help="answer 554 to the end of the message")
parser.add_argument("--drop-in-data", action="store_true", help="close the connection after the first DATA line")
parser.add_argument("--drop-rcpt", action="append", default=[],
                    help="close the connection after the first DATA line of every mail to this recipient")
parser.add_argument("--stall", choices=["none", "greeting", "mail", "eom", "quit"], default="none",
                    help="stop answering at this point")
parser.add_argument("--release", help="a stall ends when this file exists (otherwise it lasts)")
parser.add_argument("--stall-after", type=int, default=0,
                    help="a stall at mail or eom waits until this many mails were taken")
parser.add_argument("--vanish-after", type=int, default=0,
                    help="after this many mails stop listening and drop the connection at its next command")
# Temporary refusals: the server asks for a mail again later.
parser.add_argument("--greylist", action="append", default=[],
                    help="answer 451 to RCPT for this recipient the first time, accept it after")
parser.add_argument("--defer-always", action="append", default=[],
                    help="answer 452 to RCPT for this recipient every time")
parser.add_argument("--greylist-eom", action="append", default=[],
                    help="answer 451 to the end of the first mail to this recipient, accept it after")
parser.add_argument("--busy-once", action="store_true",
                    help="answer 421 to the first MAIL and close the connection")
# Crash points and unanswered mails, for the run journal's tests.
parser.add_argument("--hold", choices=["greeting", "mail", "data", "eom", "eom-taken", "quit"],
                    help="stop answering at this point of transaction --hold-at (eom: the final dot arrived, "
                         "the mail not taken; eom-taken: taken, not answered; data: inside DATA) and record "
                         "{'event': 'hold'}; --release ends it")
parser.add_argument("--hold-at", type=int, default=1,
                    help="the transaction (MAIL command, counted over every connection) or, for greeting and quit, "
                         "the connection --hold applies to")
parser.add_argument("--drop-after-dot", action="append", default=[],
                    help="take every mail to this recipient, then close without answering its final dot")
options = parser.parse_args()

offered = {m.strip().upper() for m in options.auth.split(",") if m.strip()}
listener = None
mails_taken = 0
deferred_once = set()  # what --greylist, --greylist-eom and --busy-once have refused already
connections = 0
transactions = 0


async def hold(at):
    if options.hold != at:
        return
    counted = connections if at in ("greeting", "quit") else transactions
    if counted != options.hold_at:
        return
    record("hold", at=at)
    while not (options.release and os.path.exists(options.release)):
        await asyncio.sleep(0.02 if options.release else FOREVER)


def take(envelope):
    global mails_taken
    record("mail", **{"from": envelope.mail_from, "rcpt": list(envelope.rcpt_tos),
                      "data_hex": envelope.original_content.hex()})
    mails_taken += 1


def record(event, **fields):
    with open(options.record, "a", encoding="ascii") as out:
        out.write(json.dumps(dict(event=event, **fields)) + "\n")


async def stall(at):
    record("stall", at=at)
    while not (options.release and os.path.exists(options.release)):
        await asyncio.sleep(0.02 if options.release else FOREVER)


def vanished():
    return options.vanish_after and mails_taken >= options.vanish_after


def check_user(server, session, envelope, mechanism, auth_data):
    ok = (auth_data.login == options.user.encode() and auth_data.password == options.password.encode())
    if ok:
        record("auth", mechanism=mechanism, user=auth_data.login.decode("latin-1"))
    return AuthResult(success=ok, handled=False, auth_data=auth_data)


class ScriptedSmtp(SMTP):
    async def _handle_client(self):
        global connections
        connections += 1
        record("connect")
        await hold("greeting")
        if options.stall == "greeting":
            await stall("greeting")
        if options.greeting:
            await self.push(options.greeting)
            self.transport.close()
            return
        await super()._handle_client()

    async def auth_CRAM__MD5(self, _, args):
        challenge = ("<%s@corvane.test>" % secrets.token_hex(8)).encode()
        answer = await self.challenge_auth(challenge)
        if answer is MISSING:
            return AuthResult(success=False, handled=True)
        user, _, digest = answer.decode("latin-1").rpartition(" ")
        expected = hmac.new(options.password.encode(), challenge, "md5").hexdigest()
        ok = user == options.user and hmac.compare_digest(digest, expected)
        if ok:
            record("auth", mechanism="CRAM-MD5", user=user)
        return AuthResult(success=ok, handled=False, auth_data=LoginPassword(user.encode(), b""))

    async def smtp_MAIL(self, arg):
        if vanished():
            self.transport.abort()
            return
        if options.busy_once and "busy" not in deferred_once:
            deferred_once.add("busy")
            record("deferred", rcpt=[], code="421")
            await self.push("421 4.3.2 Too busy, closing the connection")
            self.transport.close()
            return
        if options.stall == "mail" and mails_taken >= options.stall_after:
            await stall("mail")
        global transactions
        transactions += 1
        await hold("mail")
        await super().smtp_MAIL(arg)

    async def smtp_RSET(self, arg):
        if vanished():
            self.transport.abort()
            return
        await super().smtp_RSET(arg)

    async def smtp_DATA(self, arg):
        if options.refuse_data and self.envelope.rcpt_tos:
            await self.push("554 5.3.0 No data accepted today")
            return
        if options.hold == "data" and transactions == options.hold_at and self.envelope.rcpt_tos:
            await self.push("354 End data with <CR><LF>.<CR><LF>")
            await self._reader.readuntil(b"\r\n")
            await hold("data")
            self.transport.abort()
            return
        dropped_rcpt = any(r in options.drop_rcpt for r in self.envelope.rcpt_tos)
        if (options.drop_in_data or dropped_rcpt) and self.envelope.rcpt_tos:
            await self.push("354 End data with <CR><LF>.<CR><LF>")
            await self._reader.readuntil(b"\r\n")
            record("dropped")
            self.transport.abort()
            return
        await super().smtp_DATA(arg)


class Handler:
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if not offered:
            responses = [r for r in responses if not r.startswith("250-AUTH")]
        return responses

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in options.refuse_rcpt:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        if address in options.defer_always:
            record("deferred", rcpt=[address], code="452")
            return "452 4.2.2 <%s>: Mailbox full, try again later" % address
        if address in options.greylist and ("rcpt", address) not in deferred_once:
            deferred_once.add(("rcpt", address))
            record("deferred", rcpt=[address], code="451")
            return "451 4.7.1 <%s>: Greylisted, try again later" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if options.stall == "eom" and mails_taken >= options.stall_after:
            await stall("eom")
        if options.refuse_eom:
            return "554 5.6.0 Message refused"
        greylisted = [r for r in envelope.rcpt_tos if r in options.greylist_eom and ("eom", r) not in deferred_once]
        if greylisted:
            deferred_once.update(("eom", r) for r in greylisted)
            record("deferred", rcpt=greylisted, code="451")
            return "451 4.7.1 Greylisted, try again later"
        await hold("eom")
        if any(r in options.drop_after_dot for r in envelope.rcpt_tos):
            take(envelope)
            record("dropped")
            server.transport.abort()
            return "250 2.0.0 Never heard"
        take(envelope)
        await hold("eom-taken")
        if vanished():
            listener.close()
        return "250 2.0.0 Queued"

    async def handle_QUIT(self, server, session, envelope):
        record("quit")
        if options.stall == "quit":
            await stall("quit")
        await hold("quit")
        return "221 Bye"


def tls_context():
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(options.cert, options.key)
    return context


async def main():
    global listener
    loop = asyncio.get_running_loop()
    context = tls_context() if options.tls != "none" else None
    excluded = [m for m in ("LOGIN", "PLAIN", "CRAM-MD5") if m not in offered]

    def factory():
        return ScriptedSmtp(Handler(), hostname="corvane.test", loop=loop, authenticator=check_user,
                            auth_require_tls=False, auth_required=options.auth_required,
                            auth_exclude_mechanism=excluded,
                            tls_context=context if options.tls == "starttls" else None,
                            require_starttls=options.tls == "starttls")

    listener = await loop.create_server(factory, "127.0.0.1", 0,
                                        ssl=context if options.tls == "implicit" else None)
    stop = loop.create_future()
    loop.add_signal_handler(signal.SIGTERM, stop.set_result, None)
    print("PORT %d" % listener.sockets[0].getsockname()[1], flush=True)
    await stop
    listener.close()


if __name__ == "__main__":
    asyncio.run(main())
    sys.exit(0)
