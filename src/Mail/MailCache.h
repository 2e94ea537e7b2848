#pragma once

class Mail;

// What the mail model needs of the mail cache files: the model stores, reloads,
// flags and deletes a mail's file through the cache installed here and knows
// nothing of the format or the folder. Implementations are called from any
// thread and must be safe for that.
class MailCache
{
public:
    virtual ~MailCache() = default;

    // Writes the mail's file and marks the mail stored when that worked.
    virtual bool save(Mail &mail) = 0;
    // Rewrites the new, read and spam marks in the mail's file.
    virtual bool updateFlags(Mail &mail) = 0;
    virtual bool deleteFile(Mail &mail) = 0;
    // Reads the file named by the mail's account and unique id into the mail and
    // parses it; false when no sound file could be read. The model passes a
    // scratch mail here and takes only the text from it (see Mail::ensureLoaded).
    virtual bool loadMail(Mail &mail) = 0;

    // The cache every mail uses; none at first. Install it before any mail is
    // stored and keep it alive while mails exist.
    static void install(MailCache *cache);
    static MailCache *installed();
};
