// The texts of the socket account layer: query-log lines, the connection's
// security and the error text of a failed operation.
#include "Accounts/SynaBaseServer.h"

#include "Accounts/RingList.h"
#include "Accounts/ServerTexts.h"
#include "Platform/Network/BlockSocket.h"
#include "Platform/Network/ProtocolClient.h"
#include "Platform/Network/SocketError.h"
#include "Platform/Network/TlsTexts.h"
#include "Platform/Texts/TextFormat.h"

#include <array>

using ServerTexts::_;

namespace {

// Looked for, case-sensitively, in status lines and in exception texts. Changing it switches off
// the certificate explanation in both formatStatusLine() and formatErrorText().
const QString certificateVerifyFailed = QStringLiteral("certificate verify failed");

struct ReasonText
{
    const char *text;
    bool logged;
};

// Indexed by the numeric value of SocketReason, so the order must follow that enumeration and a
// new reason needs its entry at the matching place. Index 5, for example, is "connect" and is
// logged.
const std::array<ReasonText, 14> reasonTexts = {{
    {"resolving begin", true},
    {"resolving end", true},
    {"socket create", true},
    {"socket close", true},
    {"bind", false},
    {"connect", true},
    {"can read", false},
    {"can write", false},
    {"listen", false},
    {"accept", false},
    {"readCount", false},
    {"writeCount", false},
    {"wait", false},
    {"error", true},
}};

} // namespace

QString SynaBaseServer::statusReasonText(int reason)
{
    // The 14 entries allow 0 to 13; -1 or 14 gives "unknown". Reasons that are not logged still
    // have their text here.
    if (reason < 0 || reason >= static_cast<int>(reasonTexts.size()))
        return QStringLiteral("unknown");
    return QString::fromLatin1(reasonTexts[static_cast<std::size_t>(reason)].text);
}

QString SynaBaseServer::formatStatusLine(const BlockSocket &socket, int reason, const QString &value)
{
    // The range is tested first, so the table is read only with a valid index. The empty result
    // tells onStatus() to add nothing to the log.
    if (reason < 0 || reason >= static_cast<int>(reasonTexts.size())
        || !reasonTexts[static_cast<std::size_t>(reason)].logged)
        return QString();
    QString line = QStringLiteral("# ") + statusReasonText(reason);
    if (!value.isEmpty())
        line += QStringLiteral(": ") + value;
    // Tested on the finished line, so the words are found inside the value too; the certificate's
    // text then follows in square brackets.
    if (line.contains(certificateVerifyFailed))
        line += QStringLiteral(" [") + formatCertificateText(socket) + QLatin1Char(']');
    return line;
}

bool SynaBaseServer::mayShowLogin(QByteArrayView data)
{
    // A password follows its command word: one that begins past what the log
    // shows cannot show.
    const QByteArrayView shown = data.first(qMin(data.size(), monitorBytes + 5));
    // The 5 extra bytes let the longer word be recognised when it starts at the last byte shown:
    // "LOGIN " at offset 511 ends at 517, which is 512 + 5.
    return shown.contains("LOGIN ") || shown.contains("PASS ");
}

QByteArray SynaBaseServer::monitorBytesFor(QByteArrayView data, const QString &password)
{
    // Masked before the data is cut, so that no part of a password at the cut
    // shows; only what can show is copied and looked through.
    const QByteArray onWire = ProtocolClient::wireText(password);
    if (!onWire.isEmpty() && mayShowLogin(data)) {
        // The copy reaches past the cut by the length of the password on the wire, so that one
        // starting before the cut is complete and can be matched. With 8 bytes at offset 508 the
        // copy is 520 bytes long, the match becomes asterisks, and the final cut leaves four of
        // them.
        QByteArray bytes = data.first(qMin(data.size(), monitorBytes + onWire.size())).toByteArray();
        // The number of asterisks follows the password as passed in, not its wire form, so the
        // text can change its length here. That is why the cut to 512 comes afterwards.
        bytes.replace(onWire, QByteArray(password.size(), '*'));
        return bytes.left(monitorBytes);
    }
    return data.first(qMin(data.size(), monitorBytes)).toByteArray();
}

QString SynaBaseServer::formatMonitorLine(bool writing, QByteArrayView data, const QString &password)
{
    // Whether the line was cut is judged by the original data, not by the masked copy; exactly 512
    // bytes do not count as cut.
    return RingList::trafficLine(writing, monitorBytesFor(data, password), data.size() > monitorBytes);
}

QString SynaBaseServer::formatCertificateText(const BlockSocket &socket)
{
    return TlsTexts::certificateText(socket, ServerTexts::_);
}

QString SynaBaseServer::formatTlsInfo(bool tlsInUse, const BlockSocket *socket)
{
    return TlsTexts::tlsInfo(tlsInUse, socket, ServerTexts::_);
}

QString SynaBaseServer::formatErrorText(const std::exception &exception, const BlockSocket *socket,
                                        const QString &serverResponse)
{
    QString message = QString::fromUtf8(exception.what());
    // A failed certificate check replaces the whole message: the exception's own text, the
    // server's reply and the socket detail are all left out in favour of the certificate's text
    // and the hint.
    if (message.contains(certificateVerifyFailed)) {
        // Where the user can accept the certificate of a server he trusts.
        const QString hint =
            TextFormat::format(_("If you trust this server, switch on '%s' in the account's settings."),
                               {_("Always accept SSL certificate")});
        return (socket ? formatCertificateText(*socket) : TlsTexts::certificateText(1, ServerTexts::_))
               + QLatin1Char(' ') + hint;
    }
    // A reply the message already quotes is not repeated. "Login failed" with the reply "-ERR no"
    // becomes "Login failed Server response: -ERR no", before translation.
    if (!serverResponse.isEmpty() && !message.contains(serverResponse)) {
        if (!message.isEmpty())
            message += QLatin1Char(' ');
        message += _("Server response") + QStringLiteral(": ") + serverResponse;
    }
    // Only a SocketError carries this detail; for other exceptions the cast gives a null pointer.
    // The comparison includes the reply added above, so a detail already quoted there is not
    // appended again.
    if (const auto *socketError = dynamic_cast<const SocketError *>(&exception)) {
        const QString detail = socketError->errorMessage();
        if (!detail.isEmpty() && !message.contains(detail))
            message += QStringLiteral(" (") + detail + QLatin1Char(')');
    }
    return message;
}
