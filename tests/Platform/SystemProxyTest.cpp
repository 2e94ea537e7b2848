#include "Platform/SystemProxy.h"

#include <gtest/gtest.h>

TEST(SystemProxy, ServerFromUrl)
{
    const std::pair<QString, QString> cases[] = {
        {"proxy.example:3128", "proxy.example:3128"},
        {"http://proxy.example:3128/", "proxy.example:3128"},
        {"https://user:secret@proxy.example:8443/path", "proxy.example:8443"},
        {"http://proxy.example", "proxy.example"},
        {"http://[::1]:3128", "[::1]:3128"},
        {"socks5://proxy.example:1080", ""},
        {"SOCKS5h://proxy.example:1080", ""},
    };
    for (const auto &[url, server] : cases)
        EXPECT_EQ(SystemProxy::serverFromUrl(url), server) << url.toStdString();
}
