/*
 * Checks that mail date strings turn into the right moments, and that moments turn into local day
 * numbers and back. The first test runs a table of texts through the parser and compares moments;
 * the second goes from text straight to a day number. The other two pin down the number format
 * itself, first with hand-picked values and then against Qt's own local time in several zones.
 * That last test changes the TZ variable of the whole process, so it has to put it back before it
 * ends.
 */
#include "Platform/DateTime.h"
#include "Platform/LocalZone.h"
#include "Platform/RfcDate.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// One row of the table: a text as it may stand in a mail, and the moment it must yield. The
// expected side is in UTC, so the rows hold whatever zone the test machine is in.
struct DateCase
{
    const char *text;
    const char *utc; // ISO 8601 in UTC; "" = unreadable
};

// Qt reads a text without an offset as local time. Setting the time spec afterwards relabels the
// clock reading without shifting it, so "2024-06-03T08:20:30" stays 08:20:30 and merely becomes
// UTC.
QDateTime utc(const char *iso)
{
    QDateTime moment = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    moment.setTimeSpec(Qt::UTC);
    return moment;
}

} // namespace

TEST(RfcDate, ReadsTheFormsMailUses)
{
    // Offsets are subtracted to reach UTC: 10:20:30 -0730 becomes 10:20:30 plus 7:30, which is
    // 17:50:30. Short years follow three rules seen below: 24 and 49 get 2000 added, 50 and 99 get
    // 1900, and the three-digit 103 also gets 1900, giving 2003. Rows with an empty second text
    // must be refused as a whole, not read in part.
    const DateCase cases[] = {
        // RFC 2822 and RFC 822
        {"Mon, 03 Jun 2024 10:20:30 +0200", "2024-06-03T08:20:30"},
        {"Mon, 3 Jun 2024 10:20:30 -0730", "2024-06-03T17:50:30"},
        {"3 Jun 2024 10:20:30 +0000", "2024-06-03T10:20:30"},              // no day name
        {"Mon, 03 Jun 2024 10:20 +0200", "2024-06-03T08:20:00"},           // no seconds
        {"Mon, 03 Jun 2024 10:20:30 +0200 (CEST)", "2024-06-03T08:20:30"}, // comment
        {"Mon,3 Jun 2024 10:20:30 +0200", "2024-06-03T08:20:30"},
        {"  Monday, 3 June 2024 10:20:30 GMT  ", "2024-06-03T10:20:30"},
        {"Tue, 4 Sept 2001 10:20:30 UT", "2001-09-04T10:20:30"},
        {"Mon, 3 jun 2024 10:20:30 +0200", "2024-06-03T08:20:30"}, // any case
        {"Mon, 3 Jun. 2024 10:20:30 +0200", "2024-06-03T08:20:30"},
        {"Mon, 03 Jun 2024 10:20:30.123 +0200", "2024-06-03T08:20:30"},
        {"Sat, 31 Dec 2016 23:59:60 +0000", "2016-12-31T23:59:59"}, // leap second
        // two- and three-digit years
        {"Mon, 3 Jun 24 10:20:30 +0200", "2024-06-03T08:20:30"},
        {"Thu, 3 Jun 49 10:20:30 +0000", "2049-06-03T10:20:30"},
        {"Fri, 3 Jun 50 10:20:30 +0000", "1950-06-03T10:20:30"},
        {"Tue, 3 Jun 99 10:20:30 +0000", "1999-06-03T10:20:30"},
        {"Tue, 3 Jun 103 10:20:30 +0000", "2003-06-03T10:20:30"},
        // zones as names and numbers
        {"3 Jun 2024 10:20:30 EST", "2024-06-03T15:20:30"},
        {"3 Jun 2024 10:20:30 EDT", "2024-06-03T14:20:30"},
        {"3 Jun 2024 10:20:30 CST", "2024-06-03T16:20:30"},
        {"3 Jun 2024 10:20:30 MDT", "2024-06-03T16:20:30"},
        {"3 Jun 2024 10:20:30 PST", "2024-06-03T18:20:30"},
        {"3 Jun 2024 10:20:30 pdt", "2024-06-03T17:20:30"},
        {"3 Jun 2024 10:20:30 CEST", "2024-06-03T08:20:30"},
        {"3 Jun 2024 10:20:30 Z", "2024-06-03T10:20:30"},
        {"3 Jun 2024 10:20:30 A", "2024-06-03T10:20:30"},    // military letters read as -0000
        {"3 Jun 2024 10:20:30 XYZT", "2024-06-03T10:20:30"}, // unknown name: UTC
        {"3 Jun 2024 10:20:30", "2024-06-03T10:20:30"},      // no zone: UTC
        {"3 Jun 2024 10:20:30 GMT+0200", "2024-06-03T08:20:30"},
        {"3 Jun 2024 10:20:30 +02:00", "2024-06-03T08:20:30"},
        {"3 Jun 2024 10:20:30 -0000", "2024-06-03T10:20:30"},
        {"3 Jun 2024 01:00:00 +1400", "2024-06-02T11:00:00"}, // the zone moves the day
        {"31 Dec 2023 23:30:00 -0100", "2024-01-01T00:30:00"},
        // IMAP INTERNALDATE, asctime order, missing time, 12-hour clock
        {"17-Jul-1996 02:44:25 -0700", "1996-07-17T09:44:25"},
        {" 7-Jul-1996 02:44:25 -0700", "1996-07-07T09:44:25"},
        {"Mon Jun  3 10:20:30 2024", "2024-06-03T10:20:30"},
        {"Jun 3, 2024 10:20:30 +0200", "2024-06-03T08:20:30"},
        {"3 Jun 2024", "2024-06-03T00:00:00"},
        {"3 Jun 2024 +0200", "2024-06-02T22:00:00"},
        {"Mon, 3 Jun 2024 10:20:30 PM +0000", "2024-06-03T22:20:30"},
        {"Mon, 3 Jun 2024 12:05:00 AM +0000", "2024-06-03T00:05:00"},
        {"29 Feb 2024 12:00:00 +0000", "2024-02-29T12:00:00"},
        // junk
        {"", ""},
        {"   ", ""},
        {"(only a comment)", ""},
        {"tomorrow", ""},
        {"3 Jun", ""},                // no year
        {"Jun 2024 10:20:30", ""},    // no day
        {"3 2024 10:20:30", ""},      // no month
        {"2024-06-03T10:20:30Z", ""}, // ISO 8601 is not a mail date
        {"03.06.2024 10:20", ""},
        {"32 Jun 2024 10:20:30 +0000", ""},
        {"31 Jun 2024 10:20:30 +0000", ""},
        {"29 Feb 2023 10:20:30 +0000", ""},
        {"3 Jun 2024 24:00:00 +0000", ""},
        {"3 Jun 2024 10:60:00 +0000", ""},
        {"3 Jun 2024 10:20:30 +0260", ""},
        {"3 Jun 2024 10:20:30 +020000", ""},
        {"3 Jun 2024 10:20:30 +0200 +0100", ""},
        {"3 Jun Jul 2024 10:20:30", ""},
        {"3 Jun 2024 2025 10:20:30", ""},
        {"3 Jun 99999 10:20:30", ""},
        {"0 Jun 2024 10:20:30", ""},
        {"3 Jun 2024 10:20:30 \xe9", ""},
        {"Mon, 3 Jun 2024 13:00:00 PM", ""},
    };
    for (const auto &c : cases) {
        const QDateTime got = RfcDate::parse(QString::fromLatin1(c.text));
        // An empty expected text asks for an invalid result; the text parsed is printed on failure
        // because the loop gives no other hint which row broke.
        if (*c.utc == '\0') {
            EXPECT_FALSE(got.isValid()) << c.text << " gave " << got.toString(Qt::ISODate).toStdString();
        } else {
            // QDateTime compares moments, not clock readings, so the parser may return its result
            // in any time spec.
            EXPECT_EQ(got, utc(c.utc)) << c.text << " gave " << got.toString(Qt::ISODate).toStdString();
        }
    }
}

