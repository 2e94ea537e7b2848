/*
 * Formats security products as text lines, merging the classes that report the same product.
 * formatProducts() walks the classes in order and has decodeState() word each state.
 * queryProducts() passes it empty results, so its list ends up empty.
 */
#include "Platform/SecurityCenter.h"

#include <algorithm>

namespace SecurityCenter {
namespace {

const char *const classTags[productClassCount] = {"AV", "AS", "FW"};

} // namespace

QString decodeState(quint32 productState)
{
    static const char *const states[] = {"OFF", "ON", "SNOOZE", "EXPIRED"};
    // For 0x1110, bits 12 and 13 hold 1, which selects "ON"; bits 8 and 4 are set too, so the
    // result is "ON/MS/OLD".
    QString text = QString::fromLatin1(states[(productState >> 12) & 3]);
    if (productState & 0x100)
        text += QStringLiteral("/MS");
    if (productState & 0x10)
        text += QStringLiteral("/OLD");
    return text;
}

QStringList formatProducts(const ClassResults &results)
{
    QStringList names;
    QStringList states;
    for (int productClass = 0; productClass < productClassCount; ++productClass) {
        const QString tag = QString::fromLatin1(classTags[productClass]);
        for (const SecurityProduct &product : results[std::size_t(productClass)]) {
            const QString state = tag + QLatin1Char('=') + decodeState(product.productState);
            const auto found = std::find_if(names.cbegin(), names.cend(), [&](const QString &name) {
                return name.compare(product.displayName, Qt::CaseInsensitive) == 0;
            });
            if (found == names.cend()) {
                names.append(product.displayName);
                states.append(state);
                continue;
            }
            // Both lists grow together, so a name and its states share one index.
            QString &entry = states[found - names.cbegin()];
            // A tag already present means this class listed the product before, and the first
            // state stays.
            if (!entry.contains(tag + QLatin1Char('=')))
                entry += QStringLiteral(", ") + state;
        }
    }
    QStringList lines;
    for (int i = 0; i < names.size(); ++i)
        lines.append(QStringLiteral("%1 (%2)").arg(names[i], states[i]));
    return lines;
}

void queryProducts(QStringList &lines)
{
    lines.clear();
    lines += formatProducts({});
}

} // namespace SecurityCenter
