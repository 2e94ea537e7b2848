#pragma once

#include <QtGlobal>

#include <optional>

// The links a controller was handed when the program wired its windows
// together. The windows call each other both ways, so a controller is built
// first and linked once every one exists; a call before that is a wiring
// fault and stops the program rather than doing nothing. Main thread only.
template <class Links>
class Linked
{
public:
    void set(const Links &links) { value.emplace(links); }
    bool isSet() const { return value.has_value(); }

    const Links &operator*() const { return get(); }
    const Links *operator->() const { return &get(); }

private:
    const Links &get() const
    {
        if (!value)
            qFatal("A window was called before the program linked it to the others");
        return *value;
    }

    std::optional<Links> value;
};
