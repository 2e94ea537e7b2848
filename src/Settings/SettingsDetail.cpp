/*
 * Builds the section from one table and reaches its values by key. The constructor turns each row
 * of detailKeys into a registered entry, and the accessors, most of them generated by the macros,
 * read and write through the base class with the same key texts. For Integer and Bool keys,
 * defaultOf hands the row's default back as the fallback of a read, so the generated getters and
 * the registration share one number.
 */
#include "Settings/SettingsDetail.h"

namespace {

using Type = SettingsEntryType;

// defaultInt counts for Integer and Bool rows only; the constructor ignores it for String rows.
struct DetailKey
{
    QStringView key;
    Type type;
    qint32 defaultInt;
};

// In registration order; the text keys default to "".
const DetailKey detailKeys[] = {
    {u"Splitter", Type::Integer, -1},
    {u"MailListSorting", Type::String, 0},
    {u"MailListSortColumn", Type::Integer, -1},
    {u"PreferHtmlContent", Type::Bool, 1},
    {u"AllServers", Type::Bool, 1},
    {u"MailListSortAscending", Type::Bool, 1},
    {u"DeleteShowDetails", Type::Bool, 1},
    {u"ShowInfoPanel", Type::Bool, 1},
    {u"emailAddressFormat", Type::Integer, 0},
    {u"savePath", Type::String, 0},
    {u"readNextEmailAfetrDelete", Type::Bool, 0},
    {u"showClickableLinks", Type::Bool, 1},
    {u"warnOnLinkClick", Type::Bool, 1},
};
// A new or removed row stops the build here until the count is adjusted, a reminder to bring the
// accessors in line.
static_assert(std::size(detailKeys) == 13);

// The key must be in the table, compared case-sensitively. Running past the last row is undefined
// behaviour, not a default of 0.
qint32 defaultOf(QStringView key)
{
    for (const DetailKey &entry : detailKeys)
        if (entry.key == key)
            return entry.defaultInt;
    Q_UNREACHABLE();
}

} // namespace

SettingsDetail::SettingsDetail() : SettingsWindow(QStringLiteral("DetailWindow"), 600, 400, 6)
{
    for (const DetailKey &key : detailKeys) {
        // Text rows need the constructor that takes a string default; the other one would fill
        // only defaultInt.
        if (key.type == Type::String)
            addEntry(std::make_unique<SettingsEntry>(key.key.toString(), QString()));
        else
            addEntry(std::make_unique<SettingsEntry>(key.key.toString(), key.type, key.defaultInt));
    }
}

#define VELMORANT_DETAIL_BOOL(Name, Key)                                                                               \
    bool SettingsDetail::get##Name() const { return getInt(Key, defaultOf(Key)) != 0; }                                \
    void SettingsDetail::set##Name(bool value) { setInt(Key, value ? 1 : 0); }
#define VELMORANT_DETAIL_INT(Name, Key)                                                                                \
    qint32 SettingsDetail::get##Name() const { return getInt(Key, defaultOf(Key)); }                                   \
    void SettingsDetail::set##Name(qint32 value) { setInt(Key, value); }
#define VELMORANT_DETAIL_TEXT(Name, Key)                                                                               \
    QString SettingsDetail::get##Name() const { return getString(Key, QString()); }                                    \
    void SettingsDetail::set##Name(const QString &value) { setString(Key, value); }

// Each key repeats its row's exact spelling, "readNextEmailAfetrDelete" included, because stored
// values are found by it.
VELMORANT_DETAIL_INT(Splitter, u"Splitter")
VELMORANT_DETAIL_TEXT(MailListSorting, u"MailListSorting")
VELMORANT_DETAIL_BOOL(PreferHtmlContent, u"PreferHtmlContent")
VELMORANT_DETAIL_BOOL(AllServers, u"AllServers")
VELMORANT_DETAIL_BOOL(DeleteShowDetails, u"DeleteShowDetails")
VELMORANT_DETAIL_BOOL(ShowInfoPanel, u"ShowInfoPanel")
VELMORANT_DETAIL_INT(EmailAddressFormat, u"emailAddressFormat")
VELMORANT_DETAIL_TEXT(SavePath, u"savePath")
VELMORANT_DETAIL_BOOL(ReadNextEmailAfetrDelete, u"readNextEmailAfetrDelete")
VELMORANT_DETAIL_BOOL(ShowClickableLinks, u"showClickableLinks")
VELMORANT_DETAIL_BOOL(WarnOnLinkClick, u"warnOnLinkClick")

qint32 SettingsDetail::getMailListSortColumn() const { return getInt(u"MailListSortColumn", -1); }

// The fallbacks 1 here and -1 for MailListSortColumn are written out, not looked up, so change
// them together with their rows.
bool SettingsDetail::getMailListSortAscending() const { return getInt(u"MailListSortAscending", 1) != 0; }
