/*
 * Writes a mail's raw text or one part to disk and prepares the values a save dialog starts with.
 * propose() picks a name and filter from the mail, adds the filter's extension and passes the
 * result through sanitizeFileName(). save() is separate from that path: it makes sure the mail is
 * loaded, lets it write itself and keeps the reason of a failure in the error text.
 */
#include "Savemail.h"

#include "Mail/Mail.h"
#include "Platform/DateTime.h"
#include "Platform/Texts/Gettext.h"

#include <cerrno>
#include <cstring>

using Gettext::_;

namespace {

bool isBidiControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The longest front of the text within the byte limit, never splitting a character.
QString cutToBytes(const QString &text, qsizetype limit)
{
    // With limit 4, "aé€" costs 1, 2 and 3 bytes: the third would make 6, so "aé" is returned.
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype step = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const qsizetype size = text.mid(end, step).toUtf8().size();
        if (bytes + size > limit)
            break;
        bytes += size;
        end += step;
    }
    return text.left(end);
}

constexpr qsizetype maxNameBytes = 255;
constexpr qsizetype maxKeptExtension = 16;

} // namespace

QString SaveMail::unreadableText() { return _("The message could not be read from its cache file."); }

bool SaveMail::save(const QString &fileName, Mail *mail, int part, bool wholeSource)
{
    // Cleared first so that a code left by an earlier call is not reported as the reason of this
    // failure.
    errno = 0;
    bool written = false;
    if (mail && !mail->ensureLoaded()) {
        error = unreadableText();
        return false;
    }
    if (mail)
        written = wholeSource || part < 0 ? mail->saveSource(fileName) : mail->saveAttachment(fileName, part);
    // Taken before ensureLoaded() runs again, as that call may change errno.
    const int code = errno;
    if (!written && mail && !mail->ensureLoaded())
        error = unreadableText(); // the text went again meanwhile and its file with it
    else if (!written && code != 0)
        error = QString::fromLocal8Bit(std::strerror(code)) + QStringLiteral(" (Code=") + QString::number(code)
                + QStringLiteral(")");
    else
        error.clear();
    return written;
}

QString SaveMail::sanitizeFileName(const QString &text)
{
    static const QString replaced = QStringLiteral("\"*/:<>?\\|");
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        if (isBidiControl(c.unicode()))
            continue;
        if (c.unicode() < 32 || c.unicode() == 0x7F || replaced.contains(c))
            name.append(QLatin1Char('_'));
        else
            name.append(c);
    }
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("_");
    if (name.toUtf8().size() <= maxNameBytes)
        return name;
    // For 300 letters and ".txt" the dot is at 300 and the extension has 4 characters, so the
    // front is cut to 251 bytes and the total is 255. A leading dot, or an ending of more than 16
    // characters with its dot, does not count as an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 && name.size() - dot <= maxKeptExtension ? name.mid(dot) : QString();
    return cutToBytes(name.left(name.size() - extension.size()), maxNameBytes - extension.toUtf8().size()) + extension;
}

QString SaveMail::defaultExtension(int filter)
{
    switch (filter) {
    case FilterText: return QStringLiteral("txt");
    case FilterHtml: return QStringLiteral("html");
    case FilterEml: return QStringLiteral("eml");
    case FilterRtf: return QStringLiteral("rtf");
    default: return {};
    }
}

QStringList SaveMail::dialogFilters()
{
    const QStringList pieces = _("Text Files (*.txt)|*.txt|HTML Files (*.html)|*.html|EML Files (*.eml)|*.eml|"
                                 "RTF Files (*.rtf)|*.rtf|All Files (*.*)|*.*")
                                   .split(QLatin1Char('|'));
    QStringList filters;
    // Descriptions and patterns alternate, and their order must match the Filter numbers, because
    // position 0 becomes filter 1. A last piece without a partner is dropped.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        // Qt reads the patterns from the parentheses; "*.*" would want a dot.
        QString description = pieces[i];
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0)
            description = description.left(open).trimmed();
        const QString pattern = pieces[i + 1] == QLatin1String("*.*") ? QStringLiteral("*") : pieces[i + 1];
        filters.append(description + QStringLiteral(" (") + pattern + QStringLiteral(")"));
    }
    return filters;
}

SaveMail::Proposal SaveMail::propose(Mail &mail, int part, bool wholeSource)
{
    Attachments &parts = mail.getAttachments();
    const bool partless = parts.count() == 0;
    QString name = parts.getFileName(part);
    const QString type = parts.getType(part);
    Proposal proposal;
    // A name equal to the type stands for a part without its own name. A text/html part of a mail
    // of 5 March 2024 with the subject "Hi" becomes "2024-03-05 Hi.html" with filter 2.
    if (partless || name.compare(type, Qt::CaseInsensitive) == 0) {
        const QDateTime date = DateTime::toQDateTime(mail.getDate());
        name = (date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString()) + QLatin1Char(' ')
               + mail.getSubject();
        if (type.compare(QLatin1String("text/plain"), Qt::CaseInsensitive) == 0)
            proposal.filter = FilterText;
        else if (type.compare(QLatin1String("text/html"), Qt::CaseInsensitive) == 0)
            proposal.filter = FilterHtml;
    }
    // Comes after the type check so that EML wins over text and HTML.
    if (wholeSource || partless)
        proposal.filter = FilterEml;
    proposal.extension = defaultExtension(proposal.filter);
    if (!proposal.extension.isEmpty())
        name += QLatin1Char('.') + proposal.extension;
    // Cleaned last: the subject may hold characters such as "/", and the length cut has to see the
    // extension to keep it.
    proposal.fileName = sanitizeFileName(name);
    return proposal;
}
