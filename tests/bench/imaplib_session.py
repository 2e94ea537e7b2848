"""The commands of one IMAP account check through Python's imaplib, shared by
imaplib-check.py and imaplib-accounts.py: LIST, SELECT, STATUS (UNSEEN),
UID FETCH 1:* (FLAGS INTERNALDATE RFC822.SIZE), then for every message
UID FETCH u (BODY.PEEK[HEADER]) and UID FETCH u (BODY.PEEK[TEXT]<0.OCTETS>),
and LOGOUT; or, batched, one UID FETCH of both items for every 100 messages.
Parses nothing.
"""
import imaplib
import re
import ssl

uid_pattern = re.compile(rb"UID (\d+)")


def tls_context(mode, ca_file):
    """The TLS context of the peer's CA for "tls", None for "plain"."""
    return ssl.create_default_context(cafile=ca_file) if mode == "tls" else None


def check(host, port, user, password, context, octets, state_only=False, batch=0):
    """One session; without the per-message fetches when state_only (a check
    that finds nothing new), with one command per `batch` messages when batch
    is not 0. Gives the number of messages in the mailbox."""
    if context is not None:
        client = imaplib.IMAP4_SSL(host, int(port), ssl_context=context)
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
    if batch and not state_only:
        for first in range(0, len(uids), batch):
            typ, _ = client.uid("FETCH", ",".join(uids[first:first + batch]),
                                "(BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0.%s>)" % octets)
            assert typ == "OK"
        uids_each = []
    else:
        uids_each = [] if state_only else uids
    for uid in uids_each:
        typ, _ = client.uid("FETCH", uid, "(BODY.PEEK[HEADER])")
        typ2, _ = client.uid("FETCH", uid, "(BODY.PEEK[TEXT]<0.%s>)" % octets)
        assert typ == typ2 == "OK"
    client.logout()
    return len(uids)
