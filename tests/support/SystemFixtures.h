#pragma once

#include <QByteArray>

// The text of one of the fake system files (os-release, meminfo, status) in
// tests/data/system; a missing file fails the calling test.
QByteArray systemFixture(const char *name);
