#include "Platform/Texts/DatePattern.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *pattern;
    const char *expected;
};

TEST(DatePatternTest, PatternTable)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9, 42));
    const Case cases[] = {
        {"dd.mm.yyyy hh:nn:ss", "07.03.2026 14:05:09"},
        {"d.m.yy h:n:s", "7.3.26 14:5:9"},
        // "mm" right after an hour means minutes, also across a separator.
        {"hh:mm", "14:05"},
        {"hh mm", "14 05"},
        {"mm/dd/yyyy", "03.07.2026"},
        {"yyyy-mm-dd", "2026-03-07"},
        {"HH:NN", "14:05"},
        {"zzz", "042"},
        {"h:nn am/pm", "2:05 pm"},
        {"h:nn AM/PM", "2:05 PM"},
        {"hh a/p", "02 p"},
        {"'dd' \"mm\" dd", "dd mm 07"},
        {"dddd, d. mmmm", "Samstag, 7. März"},
        {"ddd mmm", "Sa. März"},
        {"ddddd", "07.03.26"},
        {"xx dd", "xx 07"},
        {"", ""},
        {"'unclosed", "unclosed"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DatePattern::format(QString::fromUtf8(c.pattern), when, german), QString::fromUtf8(c.expected))
            << c.pattern;
}

TEST(DatePatternTest, SeparatorsComeFromTheLocale)
{
    const QDateTime when(QDate(2026, 12, 24), QTime(9, 30));
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const QLocale finnish(QLocale::Finnish, QLocale::Finland);
    EXPECT_EQ(DatePattern::format(QStringLiteral("dd/mm/yyyy hh:nn"), when, american),
              QStringLiteral("24/12/2026 09:30"));
    EXPECT_EQ(DatePattern::dateSeparator(finnish), u'.');
    EXPECT_EQ(DatePattern::format(QStringLiteral("d/m hh:nn"), when, finnish),
              QStringLiteral("24.12 09") + DatePattern::timeSeparator(finnish) + QStringLiteral("30"));
    // Quoted separators are kept as written.
    EXPECT_EQ(DatePattern::format(QStringLiteral("dd'/'mm"), when, finnish), QStringLiteral("24/12"));
}

TEST(DatePatternTest, TwelveHourClockAroundMidnightAndNoon)
{
    const QLocale c = QLocale::c();
    EXPECT_EQ(DatePattern::format(QStringLiteral("h am/pm"), QDateTime(QDate(2026, 1, 1), QTime(0, 0)), c),
              QStringLiteral("12 am"));
    EXPECT_EQ(DatePattern::format(QStringLiteral("h am/pm"), QDateTime(QDate(2026, 1, 1), QTime(12, 0)), c),
              QStringLiteral("12 pm"));
    EXPECT_EQ(DatePattern::format(QStringLiteral("hh"), QDateTime(QDate(2026, 1, 1), QTime(0, 0)), c),
              QStringLiteral("00"));
}

} // namespace
