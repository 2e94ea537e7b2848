#pragma once

#include <QString>

#include <initializer_list>
#include <variant>

// Fills the "%s" / "%d" placeholders of a (translated) text in one pass over the
// text: substituted values are never read again, so a value holding "%s" stays
// as it is. Placeholders: "%" [index ":"] ["-"] [width] ["." precision] type with
// type s, d, u or x, and "%%" for a percent sign. A placeholder without a value
// stays in the result as written; values without a placeholder are dropped; a
// number for "%s" is written in decimal, a text for "%d" as it is. So a
// translation with missing or extra placeholders still gives a readable text.
namespace TextFormat {

class Arg
{
public:
    Arg(int value) : value(qint64(value)) {}
    Arg(unsigned value) : value(qint64(value)) {}
    Arg(qint64 value) : value(value) {}
    Arg(const QString &value) : value(value) {}
    Arg(const char *value) : value(QString::fromUtf8(value)) {}

    const std::variant<qint64, QString> value;
};

QString format(const QString &text, std::initializer_list<Arg> args);

} // namespace TextFormat
