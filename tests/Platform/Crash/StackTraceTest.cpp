#include "Data/Server/ServerException.h"
#include "Platform/Crash/SignalSafeText.h"
#include "Platform/Crash/StackTrace.h"

#include <gtest/gtest.h>

namespace {

const int knownFunctionLine = __LINE__ + 2;
__attribute__((noinline)) int knownFunctionForLookup(int value)
{
    return value * 3 + 1;
}

__attribute__((noinline)) QString traceFromNamedFunction()
{
    return StackTrace::currentStackTrace();
}

__attribute__((noinline)) QString engineTraceFromNamedFunction()
{
    return ExceptionText::currentStackTrace();
}

TEST(StackTrace, KnownFunctionIsFoundWithFileAndLine)
{
    const auto address = reinterpret_cast<quintptr>(&knownFunctionForLookup);
    const auto location = StackTrace::locate(address);
    ASSERT_TRUE(location.has_value());
    EXPECT_EQ(location->address, address);
    EXPECT_TRUE(location->procedureName.contains(QStringLiteral("knownFunctionForLookup")))
        << location->procedureName.toStdString();
    EXPECT_EQ(location->offset, 0u);
    EXPECT_TRUE(location->unitName.endsWith(QStringLiteral("StackTraceTest.cpp"))) << location->unitName.toStdString();
    EXPECT_GE(location->lineNumber, knownFunctionLine);
    EXPECT_LE(location->lineNumber, knownFunctionLine + 2);
    EXPECT_EQ(location->moduleName, QStringLiteral("stack_trace_tests"));
}

TEST(StackTrace, AddressInsideAFunctionGivesItsOffset)
{
    const auto start = reinterpret_cast<quintptr>(&knownFunctionForLookup);
    const auto location = StackTrace::locate(start + 2);
    ASSERT_TRUE(location.has_value());
    EXPECT_TRUE(location->procedureName.contains(QStringLiteral("knownFunctionForLookup")));
    EXPECT_EQ(location->offset, 2u);
}

TEST(StackTrace, AddressOutsideEveryModuleIsNotFound)
{
    EXPECT_FALSE(StackTrace::locate(0).has_value());
    EXPECT_FALSE(StackTrace::locate(quintptr(0x10)).has_value());
}

TEST(StackTrace, CurrentTraceNamesTheCallerWithFileAndLine)
{
    const QStringList lines = traceFromNamedFunction().split(QStringLiteral("\r\n"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains(QStringLiteral("traceFromNamedFunction"))) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("StackTraceTest.cpp:"))) << lines.first().toStdString();
}

TEST(StackTrace, EngineCrashStackTraceUsesTheSameTrace)
{
    const QStringList lines = engineTraceFromNamedFunction().split(QStringLiteral("\r\n"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains(QStringLiteral("engineTraceFromNamedFunction"))) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("StackTraceTest.cpp:")));
}

TEST(StackTrace, AddressesAreWrittenInFullWidth)
{
    EXPECT_EQ(StackTrace::addressText(0x401000), QStringLiteral("0000000000401000"));
    EXPECT_EQ(StackTrace::addressText(quintptr(0x7ffde2a1b2c3d4e5)), QStringLiteral("7FFDE2A1B2C3D4E5"));
}

TEST(SignalSafeText, FormatsNumbersAddressesAndUtcTimes)
{
    struct Case
    {
        std::time_t seconds;
        const char *expected;
    };
    for (const Case &c : {Case{0, "1970-01-01 00:00:00 UTC"}, Case{951782400, "2000-02-29 00:00:00 UTC"},
                          Case{1797501599, "2026-12-17 09:59:59 UTC"}, Case{-1, "1969-12-31 23:59:59 UTC"}}) {
        SignalSafeText text;
        text.appendUtcTime(c.seconds);
        EXPECT_EQ(std::string(text.data(), text.size()), c.expected) << c.seconds;
    }
    SignalSafeText text;
    text.appendDecimal(-120);
    text.append(" ");
    text.appendAddress(0xABC);
    EXPECT_EQ(std::string(text.data(), text.size()), "-120 0x0000000000000ABC");
}

} // namespace
