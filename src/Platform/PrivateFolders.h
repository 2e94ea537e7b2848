#pragma once

#include <QString>

namespace PrivateFolders {

// Creates the folder and every missing parent with mode 0700, whatever the
// umask; folders that exist already keep their mode. True when the path is a
// folder afterwards.
bool make(const QString &path);

} // namespace PrivateFolders
