#pragma once

#include "Accounts/ImapTokens.h"
#include "Accounts/SynaClient.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <limits>

// A blocking IMAP4rev1 client (a subset of RFC 3501, with STARTTLS). Each
// operation sends one tagged command ("S1", "S2", ... counting on across
// logins), reads every line up to the tagged completion and keeps the untagged
// lines, and each literal as one entry of its own, as they came; fullResult()
// gives them as byte text (windows-1252 widened). Commands go out as byte text,
// user name and password as UTF-8.
//
// Results are true when the completion word is "OK". Socket failures raise
// SocketError when the socket's raising is on. ProtocolError is raised when
// STARTTLS is asked for and cannot be had (nothing secret is sent then), when a
// value would break the command line, and when the server announces a literal
// larger than maxLiteralSize().
class TIMAPSend : public TSynaClient
{
public:
    static constexpr qsizetype defaultMaxLiteralSize = 128 * 1024 * 1024;

    TIMAPSend();

    // Sends the tag, a blank and the command text; the completion word in upper
    // case ("OK", "NO", "BAD", or "" when no tagged line came).
    QString imapCommand(const QString &value);
    bool capability();
    bool login();
    // LOGOUT, then the socket is closed whatever the reply.
    bool logout();
    bool noOp();
    // The folder lists are refilled also when the reply is not OK.
    bool list(const QString &fromFolder, QStringList &folderList);
    bool listSearch(const QString &fromFolder, const QString &search, QStringList &folderList);
    bool listSubscribed(const QString &fromFolder, QStringList &folderList);
    bool listSearchSubscribed(const QString &fromFolder, const QString &search, QStringList &folderList);
    bool createFolder(const QString &folderName);
    bool deleteFolder(const QString &folderName);
    bool renameFolder(const QString &folderName, const QString &newFolderName);
    bool subscribeFolder(const QString &folderName);
    bool unsubscribeFolder(const QString &folderName);
    // SELECT / EXAMINE; the counts are read also when the reply is not OK.
    bool selectFolder(const QString &folderName);
    bool selectROFolder(const QString &folderName);
    bool closeFolder();
    // The number of one STATUS item, or -1.
    int statusFolder(const QString &folderName, const QString &value);
    bool expungeFolder();
    bool checkFolder();
    // The message commands take a sequence number, or a unique id in UID mode.
    bool deleteMess(quint32 messId);
    bool fetchMess(quint32 messId, QStringList &mess);
    bool fetchHeader(quint32 messId, QStringList &headers);
    // The size, or -1.
    int messageSize(quint32 messId);
    bool copyMess(quint32 messId, const QString &toFolder);
    // The found numbers are read also when the reply is not OK.
    bool searchMess(const QString &criteria, QStringList &foundMess);
    bool setFlagsMess(quint32 messId, const QString &flags);
    bool addFlagsMess(quint32 messId, const QString &flags);
    bool delFlagsMess(quint32 messId, const QString &flags);
    bool getFlagsMess(quint32 messId, QString &flags);
    // False at once when the capabilities lack STARTTLS.
    bool startTls();
    // The unique id of a sequence number (never in UID mode); 0 when none came.
    bool getUID(quint32 messId, quint32 &uid);
    // The first capability beginning with value (letter case ignored), or "".
    QString findCap(const QString &value) const;

    static QString escapeSpecialCharacters(const QString &value);
    static QString unescapeSpecialCharacters(const QString &value);

    // The first literal of the last reply as it came; empty without one.
    QByteArray firstLiteralBytes() const;
    // The same, taken out of the reply, which keeps no copy of it: a whole
    // message is held once, not twice.
    QByteArray takeFirstLiteral();
    // The same as byte text.
    QString firstLiteral() const;
    // The same, split into lines.
    QStringList firstLiteralLines() const;

    QString resultString() const { return m_resultString; }
    // Widened when first asked for.
    const QStringList &fullResult() const;
    // The same as they came.
    const QList<QByteArray> &replyLines() const { return m_reply; }
    const QStringList &imapCap() const { return m_imapCap; }
    bool authDone() const { return m_authDone; }
    QString selectedFolder() const { return m_selectedFolder; }
    int selectedCount() const { return m_selectedCount; }
    int selectedRecent() const { return m_selectedRecent; }
    quint32 selectedUIDvalidity() const { return m_selectedUIDvalidity; }

