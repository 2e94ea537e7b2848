/*
 * Keeps the block lists in three parallel string lists and stores row k of them as one numbered
 * section. The zone decides how many rows there are, in both directions: a load stops at the first
 * empty zone, and a save writes as many rows as there are zones. Neither pass tests the store, so
 * it must not be null.
 */
#include "Settings/SettingsSpamList.h"

#include "Platform/Stores/SettingsStore.h"

namespace {

const QString serverKey = QStringLiteral("Server");
const QString resultKey = QStringLiteral("Result");
const QString optionKey = QStringLiteral("Option");

} // namespace

SettingsSpamList::SettingsSpamList() : SettingsBase(QString()) {}

SettingsSpamList::~SettingsSpamList() = default;

QString SettingsSpamList::sectionName(int row) { return QStringLiteral("DNSBL") + QString::number(row); }

bool SettingsSpamList::load(SettingsStore *store)
{
    SettingsBase::load(store);
    // Emptied in place, so a repeated load replaces the rows instead of adding to them.
    m_serverList.clear();
    m_resultList.clear();
    m_optionList.clear();
    for (int row = 0;; ++row) {
        const QString section = sectionName(row);
        const QString zone = store->readString(section, serverKey, QString());
        if (zone.isEmpty())
            break;
        m_serverList.append(zone);
        m_resultList.append(store->readString(section, resultKey, QString()));
        m_optionList.append(store->readString(section, optionKey, QStringLiteral("0")));
    }
    return true;
}

bool SettingsSpamList::save(SettingsStore *store)
{
    SettingsBase::save(store);
    const qsizetype rows = m_serverList.size();
    for (qsizetype row = 0; row < rows; ++row) {
        const QString section = sectionName(int(row));
        store->writeString(section, serverKey, m_serverList.at(row));
        // value() instead of at(): a row lacking an answer or option is still written, with an
        // empty answer or "0".
        store->writeString(section, resultKey, m_resultList.value(row));
        store->writeString(section, optionKey, m_optionList.value(row, QStringLiteral("0")));
    }
    // Only the first stale section goes: it is the one that would end the list.
    store->eraseSection(sectionName(int(rows)));
    return true;
}
