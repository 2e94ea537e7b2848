#pragma once

#include <QString>

// The running program's version as the build describes it.
namespace ProgramVersion {

QString text(); // "major.minor", as the web site's version file writes it
bool isBeta();
bool is64Bit();

} // namespace ProgramVersion
