#pragma once

#include <QString>

// The program's version as the build knows it (the project version of CMake).
namespace BuildVersion {

QString projectVersion();
// The same text as a C string with static storage, for the crash handlers.
const char *projectVersionText();

} // namespace BuildVersion
