/*
 * Checks how code addresses become readable locations, using functions of this test program as
 * known targets. Small functions that are never inlined call the trace, lookup and throw site
 * code, so each has a frame that the tests can search for by name and source file. The address of
 * knownFunctionForLookup serves both the StackTrace and the SymbolLookup tests. Formatting of text
 * for signal handlers and parsing of typed addresses are checked with fixed values.
 */
#include "Accounts/ServerException.h"
#include "Platform/Crash/SignalSafeText.h"
#include "Platform/Crash/StackTrace.h"
#include "Platform/Crash/SymbolLookup.h"
#include "Platform/Crash/ThrowSite.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

// The body must stay on the line after the signature: the tests look for that line.
// clang-format off
const int knownFunctionLine = __LINE__ + 2;
// noinline keeps a real body behind the address that the tests take.
__attribute__((noinline)) int knownFunctionForLookup(int value)
{
    return value * 3 + 1;
}
// clang-format on

__attribute__((noinline)) QString traceFromNamedFunction() { return StackTrace::currentStackTrace(); }

// Asks for the trace through ExceptionText; the extra layer must not show up as the first frame.
__attribute__((noinline)) QString engineTraceFromNamedFunction() { return ExceptionText::currentStackTrace(); }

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
    // knownFunctionLine is the line of the opening brace. The start of the function may be
    // assigned to the brace or to the body, so the range ends at the closing brace two lines
    // below.
    EXPECT_GE(location->lineNumber, knownFunctionLine);
    EXPECT_LE(location->lineNumber, knownFunctionLine + 2);
    // The module is the test program itself, so renaming its target breaks this check.
    EXPECT_EQ(location->moduleName, QStringLiteral("stack_trace_tests"));
}

TEST(StackTrace, AddressInsideAFunctionGivesItsOffset)
{
    const auto start = reinterpret_cast<quintptr>(&knownFunctionForLookup);
    // An address between two symbols must lead back to the function before it, with the distance
    // of 2 as the offset.
    const auto location = StackTrace::locate(start + 2);
    ASSERT_TRUE(location.has_value());
    EXPECT_TRUE(location->procedureName.contains(QStringLiteral("knownFunctionForLookup")));
    EXPECT_EQ(location->offset, 2u);
}

TEST(StackTrace, AddressOutsideEveryModuleIsNotFound)
{
    // Neither null nor a small address lies in a loaded module, and neither may be given to the
    // nearest function.
    EXPECT_FALSE(StackTrace::locate(0).has_value());
    EXPECT_FALSE(StackTrace::locate(quintptr(0x10)).has_value());
}

TEST(StackTrace, CurrentTraceNamesTheCallerWithFileAndLine)
{
    // The lines are separated by \r\n. The first one must be the function that asked, so the
    // frames of the trace code itself have to be left out.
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
    // Sixteen upper-case digits without a prefix, filled with zeros on the left.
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
    // 951782400 falls on the leap day of 2000, a century year that has one because 400 divides it.
    // -1 is the second before the epoch, where division that rounds toward zero would give a wrong
    // day and time.
    for (const Case &c : {Case{0, "1970-01-01 00:00:00 UTC"}, Case{951782400, "2000-02-29 00:00:00 UTC"},
                          Case{1797501599, "2026-12-17 09:59:59 UTC"}, Case{-1, "1969-12-31 23:59:59 UTC"}}) {
        SignalSafeText text;
        text.appendUtcTime(c.seconds);
        // The length comes from size(), so the check does not rely on a terminating zero.
        EXPECT_EQ(std::string(text.data(), text.size()), c.expected) << c.seconds;
    }
    SignalSafeText text;
    text.appendDecimal(-120);
    text.append(" ");
    // Unlike StackTrace::addressText, this puts 0x in front of the sixteen digits.
    text.appendAddress(0xABC);
    EXPECT_EQ(std::string(text.data(), text.size()), "-120 0x0000000000000ABC");
}

} // namespace

