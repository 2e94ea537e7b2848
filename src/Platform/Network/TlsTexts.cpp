/*
 * Builds the user-visible texts about a connection's encryption and certificate check. The labels
 * and the result word pass through text(), which falls back to English, while values read from the
 * socket are inserted as they are. tlsInfo() collects the session's details and ends with
 * certificateText() for the socket, which itself extends the plain form made from the code alone.
 */
#include "Platform/Network/TlsTexts.h"

#include "Platform/Network/BlockSocket.h"
#include "Platform/Texts/Gettext.h"

#include <string_view>

namespace TlsTexts {
using Gettext::N_;

namespace {

QString text(const Translate &translate, const char *english)
{
    // An empty std::function tests false and calling it would throw, so the English text is used
    // instead.
    return translate ? translate(english) : QString::fromUtf8(english);
}

// Returns the untranslated English word, so that callers can compare it before they translate it.
const char *verificationWord(long code)
{
    switch (code) {
    case 10: return N_("Expired");
    case 18:
    case 19: return N_("Self Signed");
    case 62: return N_("Hostname Mismatch");
    default: return N_("Failed");
    }
}

} // namespace

QString certificateText(long verifyCode, const Translate &translate)
{
    if (verifyCode == 0)
        return text(translate, N_("Validation Result")) + QStringLiteral(": ") + text(translate, N_("Verified"));
    // arg() applies to the last literal only, so a percent sign in a translation is not taken for
    // a placeholder.
    return text(translate, N_("SSL Certificate Verification Error")) + QStringLiteral(": ")
           + text(translate, verificationWord(verifyCode)) + QStringLiteral(" (Code %1)").arg(verifyCode);
}

QString certificateText(const BlockSocket &socket, const Translate &translate)
{
    const long code = socket.verifyResult();
    const QString reason = socket.verifyResultText();
    // Compares the characters, as equal literals need not share one address.
    const bool named = std::string_view(verificationWord(code)) != std::string_view("Failed");
    if (code == 0 || code == 1 || named || reason.isEmpty())
        return certificateText(code, translate);
    // "Failed" and a code tell a user nothing: the verification's own words follow the code.
    QString text = certificateText(code, translate);
    // The text ends with a closing parenthesis; inserting before it turns "(Code 20)" into "(Code
    // 20: reason)".
    text.insert(text.size() - 1, QStringLiteral(": ") + reason);
    return text;
}

QString tlsInfo(bool tlsInUse, const BlockSocket *socket, const Translate &translate)
{
    if (socket == nullptr)
        return text(translate, N_("no connection"));
    if (!tlsInUse)
        return text(translate, N_("unencrypted!"));
    // Code 1 means no certificate has been checked, so there are no session details to show yet.
    if (socket->verifyResult() == 1)
        return text(translate, N_("no connection"));

    const QString lineEnd = QStringLiteral("\r\n");
    const QString separator = QStringLiteral(": ");
    QString info;
    if (const QString version = socket->sslVersion(); !version.isEmpty())
        info += text(translate, N_("TLS Version")) + separator + version + lineEnd + lineEnd;
    if (const QString cipher = socket->cipherName(); !cipher.isEmpty())
        info += text(translate, N_("Cipher")) + separator + cipher + lineEnd;
    if (const int bits = socket->cipherBits(); bits > 0)
        info += text(translate, N_("Used Bit Length")) + separator + QString::number(bits) + QStringLiteral(" bit")
                + lineEnd;
    if (const int bits = socket->cipherAlgBits(); bits > 0)
        info += text(translate, N_("Algorithm Bit Length")) + separator + QString::number(bits) + QStringLiteral(" bit")
                + lineEnd;
    if (const QString peer = socket->peerName(); !peer.isEmpty())
        info += text(translate, N_("Peer Name")) + separator + peer + lineEnd;
    return info + lineEnd + certificateText(*socket, translate);
}

} // namespace TlsTexts
