#include "Platform/Network/TlsTexts.h"

#include "Platform/Network/BlockSocket.h"

namespace TlsTexts {
namespace {

QString text(const Translate &translate, const char *english)
{
    return translate ? translate(english) : QString::fromUtf8(english);
}

const char *verificationWord(long code)
{
    switch (code) {
    case 10:
        return "Expired";
    case 18:
    case 19:
        return "Self Signed";
    case 62:
        return "Hostname Mismatch";
    default:
        return "Failed";
    }
}

} // namespace

QString certificateText(long verifyCode, const Translate &translate)
{
    if (verifyCode == 0)
        return text(translate, "Validation Result") + QStringLiteral(": ") + text(translate, "Verified");
    return text(translate, "SSL Certificate Verification Error") + QStringLiteral(": ") +
           text(translate, verificationWord(verifyCode)) + QStringLiteral(" (Code %1)").arg(verifyCode);
}

QString certificateText(const BlockSocket &socket, const Translate &translate)
{
    return certificateText(socket.verifyResult(), translate);
}

QString tlsInfo(bool tlsInUse, const BlockSocket *socket, const Translate &translate)
{
    if (socket == nullptr)
        return text(translate, "no connection");
    if (!tlsInUse)
        return text(translate, "unencrypted!");
    if (socket->verifyResult() == 1)
        return text(translate, "no connection");

    const QString lineEnd = QStringLiteral("\r\n");
    const QString separator = QStringLiteral(": ");
    QString info;
    if (const QString version = socket->sslVersion(); !version.isEmpty())
        info += text(translate, "TLS Version") + separator + version + lineEnd + lineEnd;
    if (const QString cipher = socket->cipherName(); !cipher.isEmpty())
        info += text(translate, "Cipher") + separator + cipher + lineEnd;
    if (const int bits = socket->cipherBits(); bits > 0)
        info += text(translate, "Used Bit Length") + separator + QString::number(bits) + QStringLiteral(" bit") + lineEnd;
    if (const int bits = socket->cipherAlgBits(); bits > 0)
        info += text(translate, "Algorithm Bit Length") + separator + QString::number(bits) + QStringLiteral(" bit") +
                lineEnd;
    if (const QString peer = socket->peerName(); !peer.isEmpty())
        info += text(translate, "Peer Name") + separator + peer + lineEnd;
    return info + lineEnd + certificateText(*socket, translate);
}

} // namespace TlsTexts
