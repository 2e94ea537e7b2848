#pragma once

#include "Platform/ProxyTargets.h"
#include "Settings/SettingsBase.h"

#include <atomic>

class UiHooks;

// The section "Settings": the program-wide options. Two values (the proxy
// passwords) are enciphered, in this order, at the start of every pass's chain.
class SettingsCommon : public SettingsBase
{
public:
    static constexpr int hotKeyCount = 6; // indexed by HotKeyAction

    // The user interface gives the font size's default and shows the theme.
    SettingsCommon(Crypt *crypt, UiHooks &ui);

    // With neither an e-mail program nor its parameters configured, the
    // desktop's default mail client is taken (and marks the section).
    bool load(SettingsStore *store) override;
    // An exporting save writes the portable forms of ProgramName,
    // ProgramParameter and SoundName; the values in memory stay.
    bool save(SettingsStore *store) override;

    bool getShowDialog() const;
    void setShowDialog(bool value);
    bool getAlwaysOnTop() const;
    void setAlwaysOnTop(bool value);
    bool getShowVelmorant() const;
    void setShowVelmorant(bool value);
    bool getShowBalloonTips() const;
    void setShowBalloonTips(bool value);
    bool getShowDetails() const;
    void setShowDetails(bool value);
    bool getPlaySpeaker() const;
    void setPlaySpeaker(bool value);
    bool getFlashLED() const; // cached
    void setFlashLED(bool value);
    bool getPlaySound() const;
    void setPlaySound(bool value);
    QString getSoundName() const;
    void setSoundName(const QString &value);
    bool getRunProgram() const;
    void setRunProgram(bool value);
    QString getProgramName() const;
    void setProgramName(const QString &value);
    QString getProgramParameter() const;
    void setProgramParameter(const QString &value);
    bool getSpamNoNotification() const;
    void setSpamNoNotification(bool value);
    bool getDeactivateNotifyOnClose() const;
    void setDeactivateNotifyOnClose(bool value);
    bool getDeactivateNotifyOnEMailStart() const;
    void setDeactivateNotifyOnEMailStart(bool value);
    bool getShowVelmorantWindowOnStartup() const;
    void setShowVelmorantWindowOnStartup(bool value);
    qint32 getDoubleClick() const;
    void setDoubleClick(qint32 value);
    qint32 getMessageLines() const;
    void setMessageLines(qint32 value);
    qint32 getMessageKB() const;
    void setMessageKB(qint32 value);
    QString getFontName() const;
    void setFontName(const QString &value);
    qint32 getFontSize() const;
    void setFontSize(qint32 value);
    bool getAutoQueryOnMessageDelete() const; // cached
    void setAutoQueryOnMessageDelete(bool value);
    bool getConfirmDeletion() const;
    void setConfirmDeletion(bool value);
    bool getMailsRead() const; // cached
    void setMailsRead(bool value);
    qint32 getStartDelay() const;
    void setStartDelay(qint32 value);
    bool getSpamChangeSubject() const; // cached
    void setSpamChangeSubject(bool value);
    qint32 getProxyType() const;
    void setProxyType(qint32 value);
    QString getProxyName() const;
    void setProxyName(const QString &value);
    qint32 getProxyPort() const;
    void setProxyPort(qint32 value);
    QString getProxyUsername() const;
    void setProxyUsername(const QString &value);
    QString getProxyPassword() const;
    void setProxyPassword(const QString &value);
    bool getProxyUseForQuerying() const;
    void setProxyUseForQuerying(bool value);
    QString getSocksName() const;
    void setSocksName(const QString &value);
    qint32 getSocksPort() const;
    void setSocksPort(qint32 value);
    QString getSocksUsername() const;
    void setSocksUsername(const QString &value);
    QString getSocksPassword() const;
    void setSocksPassword(const QString &value);
    qint32 getUpdateAutoCheck() const;
    void setUpdateAutoCheck(qint32 value);
    double getLastUpdateCheck() const;
    void setLastUpdateCheck(); // today, no time of day
    qint32 getTrayLeftClick() const;
    void setTrayLeftClick(qint32 value);
    qint32 getTrayDoubleClick() const;
    void setTrayDoubleClick(qint32 value);
    qint32 getTrayBalloonClick() const;
    void setTrayBalloonClick(qint32 value);
    bool getTrayIconHighRes() const; // cached
    void setTrayIconHighRes(bool value);
    bool getTrayIconShowQuerySymbol() const; // cached
    void setTrayIconShowQuerySymbol(bool value);
    QString getLanguage() const;
    void setLanguage(const QString &value);
    bool getSpamCheck() const; // cached
    void setSpamCheck(bool value);
    bool getCloseOnEMailStart() const;
    void setCloseOnEMailStart(bool value);
    bool getSuppressNotifications() const;
    void setSuppressNotifications(bool value);
    qint32 getTranslationError() const;
    void setTranslationError(qint32 value);
    qint32 getDarkMode() const;
    // Applies the theme when the mode changes.
    void setDarkMode(qint32 mode);

    // Hot keys by HotKeyAction: 16-bit shortcut values, 0 = none. Other indexes
    // read 0 and are ignored. setHotKey does not mark the section: the hot-key
    // registration stores what it really registered.
    quint16 getHotKey(int index) const;
    void setHotKey(int index, quint16 value);

    // The desktop's default mail client as program and parameters (the
    // arguments joined by CommandLine's quoting rules); unchanged when there is none.
    static void getDefaultMailClient(QString &program, QString &parameters);
    // 0 light, 1 dark, 2 follow the desktop; every window is hidden first.
    static void applyDarkMode(UiHooks &ui, qint32 mode);
    // The system's proxy: false when none is set; true with host and port
    // unchanged when its port is not a positive number.
    static bool getSystemProxy(QString &host, int &port);

    void applyHttpProxy(WebRequestProxyTarget &client) const;
    void applyMailProxy(MailConnectionProxyTarget &socket) const;
    static void setHttpProxy(WebRequestProxyTarget &client, const QString &host, int port, const QString &user,
                             const QString &password);
    static void setSocksProxy(WebRequestProxyTarget &client, const QString &host, int port, const QString &user,
                              const QString &password);
    static void setSocksProxy(MailConnectionProxyTarget &socket, const QString &host, int port, const QString &user,
                              const QString &password);
    static void setTunnelProxy(MailConnectionProxyTarget &socket, const QString &host, int port, const QString &user,
                               const QString &password);

private:
    UiHooks &ui;

    bool cachedBool(std::atomic<qint32> &cache, QStringView key) const;
    void setCachedBool(std::atomic<qint32> &cache, QStringView key, bool value);
    bool getBool(QStringView key) const;
    void setBool(QStringView key, bool value);
    qint32 getInteger(QStringView key) const;
    QString getText(QStringView key) const;

    mutable std::atomic<qint32> cacheFlashLED{-1};
    mutable std::atomic<qint32> cacheTrayIconHighRes{-1};
    mutable std::atomic<qint32> cacheSpamCheck{-1};
    mutable std::atomic<qint32> cacheSpamChangeSubject{-1};
    mutable std::atomic<qint32> cacheMailsRead{-1};
    mutable std::atomic<qint32> cacheAutoQueryOnMessageDelete{-1};
    mutable std::atomic<qint32> cacheTrayIconShowQuerySymbol{-1};
};
