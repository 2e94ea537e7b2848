#pragma once

#include <QString>

typedef struct ssl_ctx_st SSL_CTX;

// The client contexts TLS sessions are made from, one per set of trust files,
// shared by every connection that trusts the same files. Building a context
// reads and parses the whole system trust store (some 150 certificates: tens
// of milliseconds and most of a megabyte), so one per connection made every
// handshake costly and 200 connections at once held 200 copies.
//
// A context holds only what is the same for every connection that trusts the
// same files: the trusted certificates. What an account chooses (protocol
// versions, whether the certificate is verified, the host name checked) is set
// on each session, never on the shared context; client sessions are not cached,
// so nothing of one connection is reused by another.
//
// A context is built anew as soon as one of its trust files (the CA file, the
// system's certificate file and folders, as the environment names them) has
// changed since: a changed trust store counts from the next connection on, as
// when every connection built its own.
namespace TlsContexts {

// A context trusting the system's store and, when not empty, the PEM bundle
// caFile. The caller owns one reference (SSL_CTX_free). Throws SocketError
// when the context cannot be set up (an unreadable CA file, for instance);
// nothing is kept then, so the next connection tries again.
SSL_CTX *acquire(const QString &caFile);

// The contexts built so far in this process.
int builtCount();

} // namespace TlsContexts
