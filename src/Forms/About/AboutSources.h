#pragma once

#include "About/AboutInfo.h"

#include <QStringList>

#include <functional>
#include <vector>

// Where the about window gets its facts from; tests give their own.
struct AboutSources
{
    std::function<QString()> systemDescription;
    std::function<std::vector<LibraryVersions::Library>()> libraries;
    std::function<QStringList()> securityProducts;
    std::function<AboutInfo::Statistics(int queriedMails, int deletedMails)> statistics;

    // This machine and process.
    static AboutSources system();
};
