#pragma once

// What the other windows ask of the information windows (about and symbols);
// the about window's controller answers. Main thread only.
class InformationLinks
{
public:
    // Over the main window when it is open.
    virtual void showAbout() = 0;
    virtual void showSymbols() = 0;

protected:
    ~InformationLinks() = default;
};