TEST(RfcDate, DecodesToLocalDateTimeNumbers)
{
    // 10:20:30 at +0200 is this moment. Both sides below pass through the local zone of the
    // machine, so the test does not depend on which zone that is.
    const QDateTime moment = utc("2024-06-03T08:20:30");
    EXPECT_DOUBLE_EQ(RfcDate::decodeRfcDateTime(u"Mon, 03 Jun 2024 10:20:30 +0200"), DateTime::fromQDateTime(moment));
    EXPECT_EQ(DateTime::toQDateTime(RfcDate::decodeRfcDateTime(u"Mon, 03 Jun 2024 10:20:30 +0200")), moment);
    // Unreadable text gives 0.0, which is also the number of local midnight on 1899-12-30. A
    // caller cannot tell the two apart.
    EXPECT_EQ(RfcDate::decodeRfcDateTime(u""), 0.0);
    EXPECT_EQ(RfcDate::decodeRfcDateTime(u"no date at all"), 0.0);
}

TEST(DateTime, MapsLocalDateTimesToDayNumbers)
{
    // Builds a local clock reading; leaving out hour and minute means midnight.
    const auto local = [](int y, int m, int d, int h = 0, int mi = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, mi), Qt::LocalTime);
    };
    // Day 0 is 1899-12-30 and the fraction is the part of the day gone by. 1900-01-01 at noon lies
    // two days and a half later, hence 2.5, and 18:00 is three quarters of a day, hence the .75
    // further down.
    EXPECT_EQ(DateTime::fromQDateTime(local(1899, 12, 30)), 0.0);
    EXPECT_EQ(DateTime::fromQDateTime(local(1900, 1, 1, 12)), 2.5);
    // The whole part is rounded down, not towards zero: day -2 would be 1899-12-28, and 6:00 on
    // the 29th is -1 with a quarter day written as -1.25.
    EXPECT_EQ(DateTime::fromQDateTime(local(1899, 12, 29, 6)), -1.25); // before the epoch the fraction still adds time
    EXPECT_EQ(DateTime::fromQDateTime(local(2024, 6, 3, 18)), 45446.75);
    EXPECT_EQ(DateTime::fromQDateTime(QDateTime()), 0.0);

    EXPECT_EQ(DateTime::toQDateTime(45446.75), local(2024, 6, 3, 18));
    EXPECT_EQ(DateTime::toQDateTime(-1.25), local(1899, 12, 29, 6));
    EXPECT_EQ(DateTime::toQDateTime(0.0), local(1899, 12, 30));
    // rounding to the millisecond may carry into the next day
    EXPECT_EQ(DateTime::toQDateTime(45446.0 - 1e-10), local(2024, 6, 3));
    // The sum is about -1.9999999999: day -1, which is 1899-12-29, with a fraction just short of a
    // full day. The gap of 1e-10 days is under 9 microseconds, so rounding gives 24:00 and must
    // carry to the 30th instead of making an invalid time.
    EXPECT_EQ(DateTime::toQDateTime(-1.0 - (1.0 - 1e-10)), local(1899, 12, 30));

    // A time with odd milliseconds has no exact binary fraction, so the way back has to round to
    // the nearest millisecond to return the same value.
    const QDateTime odd(QDate(2031, 11, 7), QTime(13, 14, 15, 678), Qt::LocalTime);
    EXPECT_EQ(DateTime::toQDateTime(DateTime::fromQDateTime(odd)), odd);

    EXPECT_FALSE(DateTime::toQDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_FALSE(DateTime::toQDateTime(std::numeric_limits<double>::infinity()).isValid());
    // Four million days is nearly 11,000 years either way. Numbers that far out are refused, like
    // those that are not finite, instead of yielding some distant date.
    EXPECT_FALSE(DateTime::toQDateTime(4.0e6).isValid());
    EXPECT_FALSE(DateTime::toQDateTime(-4.0e6).isValid());

    // The number is rounded to the millisecond and may land just beside the clock, so one
    // millisecond is allowed on either side.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    const QDateTime now = DateTime::toQDateTime(DateTime::now());
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentDateTime().addMSecs(1));
}

