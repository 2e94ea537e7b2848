/*
 * Reads a fixture whole as raw bytes; a failed open gives an empty result.
 */
#include "support/SystemFixtures.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

QByteArray systemFixture(const char *name)
{
    QFile file(QStringLiteral(VELMORANT_SYSTEM_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}
