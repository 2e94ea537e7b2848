/*
 * Hands out the version text that the build defines as a macro, as a literal or a QString.
 */
#include "Platform/Crash/BuildVersion.h"

#ifndef VELMORANT_PROJECT_VERSION
#error "VELMORANT_PROJECT_VERSION must come from the build"
#endif

namespace BuildVersion {

QString projectVersion() { return QString::fromLatin1(projectVersionText()); }

const char *projectVersionText() { return VELMORANT_PROJECT_VERSION; }

} // namespace BuildVersion
