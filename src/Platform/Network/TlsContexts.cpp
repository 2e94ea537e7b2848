#include "Platform/Network/TlsContexts.h"

#include "Platform/Network/SocketError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

// What tells a changed file or folder from the one read before. A file is
// known by its contents: its time stamps are too coarse to tell two writes in
// quick succession apart. A folder is known by its stamps, which change when a
// certificate is added to it, removed or renamed.
struct Stamp
{
    bool exists = false;
    QByteArray digest; // of a file's contents
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const Stamp &other) const
    {
        return exists == other.exists && digest == other.digest && device == other.device && inode == other.inode
               && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
               && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

Stamp stampOfFolder(const QByteArray &path)
{
    Stamp stamp;
    struct stat status{};
    if (path.isEmpty() || ::stat(path.constData(), &status) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.modified = status.st_mtim;
    stamp.changed = status.st_ctim;
    return stamp;
}

Stamp stampOfFile(const QByteArray &path)
{
    Stamp stamp;
    if (path.isEmpty())
        return stamp;
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return stamp;
    // Read in pieces: 200 accounts connecting at once hold no whole copies.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char piece[16384];
    qint64 got = 0;
    while ((got = file.read(piece, sizeof piece)) > 0)
        hash.addData(QByteArrayView(piece, got));
    if (got < 0)
        return stamp;
    stamp.exists = true;
    stamp.digest = hash.result();
    return stamp;
}

QByteArray environmentOr(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return QByteArray(value != nullptr ? value : fallback);
}

// The files a context's trust comes from, as OpenSSL finds them now: the CA
// file, the system's certificate file and its certificate folders (a folder
// changes when a certificate is added, removed or renamed in it).
struct TrustFiles
{
    QByteArray caFile;
    QByteArray systemFile;
    QByteArray systemFolders; // separated by ':'

    bool operator<(const TrustFiles &other) const
    {
        return std::tie(caFile, systemFile, systemFolders)
               < std::tie(other.caFile, other.systemFile, other.systemFolders);
    }

    static TrustFiles now(const QString &caFile)
    {
        return {QFile::encodeName(caFile),
                environmentOr(X509_get_default_cert_file_env(), X509_get_default_cert_file()),
                environmentOr(X509_get_default_cert_dir_env(), X509_get_default_cert_dir())};
    }

    std::vector<Stamp> stamps() const
    {
        std::vector<Stamp> result{stampOfFile(caFile), stampOfFile(systemFile)};
        for (const QByteArray &folder : systemFolders.split(':'))
            result.push_back(stampOfFolder(folder));
        return result;
    }
};

struct Built
{
    std::vector<Stamp> stamps;
    SSL_CTX *context = nullptr; // one reference held here
};

// Contexts of trust files no longer in use stay until this many others are
// kept; the sessions still using an evicted one keep it alive.
constexpr std::size_t keptContexts = 8;

std::mutex contextsMutex;
int built = 0;

std::map<TrustFiles, Built> &contexts()
{
    static auto *kept = new std::map<TrustFiles, Built>;
    return *kept;
}

// Freed at exit within OpenSSL's own clean-up, so that none outlives the library.
void releaseContexts()
{
    std::lock_guard guard(contextsMutex);
    for (auto &[files, entry] : contexts())
        SSL_CTX_free(entry.context);
    contexts().clear();
}

[[noreturn]] void failSetup(SSL_CTX *context, const QString &what)
{
    QStringList reasons;
    while (const unsigned long error = ERR_get_error()) {
        char text[256];
        const char *reason = ERR_reason_error_string(error);
        if (reason == nullptr) {
            ERR_error_string_n(error, text, sizeof text);
            reason = text;
        }
        reasons << QString::fromUtf8(reason);
    }
    reasons.removeDuplicates();
    SSL_CTX_free(context);
    throw SocketError(EPROTO,
                      QStringLiteral("TLS error: %1%2")
                          .arg(what, reasons.isEmpty() ? QString()
                                                       : QStringLiteral(" (%1)").arg(reasons.join(QStringLiteral("; ")))));
}

SSL_CTX *build(const QString &caFile)
{
    ERR_clear_error();
    SSL_CTX *context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr)
        failSetup(nullptr, QStringLiteral("cannot create a context"));
    // The bundle adds to the system's trust store: a user may have one server on a
    // private authority and another on a public one.
    if (SSL_CTX_set_default_verify_paths(context) != 1)
        failSetup(context, QStringLiteral("cannot use the system's trust store"));
    if (!caFile.isEmpty() && SSL_CTX_load_verify_locations(context, QFile::encodeName(caFile).constData(), nullptr) != 1)
        failSetup(context, QStringLiteral("cannot read the CA file %1").arg(caFile));
    // A client session is never resumed: nothing of one connection carries over to another.
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    return context;
}

} // namespace

SSL_CTX *TlsContexts::acquire(const QString &caFile)
{
    const TrustFiles files = TrustFiles::now(caFile);
    const std::vector<Stamp> stamps = files.stamps();
    // Built under the lock: accounts that connect at once wait for one build
    // instead of each making its own.
    std::lock_guard guard(contextsMutex);
    static const bool releasedAtExit = OPENSSL_atexit(releaseContexts) == 1;
    Q_UNUSED(releasedAtExit);
    std::map<TrustFiles, Built> &kept = contexts();
    auto found = kept.find(files);
    if (found != kept.end() && found->second.stamps == stamps) {
        SSL_CTX_up_ref(found->second.context);
        return found->second.context;
    }
    SSL_CTX *context = build(caFile);
    ++built;
    if (found != kept.end()) {
        SSL_CTX_free(found->second.context);
        kept.erase(found);
    }
    if (kept.size() >= keptContexts) {
        SSL_CTX_free(kept.begin()->second.context);
        kept.erase(kept.begin());
    }
    kept.emplace(files, Built{stamps, context});
    SSL_CTX_up_ref(context);
    return context;
}

int TlsContexts::builtCount()
{
    std::lock_guard guard(contextsMutex);
    return built;
}
