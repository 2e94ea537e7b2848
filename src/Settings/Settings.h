#pragma once

#include <QString>

// The settings store. This part answers where the portable ini file lives and
// whether the program runs as a portable edition.
class Settings
{
public:
    // velmorant.ini in the folder of the executable.
    static QString getIniFileName();
    // Whether that file exists now; asked anew at every call.
    static bool isPortable();
};
