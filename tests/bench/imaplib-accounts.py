#!/usr/bin/env python3
"""imaplib-accounts.py HOST PORT USER PASSWORD (plain|tls) CA_FILE TEXT_OCTETS ACCOUNTS THREADS

The check of ACCOUNTS accounts on THREADS threads of Python's imaplib: every
account is one session of the commands of imaplib_session.py (LIST, SELECT,
STATUS, the state fetch, then the header and the first TEXT_OCTETS of the text
of every message, LOGOUT), all against the same mailbox. Parses nothing.
Prints the messages fetched in all, the seconds from the first connect to the
last logout, the script's CPU seconds over the same span and its peak resident
memory in megabytes.
"""
import queue
import resource
import sys
import threading
import time

import imaplib_session

host, port, user, password, mode, ca_file, octets, accounts, threads = sys.argv[1:10]
context = imaplib_session.tls_context(mode, ca_file)
work = queue.Queue()
for account in range(int(accounts)):
    work.put(account)
fetched = []
failures = []


def check():
    return imaplib_session.check(host, port, user, password, context, octets)


def worker():
    while True:
        try:
            work.get_nowait()
        except queue.Empty:
            return
        try:
            fetched.append(check())
        except Exception as error:  # reported after the run
            failures.append(repr(error))


start = time.perf_counter()
cpu_start = time.process_time()
pool = [threading.Thread(target=worker) for _ in range(int(threads))]
for thread in pool:
    thread.start()
for thread in pool:
    thread.join()
elapsed = time.perf_counter() - start
cpu = time.process_time() - cpu_start
if failures:
    print(failures[0], file=sys.stderr)
    sys.exit(1)
print(sum(fetched), elapsed, cpu, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0)
