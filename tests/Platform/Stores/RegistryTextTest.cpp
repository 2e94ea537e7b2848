#include "Platform/Stores/RegistryText.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace RegistryText;

namespace {

Hive hiveOf(const QByteArray &text)
{
    Hive hive;
    for (const Operation &operation : parse(text).operations)
        apply(hive, operation);
    return hive;
}

const Value *valueOf(const Hive &hive, const QString &key, const QString &name)
{
    const Key *values = hive.find(key);
    return values ? values->find(name) : nullptr;
}

} // namespace

TEST(RegistryText, ReadsTheRegedit4Forms)
{
    const QByteArray text = "REGEDIT4\r\n\r\n"
                            "; a comment\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\Settings]\r\n"
                            "\"SoundName\"=\"C:\\\\Sounds\\\\\\\"new\\\".wav\"\r\n"
                            "\"Interval\"=dword:0000000a\r\n"
                            "\"Negative\"=dword:FFFFFFFF\r\n"
                            "@=\"default value\"\r\n"
                            "\"Multi\"=hex(1):61,62,\\\r\n"
                            "  63,00\r\n"
                            "\"Binary\"=hex:01,02\r\n"
                            "\"Broken\"=\"no end\r\n"
                            "\"BadWord\"=dword:xyz\r\n"
                            "\"Gone\"=\"x\"\r\n"
                            "\"gone\"=-\r\n"
                            "\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\Server0]\r\n"
                            "\"Description\"=\"Home\"\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\Server0\\Sub]\r\n"
                            "\"X\"=\"y\"\r\n"
                            "[-HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\server0]\r\n"
                            "[ -NotADeletion]\r\n";
    const Parsed parsed = parse(text);
    EXPECT_TRUE(parsed.hasHeader);
    EXPECT_EQ(parsed.skippedLines, 4) << "Binary, Broken, BadWord and the key beginning with a minus";

    const Hive hive = hiveOf(text);
    const QString settings = "HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\settings";
    EXPECT_EQ(valueOf(hive, settings, "soundname")->text, "C:\\Sounds\\\"new\".wav");
    EXPECT_EQ(*valueOf(hive, settings, "Interval"), (Value{Value::Type::DWord, {}, 10}));
    EXPECT_EQ(valueOf(hive, settings, "Negative")->number, 0xFFFFFFFFu);
    EXPECT_EQ(valueOf(hive, settings, "")->text, "default value");
    EXPECT_EQ(*valueOf(hive, settings, "Multi"), (Value{Value::Type::String, "abc", 0}));
    EXPECT_EQ(valueOf(hive, settings, "Gone"), nullptr);
    EXPECT_EQ(valueOf(hive, settings, "Binary"), nullptr);
    EXPECT_EQ(hive.size(), 1) << "the deleted key took its subkey with it";
    EXPECT_FALSE(parse("[HKEY_CURRENT_USER\\X]\r\n").hasHeader);
}

TEST(RegistryText, WritesWhatItReadsBack)
{
    Hive hive;
    Key &settings = hive.obtain("HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\Settings");
    settings.obtain("Quotes") = Value{Value::Type::String, "a \"b\" \\c\\", 0};
    settings.obtain("Lines") = Value{Value::Type::String, "first\r\nsecond\n[HKEY_CURRENT_USER\\Injected]", 0};
    settings.obtain("Unicode") = Value{Value::Type::String, QString::fromUtf16(u"\u00FC\u20AC\u4E2D\U0001F600"), 0};
    settings.obtain("Nul") = Value{Value::Type::String, QStringLiteral("end") + QChar(0), 0};
    settings.obtain("Empty") = Value{};
    settings.obtain("Max") = Value{Value::Type::DWord, {}, 0xFFFFFFFF};
    settings.obtain("") = Value{Value::Type::String, "unnamed", 0};
    hive.obtain("HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\Empty key");

    const QByteArray text = serialize(hive);
    EXPECT_TRUE(text.startsWith("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\Settings]\r\n"
                                "\"Quotes\"=\"a \\\"b\\\" \\\\c\\\\\"\r\n\"Lines\"=hex(1):66,69,72,73,74,0d,0a"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\"Max\"=dword:ffffffff\r\n"));
    EXPECT_TRUE(text.contains("@=\"unnamed\"\r\n"));

    const Hive back = hiveOf(text);
    ASSERT_EQ(back.size(), hive.size());
    for (const auto &[name, value] : settings)
        EXPECT_EQ(*valueOf(back, "HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\Settings", name), value)
            << name.toStdString();
}

TEST(RegistryText, ALongValueInExportFormReadsInLinearTime)
{
    // As exports write it: hex(1) bytes, one continuation line per 25 bytes.
    constexpr int valueBytes = 2 << 20;
    QByteArray text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Long]\r\n\"Big\"=hex(1):";
    text.reserve(valueBytes * 3 + valueBytes / 25 * 8 + 100);
    for (int i = 0; i < valueBytes; ++i) {
        text += "61,";
        if (i % 25 == 24)
            text += "\\\r\n  ";
    }
    text += "00\r\n";

    QElapsedTimer timer;
    timer.start();
    const Hive hive = hiveOf(text);
    const qint64 elapsedMs = timer.elapsed();
    const Value *value = valueOf(hive, "HKEY_CURRENT_USER\\Long", "Big");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text, QString(valueBytes, u'a'));
    // A fixed bound far above a linear read even under the sanitizers; a
    // quadratic join takes minutes.
    EXPECT_LT(elapsedMs, 15000);
}

TEST(RegistryText, AValueThatIsNotUtf8LeavesTheOthersUtf8)
{
    const QByteArray utf8Name = QString::fromUtf16(u"Zo\u00EB \u00DCn\u00EFc\u00F6d\u00E9").toUtf8();
    const QByteArray text =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\S]\r\n\"Name\"=\"" + utf8Name + "\"\r\n\"Old\"=\"M\xFCller \x80\"\r\n";
    const Hive hive = hiveOf(text);
    EXPECT_EQ(valueOf(hive, "HKEY_CURRENT_USER\\S", "Name")->text, QString::fromUtf8(utf8Name));
    EXPECT_EQ(valueOf(hive, "HKEY_CURRENT_USER\\S", "Old")->text, QString::fromUtf16(u"M\u00FCller \u20AC"));
    // Written back, the UTF-8 value keeps its bytes.
    EXPECT_TRUE(serialize(hive).contains("\"Name\"=\"" + utf8Name + "\"\r\n"));
}
