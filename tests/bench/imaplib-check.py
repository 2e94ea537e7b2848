#!/usr/bin/env python3
"""imaplib-check.py HOST PORT USER PASSWORD (plain|tls) CA_FILE TEXT_OCTETS [full|state]

Issues with Python's imaplib the commands of one IMAP account check: LIST,
SELECT, STATUS (UNSEEN), UID FETCH 1:* (FLAGS INTERNALDATE RFC822.SIZE), then
for every message UID FETCH u (BODY.PEEK[HEADER]) and
UID FETCH u (BODY.PEEK[TEXT]<0.TEXT_OCTETS>), and LOGOUT. Parses nothing.
With "state" it leaves out the per-message fetches (a check that finds
nothing new). Prints the message count, the seconds from connect to logout
and the script's CPU seconds over the same span.
"""
import imaplib
import re
import ssl
import sys
import time

host, port, user, password, mode, ca_file, octets = sys.argv[1:8]
state_only = len(sys.argv) > 8 and sys.argv[8] == "state"
uid_pattern = re.compile(rb"UID (\d+)")

start = time.perf_counter()
cpu_start = time.process_time()
if mode == "tls":
    client = imaplib.IMAP4_SSL(host, int(port), ssl_context=ssl.create_default_context(cafile=ca_file))
else:
    client = imaplib.IMAP4(host, int(port))
client.login(user, password)
client.list('""', "*")
typ, _ = client.select("INBOX")
assert typ == "OK"
client.status("INBOX", "(UNSEEN)")
typ, data = client.uid("FETCH", "1:*", "(FLAGS INTERNALDATE RFC822.SIZE)")
assert typ == "OK"
uids = [uid_pattern.search(line).group(1).decode() for line in data if line]
for uid in [] if state_only else uids:
    typ, _ = client.uid("FETCH", uid, "(BODY.PEEK[HEADER])")
    typ2, _ = client.uid("FETCH", uid, "(BODY.PEEK[TEXT]<0.%s>)" % octets)
    assert typ == typ2 == "OK"
client.logout()
print(len(uids), time.perf_counter() - start, time.process_time() - cpu_start)
