#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

// The plural rule of a catalogue's "Plural-Forms" header, for example
// "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);".
// The expression is C syntax over the one variable n and is evaluated with
// unsigned long arithmetic, as gettext does.
class PluralForms
{
public:
    struct Node;

    // The Germanic rule "nplurals=2; plural=(n != 1);".
    PluralForms();
    PluralForms(const PluralForms &);
    PluralForms &operator=(const PluralForms &);
    ~PluralForms();

    // nullopt for a header value that is malformed or out of bounds.
    static std::optional<PluralForms> parse(const QByteArray &headerValue);

    int count() const { return plurals; }
    // Always below count(), whatever the expression yields.
    int index(unsigned long n) const;

private:
    int plurals = 2;
    std::shared_ptr<const Node> expression;
};
