#include "Platform/SystemProxy.h"

namespace SystemProxy {
namespace {

QString variable(const char *lower, const char *upper)
{
    QString value = qEnvironmentVariable(lower).trimmed();
    return value.isEmpty() ? qEnvironmentVariable(upper).trimmed() : value;
}

} // namespace

QString serverFromUrl(QStringView url)
{
    QStringView rest = url.trimmed();
    const qsizetype scheme = rest.indexOf(u"://");
    if (scheme >= 0) {
        if (rest.first(scheme).startsWith(u"socks", Qt::CaseInsensitive))
            return {};
        rest = rest.sliced(scheme + 3);
    }
    const qsizetype path = rest.indexOf(u'/');
    if (path >= 0)
        rest = rest.first(path);
    const qsizetype at = rest.lastIndexOf(u'@');
    if (at >= 0)
        rest = rest.sliced(at + 1);
    return rest.toString();
}

QString server()
{
    if (variable("no_proxy", "NO_PROXY") == u"*")
        return {};
    for (const auto &[lower, upper] : {std::pair{"https_proxy", "HTTPS_PROXY"}, std::pair{"http_proxy", "HTTP_PROXY"},
                                       std::pair{"all_proxy", "ALL_PROXY"}}) {
        const QString server = serverFromUrl(variable(lower, upper));
        if (!server.isEmpty())
            return server;
    }
    return {};
}

} // namespace SystemProxy
