#pragma once

#include "Settings/SettingsBase.h"

#include <QStringList>

// The DNS block lists of the spam check, one store section "DNSBL<row>" per
// list. Row k of the three lists is one block list; the lists always have the
// same length. The scanner reads them and the settings window rewrites them,
// both on the main thread, so they carry no lock.
class SettingsSpamList : public SettingsBase
{
public:
    SettingsSpamList();
    ~SettingsSpamList() override;

    // The lists themselves. Zones: never empty in a loaded row.
    QStringList &getServerList() { return m_serverList; }
    // Expected answers: an IPv4 address, optionally followed by "/prefix".
    QStringList &getResultList() { return m_resultList; }
    // Which relays are looked up: "0" all, "1" the last one, "2" all but the first.
    QStringList &getOptionList() { return m_optionList; }
    const QStringList &getServerList() const { return m_serverList; }
    const QStringList &getResultList() const { return m_resultList; }
    const QStringList &getOptionList() const { return m_optionList; }

    // Rows are read until the first section without a zone.
    bool load(SettingsStore *store) override;
    // Writes every row, then erases the section just past the last one.
    bool save(SettingsStore *store) override;

    static QString sectionName(int row);

private:
    QStringList m_serverList;
    QStringList m_resultList;
    QStringList m_optionList;
};
