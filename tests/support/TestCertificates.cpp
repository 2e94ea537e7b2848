/*
 * Builds X.509 certificates in memory with OpenSSL and returns them as PEM text. make() does the
 * work: it generates a key, fills in the certificate, parses the issuer back from its PEM if there
 * is one, adds the extensions and signs. authority() and serverFor() only fill in a Request for
 * it. A step that check() finds failed throws std::runtime_error, and the Owned pointers free the
 * OpenSSL objects on the way out.
 */
#include "support/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace TestCertificates {
namespace {

// The free function is part of the type, so the deleter holds no state: the integral_constant
// converts to the function pointer when unique_ptr calls it.
template <typename T, void (*Free)(T *)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

QByteArray pemOf(const std::function<int(BIO *)> &write)
{
    Owned<BIO, BIO_free_all> memory(BIO_new(BIO_s_mem()));
    check(write(memory.get()) == 1, "PEM output");
    char *data = nullptr;
    const long length = BIO_get_mem_data(memory.get(), &data);
    // data points into the BIO's own buffer, so the bytes must be copied before memory is freed.
    return QByteArray(data, static_cast<qsizetype>(length));
}

void addExtension(X509 *certificate, X509V3_CTX *context, int nid, const QString &value)
{
    Owned<X509_EXTENSION, X509_EXTENSION_free> extension(
        X509V3_EXT_conf_nid(nullptr, context, nid, value.toUtf8().constData()));
    // X509_add_ext stores a copy, so extension still owns and frees its object. Position -1
    // appends.
    check(extension != nullptr && X509_add_ext(certificate, extension.get(), -1) == 1, "extension");
}

} // namespace

Identity make(const Request &request)
{
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    Owned<X509, X509_free> certificate(X509_new());
    // The field counts from zero: 2 means version 3, which extensions require.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clears the top bit, so 0xFF becomes 0x7F and the serial stays below 2^63.
    serial[0] &= 0x7F;
    Owned<BIGNUM, BN_free> serialNumber(BN_bin2bn(serial, sizeof serial, nullptr));
    BN_to_ASN1_INTEGER(serialNumber.get(), X509_get_serialNumber(certificate.get()));
    // Negative days lie in the past: the default -1 gives -86400 seconds, valid since yesterday.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), long(request.notBeforeDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), long(request.notAfterDays) * 86400);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME *subject = X509_get_subject_name(certificate.get());
    const QByteArray commonName = request.commonName.toUtf8();
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(commonName.constData()), -1, -1, 0);

    Owned<X509, X509_free> issuerCertificate;
    Owned<EVP_PKEY, EVP_PKEY_free> issuerKey;
    if (request.issuer != nullptr) {
        Owned<BIO, BIO_free_all> certificateText(
            BIO_new_mem_buf(request.issuer->certificatePem.constData(), int(request.issuer->certificatePem.size())));
        issuerCertificate.reset(PEM_read_bio_X509(certificateText.get(), nullptr, nullptr, nullptr));
        Owned<BIO, BIO_free_all> keyText(
            BIO_new_mem_buf(request.issuer->privateKeyPem.constData(), int(request.issuer->privateKeyPem.size())));
        issuerKey.reset(PEM_read_bio_PrivateKey(keyText.get(), nullptr, nullptr, nullptr));
        check(issuerCertificate && issuerKey, "issuer");
    }
    // Without an issuer the certificate is its own signer, so its subject must be set before the
    // name is copied.
    X509 *signer = issuerCertificate ? issuerCertificate.get() : certificate.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));

    X509V3_CTX context;
    X509V3_set_ctx(&context, signer, certificate.get(), nullptr, nullptr, 0);
    if (request.isCa) {
        addExtension(certificate.get(), &context, NID_basic_constraints, QStringLiteral("critical,CA:TRUE"));
        addExtension(certificate.get(), &context, NID_key_usage, QStringLiteral("critical,keyCertSign,cRLSign"));
    } else {
        addExtension(certificate.get(), &context, NID_basic_constraints, QStringLiteral("CA:FALSE"));
        addExtension(certificate.get(), &context, NID_ext_key_usage, QStringLiteral("serverAuth"));
    }
    QStringList alternativeNames;
    for (const QString &name : request.dnsNames)
        alternativeNames << QStringLiteral("DNS:") + name;
    for (const QString &address : request.ipAddresses)
        alternativeNames << QStringLiteral("IP:") + address;
    if (!alternativeNames.isEmpty())
        addExtension(certificate.get(), &context, NID_subject_alt_name, alternativeNames.join(QLatin1Char(',')));

    // Signing comes last because the signature covers everything set above. X509_sign returns the
    // signature's length, hence > 0 and not == 1.
    check(X509_sign(certificate.get(), issuerKey ? issuerKey.get() : key.get(), EVP_sha256()) > 0, "signature");
    Identity identity;
    identity.certificatePem = pemOf([&](BIO *bio) { return PEM_write_bio_X509(bio, certificate.get()); });
    identity.privateKeyPem = pemOf(
        [&](BIO *bio) { return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    return identity;
}

Identity authority()
{
    Request request;
    request.commonName = QStringLiteral("Velmorant Test CA");
    request.isCa = true;
    return make(request);
}

const Identity &sharedAuthority()
{
    // Made on the first call, once even with several threads, and kept until exit, so callers may
    // hold the reference.
    static const Identity shared = authority();
    return shared;
}

Identity serverFor(const Identity &authority, const QStringList &dnsNames, const QStringList &ipAddresses)
{
    Request request;
    request.dnsNames = dnsNames;
    request.ipAddresses = ipAddresses;
    // Only borrowed: make() is done with the issuer before this returns. The common name stays
    // "localhost" whatever dnsNames holds.
    request.issuer = &authority;
    return make(request);
}

} // namespace TestCertificates