// The local date-time numbers of moments in UTC are those QDateTime::toLocalTime
// gives, in zones with and without summer time, around their changes, before
// 1970 and after 2038, and after the zone changed.
TEST(DateTime, ConvertsMomentsAsQtLocalTimeDoes)
{
    // An unset TZ and an empty one mean different things to the C library, so whether it was set
    // is kept apart from its value.
    const QByteArray savedZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const char *zones[] = {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata",
                           "UTC",           "Pacific/Apia"};
    const char *moments[] = {
        "2024-03-31T00:59:59.999", "2024-03-31T01:00:00", "2024-03-31T01:30:00", "2024-10-27T00:59:59",
        "2024-10-27T01:00:00",     "2024-03-10T06:59:59", "2024-03-10T07:00:00", "2024-11-03T05:59:59",
        "2024-11-03T06:00:00",     "2024-04-06T14:59:59", "2024-04-06T15:00:00", "2024-10-05T15:30:00",
        "2011-12-30T09:59:59",     "2011-12-30T10:00:00", "1970-01-01T00:00:00", "1969-12-31T23:59:59.500",
        "1960-07-01T12:00:00",     "1916-05-01T12:00:00", "1893-04-01T00:00:00", "1899-12-30T00:00:00",
        "2038-01-19T03:14:07",     "2038-01-19T03:14:08", "2040-07-01T12:00:00", "2099-12-31T23:59:59",
        "2024-06-03T08:20:30.123", "2000-02-29T23:30:00",
    };
    for (const char *zone : zones) {
        // The order matters: first the variable, then the C library, then LocalZone, and only then
        // the conversions. Otherwise a conversion could still use the zone of the round before.
        qputenv("TZ", zone);
        tzset();
        LocalZone::reload();
        for (const char *iso : moments) {
            QDateTime moment = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
            moment.setTimeSpec(Qt::UTC);
            const QDateTime local = moment.toLocalTime();
            // Rebuilds the moment from its clock reading alone. Where the clock is put back, two
            // moments share a reading: in Berlin 2024-10-27T00:00:00 and 01:00:00 UTC both read
            // 02:00. The day number follows the reading, so it cannot tell them apart.
            const QDateTime asLocal(local.date(), local.time(), Qt::LocalTime);
            EXPECT_EQ(DateTime::fromQDateTime(moment), DateTime::fromQDateTime(asLocal)) << zone << ' ' << iso;
            // 5400 seconds is an offset of +01:30. The same moment in another time spec must give
            // the same local number.
            EXPECT_EQ(DateTime::fromQDateTime(moment.toOffsetFromUtc(5400)), DateTime::fromQDateTime(asLocal))
                << zone << ' ' << iso;
        }
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        const QDateTime now = DateTime::toQDateTime(DateTime::now());
        EXPECT_GE(now, before) << zone;
        EXPECT_LE(now, QDateTime::currentDateTime().addMSecs(1)) << zone;
    }
    // The loop uses only non-fatal expectations, so this point is reached after a failed one too
    // and later tests get the zone they started with.
    if (hadZone)
        qputenv("TZ", savedZone);
    else
        qunsetenv("TZ");
    tzset();
    LocalZone::reload();
}
