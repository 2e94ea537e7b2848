#pragma once

#include <QString>

// The system's proxy for web requests: the conventional environment variables
// https_proxy, http_proxy and all_proxy (the first one that names an HTTP proxy
// wins; lower case before upper case), as "host:port" without scheme,
// credentials or path. Empty when there is none or when no_proxy is "*".
namespace SystemProxy {

QString server();

// "scheme://user:password@host:port/path" -> "host:port"; "" for socks schemes.
QString serverFromUrl(QStringView url);

} // namespace SystemProxy
