#pragma once

#include <QString>

#include <functional>

class BlockSocket;

// The texts that describe a connection's security to the user: the result of
// the certificate check and the TLS information of an account. Each label goes
// through translate (its English text when none is given).
namespace TlsTexts {

using Translate = std::function<QString(const char *text)>;

// "Validation Result: Verified" for code 0, otherwise
// "SSL Certificate Verification Error: <word> (Code <code>)" with the word
// "Expired" (10), "Self Signed" (18, 19), "Hostname Mismatch" (62) or "Failed".
QString certificateText(long verifyCode, const Translate &translate = {});
// The same; where the word is only "Failed", the verification's own error
// text follows the code: "... Failed (Code 20: unable to get local issuer certificate)".
QString certificateText(const BlockSocket &socket, const Translate &translate = {});

// "no connection" without a socket or without a checked certificate,
// "unencrypted!" without TLS; otherwise version, cipher, bit lengths, peer name
// and the certificate text, lines ended by CR LF.
QString tlsInfo(bool tlsInUse, const BlockSocket *socket, const Translate &translate = {});

} // namespace TlsTexts