namespace {

// Adds one frame between the test and initialAddress(), so that the caller's caller is the test
// body.
__attribute__((noinline)) QString initialAddressOfCaller() { return SymbolLookup::initialAddress(); }

TEST(SymbolLookup, HexadecimalTextIsReadAsAnAddress)
{
    EXPECT_EQ(SymbolLookup::parseAddress(QStringLiteral("7ffde2a1b2c3d4e5")), quintptr(0x7ffde2a1b2c3d4e5));
    EXPECT_EQ(SymbolLookup::parseAddress(QStringLiteral("00401A0f")), quintptr(0x401A0F));
    // 0 is the answer to text that is not plain hexadecimal: a prefix, a sign, a space inside, or
    // a digit outside ASCII. The row of 17 digits is one longer than 64 bits can hold.
    for (const char *invalid : {"", "0x401000", "40 10", "12345678901234567", "xyz", "$401000", "-1", "४"})
        EXPECT_EQ(SymbolLookup::parseAddress(QString::fromUtf8(invalid)), quintptr(0)) << invalid;
}

TEST(SymbolLookup, KnownFunctionIsShownWithFullWidthAddress)
{
    // Four bytes past the start, which must come back as the offset 00000004, while the address is
    // shown as asked and not moved to the start of the function.
    const auto address = reinterpret_cast<quintptr>(&knownFunctionForLookup) + 4;
    const SymbolLookup::LocationTexts texts = SymbolLookup::showLocation(QString::number(address, 16));
    EXPECT_EQ(texts.address, StackTrace::addressText(address));
    EXPECT_EQ(texts.address.size(), int(sizeof(void *) * 2));
    EXPECT_TRUE(texts.procedureName.contains(QStringLiteral("knownFunctionForLookup")));
    EXPECT_EQ(texts.offsetFromProcName, QStringLiteral("00000004"));
    EXPECT_TRUE(texts.unitName.endsWith(QStringLiteral("StackTraceTest.cpp")));
    EXPECT_GE(texts.lineNumber.toInt(), knownFunctionLine);
    EXPECT_EQ(texts.moduleName, QStringLiteral("stack_trace_tests"));
}

TEST(SymbolLookup, UnknownOrInvalidAddressShowsTheTextAndQuestionMarks)
{
    // "10" is valid hexadecimal but lies in no module, so it ends like the invalid texts. The
    // typed text comes back unchanged, without being filled to full width.
    for (const char *typed : {"not hex", "", "10"}) {
        const SymbolLookup::LocationTexts texts = SymbolLookup::showLocation(QString::fromLatin1(typed));
        const QString unknown = QStringLiteral("?");
        EXPECT_EQ(texts.address, QString::fromLatin1(typed));
        EXPECT_EQ((QStringList{texts.unitName, texts.procedureName, texts.offsetFromProcName, texts.lineNumber,
                               texts.moduleName}),
                  (QStringList{unknown, unknown, unknown, unknown, unknown}))
            << typed;
    }
}

TEST(SymbolLookup, InitialAddressIsTheCallersCallerInFullWidth)
{
    const QString text = initialAddressOfCaller();
    ASSERT_EQ(text.size(), int(sizeof(void *) * 2));
    const SymbolLookup::LocationTexts texts = SymbolLookup::showLocation(text);
    // Called from initialAddressOfCaller, whose caller is this test.
    EXPECT_TRUE(texts.procedureName.contains(QStringLiteral("InitialAddressIsTheCallersCallerInFullWidth")))
        << texts.procedureName.toStdString();
}

} // namespace

namespace {

__attribute__((noinline)) void throwFromNamedFunction() { throw std::out_of_range("thrown here"); }

TEST(ThrowSite, CaughtExceptionKnowsWhereItWasThrown)
{
    try {
        throwFromNamedFunction();
    } catch (const std::out_of_range &) {
        // The stack is already unwound here, so the frames must have been recorded at the throw.
        // The type passed in has to match that throw, or the result is empty.
        const QStringList lines = StackTrace::describeFrames(ThrowSite::framesOfLastThrow(&typeid(std::out_of_range)));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.first().contains(QStringLiteral("throwFromNamedFunction"))) << lines.join('\n').toStdString();
        // Another type than the latest throw's: that exception came from elsewhere.
        EXPECT_TRUE(ThrowSite::framesOfLastThrow(&typeid(std::bad_alloc)).empty());
    }
    // A null type gives no frames, although a throw has been recorded by now.
    EXPECT_TRUE(ThrowSite::framesOfLastThrow(nullptr).empty());
}

} // namespace
