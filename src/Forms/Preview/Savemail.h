#pragma once

#include <QString>
#include <QStringList>

class Mail;

// Writes one mail or one of its parts to a file and keeps the reason of the
// last failure; proposes the file name and the dialog's filter for a part.
class SaveMail
{
public:
    // Filter numbers of the save dialog, counted from 1.
    enum Filter { FilterText = 1, FilterHtml = 2, FilterEml = 3, FilterRtf = 4, FilterAll = 5 };

    // With whole source (or a negative part) the raw message, else the part.
    bool save(const QString &fileName, Mail *mail, int part, bool wholeSource);
    // The system's message and code of the last failure, or unreadableText()
    // when the mail's text could not be read back; empty after a success or
    // when the system gave no code.
    QString getError() const { return error; }
    // Why a swapped-out mail cannot be saved or shown: its file cannot be read.
    static QString unreadableText();

    // Control characters and "*/:<>?\| become "_", bidirectional controls are
    // dropped, "." and ".." become "_", and the name is cut to 255 UTF-8 bytes
    // keeping its extension.
    static QString sanitizeFileName(const QString &text);
    // "txt", "html", "eml", "rtf" or "" for the filter number.
    static QString defaultExtension(int filter);
    // The dialog's filter texts, from the translated "Name (*.x)|*.x|..." list.
    static QStringList dialogFilters();

    struct Proposal
    {
        QString fileName; // sanitised, with its extension
        int filter = FilterAll;
        QString extension;
    };
    // The part's own file name, or the mail's date and subject when it has
    // none; the EML filter for the whole source. A mail without parts is
    // proposed whole.
    static Proposal propose(Mail &mail, int part, bool wholeSource);

private:
    QString error;
};
