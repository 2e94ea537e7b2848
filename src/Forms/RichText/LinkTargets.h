#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

// Which link targets a message may carry: http, https and mailto only, and
// finding such addresses in text, as the preview's link detection does.
namespace LinkTargets {

// Longer addresses stay plain text.
constexpr qsizetype maxLength = 4096;

bool isAllowed(const QUrl &url);
// The parsed target when the text is an allowed address, else an invalid QUrl.
QUrl parse(QStringView text);

struct Found
{
    qsizetype start = 0;
    qsizetype length = 0;
    QUrl url;
};
// Every allowed address in the text, in order, without overlaps; linear in the text's length.
QList<Found> find(QStringView text);

} // namespace LinkTargets
