#pragma once

#include "Settings/SettingsWindow.h"

// The section "DetailWindow": the preview window, its mail list and how
// messages, addresses and links are shown. Five keys begin in lower case; they
// are stored exactly as registered.
class SettingsDetail : public SettingsWindow
{
public:
    SettingsDetail();

    // Height of the mail-list pane; -1 = as designed.
    qint32 getSplitter() const;
    void setSplitter(qint32 value);
    // Up to six keys of a column letter "A".."F" and "+" or "-", primary first.
    QString getMailListSorting() const;
    void setMailListSorting(const QString &value);
    // The older single sort column (-1 = none) and its direction; kept as loaded.
    qint32 getMailListSortColumn() const;
    bool getMailListSortAscending() const;
    bool getPreferHtmlContent() const;
    void setPreferHtmlContent(bool value);
    bool getAllServers() const;
    void setAllServers(bool value);
    bool getDeleteShowDetails() const;
    void setDeleteShowDetails(bool value);
    bool getShowInfoPanel() const;
    void setShowInfoPanel(bool value);
    // 0 name only, 1 address only, 2 both.
    qint32 getEmailAddressFormat() const;
    void setEmailAddressFormat(qint32 value);
    QString getSavePath() const;
    void setSavePath(const QString &value);
    bool getReadNextEmailAfetrDelete() const;
    void setReadNextEmailAfetrDelete(bool value);
    bool getShowClickableLinks() const;
    void setShowClickableLinks(bool value);
    bool getWarnOnLinkClick() const;
    void setWarnOnLinkClick(bool value);
};
