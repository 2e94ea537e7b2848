// Writes the settings of the idle benchmark into the hive under
// $XDG_CONFIG_HOME: COUNT IMAP accounts on HOST:PORT with the given login,
// checked every INTERVAL minutes. Usage: IdleSettings COUNT HOST PORT USER PASSWORD INTERVAL
#include "Accounts/ImapServer.h"
#include "Accounts/Servers.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsBase.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 7) {
        std::fprintf(stderr, "usage: IdleSettings COUNT HOST PORT USER PASSWORD INTERVAL\n");
        return 2;
    }
    const int count = arguments[1].toInt();
    const int interval = arguments[6].toInt();
    GlobalSettings settings(false);
    for (int i = 0; i < count; ++i) {
        auto *account = new ImapServer(i + 1, nullptr, nullptr);
        account->setDescription(QStringLiteral("Account %1").arg(i + 1));
        account->setLogin(arguments[2], arguments[4], arguments[5]);
        account->setPort(arguments[3].toInt());
        account->setMode(QueryMode::Automatic);
        account->setIntervals(interval, interval);
        settings.getServers()->append(account);
    }
    settings.getSection(Settings::ServerSection)->setModified(true);
    if (!settings.save()) {
        std::fprintf(stderr, "IdleSettings: %s\n", qPrintable(settings.getLastError()));
        return 1;
    }
    return 0;
}
