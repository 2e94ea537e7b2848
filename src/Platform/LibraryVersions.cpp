/*
 * Builds the list anew on each call from the version functions of the libraries, copying their C
 * strings into QStrings.
 */
#include "Platform/LibraryVersions.h"

#include <ares.h>
#include <curl/curl.h>
#include <openssl/crypto.h>
#include <zlib.h>

#include <QtGlobal>

namespace LibraryVersions {

std::vector<Library> inUse()
{
    const curl_version_info_data *curl = curl_version_info(CURLVERSION_NOW);
    // If libcurl gives no version data, its entry stays in the list with an empty version.
    return {
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion())},
        {QStringLiteral("OpenSSL"), QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION))},
        {QStringLiteral("c-ares"), QString::fromLatin1(ares_version(nullptr))},
        {QStringLiteral("libcurl"), QString::fromLatin1(curl && curl->version ? curl->version : "")},
        {QStringLiteral("zlib"), QString::fromLatin1(zlibVersion())},
    };
}

} // namespace LibraryVersions
