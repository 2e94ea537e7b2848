#pragma once

// The three marks of a mail that its cache file keeps, in its flag words.
struct MailMarks
{
    bool isNew = false;
    bool read = false;
    bool spam = false;

    bool operator==(const MailMarks &) const = default;
};
