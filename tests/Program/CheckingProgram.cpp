// The program itself, with every account's check started as soon as the
// program runs and one setting changed but not yet saved; prints "checking"
// with the number of checks started.
#include "Accounts/BaseServer.h"
#include "Accounts/Servers.h"
#include "Program/Program.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"

#include <cstdio>

int main(int argc, char **argv)
{
    Program::setStartHandler([](const Program::Windows &) {
        GlobalSettings *settings = GlobalSettings::instance;
        settings->getCommon()->setShowBalloonTips(false);
        Servers *servers = settings->getServers();
        int started = 0;
        for (int i = 0; i < servers->count(); ++i) {
            if (auto *account = dynamic_cast<BaseServer *>(servers->get(i))) {
                account->startQuery(GlobalSettings::currentCheckOptions());
                ++started;
            }
        }
        std::printf("checking %d\n", started);
        std::fflush(stdout);
    });
    return Program::run(argc, argv);
}
