#pragma once

#include <QString>

#include <vector>

// The versions of the libraries the program runs with, asked of the libraries
// themselves at run time (not the headers it was built with).
namespace LibraryVersions {

struct Library
{
    QString name; // "Qt", "OpenSSL", "c-ares", "libcurl", "zlib"
    QString version;
};

std::vector<Library> inUse();

} // namespace LibraryVersions
