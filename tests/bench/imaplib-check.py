#!/usr/bin/env python3
"""imaplib-check.py HOST PORT USER PASSWORD (plain|tls) CA_FILE TEXT_OCTETS [full|state|batched]

Issues with Python's imaplib the commands of one IMAP account check (see
imaplib_session.py). With "state" it leaves out the per-message fetches (a
check that finds nothing new); with "batched" it fetches 100 messages a command. Prints the message count, the seconds from
connect to logout and the script's CPU seconds over the same span.
"""
import sys
import time

import imaplib_session

host, port, user, password, mode, ca_file, octets = sys.argv[1:8]
kind = sys.argv[8] if len(sys.argv) > 8 else "full"

start = time.perf_counter()
cpu_start = time.process_time()
count = imaplib_session.check(host, port, user, password, imaplib_session.tls_context(mode, ca_file), octets,
                              kind == "state", 100 if kind == "batched" else 0)
print(count, time.perf_counter() - start, time.process_time() - cpu_start)
