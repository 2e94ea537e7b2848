// Hostile messages through the message parser, and hostile dates through the
// date decoder it calls.
#include "Mail/Mail.h"
#include "Mail/Mailparser.h"
#include "Platform/ByteText.h"
#include "Platform/DateTime.h"
#include "Platform/RfcDate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const QString text = ByteText::widen(bytes);

    Mail mail(nullptr);
    mail.setStored(true); // no cache here
    mail.setReceivedDate(1.0);
    ByteLines &source = mail.getSource();
    source.setText(bytes.toByteArray());
    MailParser().parse(&mail);

    // Every source line lands at most once among the header lines, and every
    // body line comes from one source line; parts start in order inside the body.
    const int sourceLines = source.count();
    const int bodyLines = mail.getBody().count();
    if (mail.getHeader().count() > sourceLines || bodyLines > sourceLines)
        __builtin_trap();
    Attachments &parts = mail.getAttachments();
    int previous = 0;
    for (int i = 0; i < parts.count(); ++i) {
        const int first = parts.getFirstLine(i);
        if (first < previous || first > bodyLines)
            __builtin_trap();
        previous = first;
    }
    if (mail.getDate() <= 0)
        __builtin_trap(); // the arrival time stands in for a missing date

    // The date decoder on its own, over the first 100 units.
    const QDateTime moment = RfcDate::parse(QStringView(text).first(qMin<qsizetype>(text.size(), 100)));
    if (moment.isValid() && moment.date().year() > 1000 && moment.date().year() < 9000) {
        // Back from the local day number; a repeated local hour may take the other offset.
        const QDateTime back = DateTime::toQDateTime(DateTime::fromQDateTime(moment));
        if (!back.isValid() || qAbs(back.secsTo(moment)) > 3600)
            __builtin_trap();
    }
    return 0;
}