    // Message commands get the prefix "UID ".
    bool uid() const { return m_uid.load(); }
    void setUid(bool value) { m_uid.store(value); }
    // Upgrade a plain connection with STARTTLS; the login fails when that cannot be done.
    bool autoTls() const { return m_autoTls.load(); }
    void setAutoTls(bool value) { m_autoTls.store(value); }
    // TLS from the first byte.
    bool fullSsl() const { return m_fullSsl.load(); }
    void setFullSsl(bool value) { m_fullSsl.store(value); }
    // Of each literal of the next reply only the first `bytes` are kept; the
    // rest is read and dropped.
    void keepOfNextLiterals(qint64 bytes) { m_nextLiteralKeep = bytes; }
    qsizetype maxLiteralSize() const { return m_maxLiteralSize.load(); }
    void setMaxLiteralSize(qsizetype bytes) { m_maxLiteralSize.store(bytes); }

    // --- pipelined commands (RFC 3501 5.5) ---
    // Sends a command without waiting for its reply; its responses are read
    // with readPipelined(), in the order the server sends them. A command sent
    // the ordinary way first reads and drops what is still due. The reply of
    // each pipelined command is bounded by `limits` as one reply is. The tag
    // number the command went with (0 when it could not be sent).
    int sendPipelined(const QByteArray &value, ReplyLimits limits);
    // Pipelined commands whose completion has not come yet.
    qsizetype pipelinedCount() const { return m_pipelined.size(); }

    // One response to a pipelined command: an untagged response with its
    // literals apart, or a tagged completion.
    struct PipelinedResponse
    {
        // The pieces of an untagged response as ImapTokens::read takes them,
        // without the leading "* "; in each literal's place its index in literals.
        QStringList parts;
        QList<QByteArray> literals;
        int completedTag = 0; // the tag number of a completion, else 0
        QString word;         // a completion's word in upper case ("OK", "NO", "BAD")
    };
    // How much to keep of a literal, by the item that announced it (the word
    // before "{n}", "BODY[HEADER]" say); the rest is read and dropped.
    using LiteralKeep = std::function<qint64(QStringView item)>;
    // Reads the next response of the pipelined commands; false when none is due.
    // Lines that are neither untagged nor the completion of a pipelined command
    // come as untagged responses of their own.
    bool readPipelined(PipelinedResponse &response, const LiteralKeep &keepOf);

private:
    QString command(const QByteArray &value, const char *what = "A command");
    bool commandOk(const QByteArray &value, const char *what = "A command") { return command(value, what) == u"OK"; }
    QByteArray messCommand(const char *verb, quint32 messId, const QByteArray &rest = {}) const;
    QByteArray quoted(const QString &value, const char *what) const;
    void readResult();
    // fullResult() with every literal joined into the line that announced it.
    QStringList joinedLiterals() const;
    void parseFolderList(QStringList &folderList) const;
    void parseSelect();
    void parseMess(QStringList &target) const;
    bool listCommand(const char *verb, const QString &fromFolder, const QByteArray &pattern, QStringList &folderList);
    bool select(const char *verb, const QString &folderName);
    bool authLogin();
    static const ImapToken *lastFetchItem(const QList<QList<ImapToken>> &responses, QStringView name);
    bool readPipelinedResponse(PipelinedResponse &response, const LiteralKeep &keepOf);
    // Reads what the pipelined commands still owe, keeping no literal.
    void dropPipelined();
    // Closes the connection and raises ProtocolError for a literal past maxLiteralSize().
    [[noreturn]] void literalTooLarge(qint64 size);

    struct Pipelined
    {
        int tag;
        ReplyLimits limits;
    };

    int m_tagCommand = 0;
    qint64 m_nextLiteralKeep = std::numeric_limits<qint64>::max();
    QString m_resultString;
    QList<QByteArray> m_reply; // the untagged lines and literals as they came
    QList<Pipelined> m_pipelined;
    bool m_pipelinedReplyBegun = false;
    mutable QStringList m_fullResult;
    mutable bool m_fullResultWidened = true;
    QStringList m_imapCap;
    bool m_authDone = false;
    QString m_selectedFolder;
    int m_selectedCount = 0;
    int m_selectedRecent = 0;
    quint32 m_selectedUIDvalidity = 0;
    std::atomic<bool> m_uid{false};
    std::atomic<bool> m_autoTls{false};
    std::atomic<bool> m_fullSsl{false};
    std::atomic<qsizetype> m_maxLiteralSize{defaultMaxLiteralSize};
};
