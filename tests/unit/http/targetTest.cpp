#include "clientFixture.h"
#include "urlpolicy.h"

#include <arpa/inet.h>
#include <netinet/in.h>

using httpclient::resolvedLocation;
using httpclient::target;

namespace {

QByteArray targetOf(const QByteArray& url)
{
    return target(TavuUrl::fromEncoded(url));
}

bool isLocal(const char* text)
{
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    if (inet_pton(AF_INET, text, &v4.sin_addr) == 1)
        return httpclient::isLocalAddress(reinterpret_cast<const sockaddr*>(&v4));
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    EXPECT_EQ(inet_pton(AF_INET6, text, &v6.sin6_addr), 1) << text;
    return httpclient::isLocalAddress(reinterpret_cast<const sockaddr*>(&v6));
}

class HttpClientTarget : public ClientFixture
{
protected:
    RawServer server{ [](const RawServer::Call& call) { call.answer("ok"); } };

    QByteArray mapping(const QByteArray& host)
    {
        return host + ":80:127.0.0.1:" + QByteArray::number(server.serverPort());
    }
    /// The authorization that arrives when a host is asked.
    QByteArray authorizationFor(const QByteArray& host)
    {
        get(TavuUrl::fromEncoded("http://" + host + '/'),
            withHeader("authorization", "Bearer secret"));
        return server.calls().last().field("authorization");
    }
};

} // namespace

TEST(HttpTarget, IsSentEncodedAndWithoutFragment)
{
    EXPECT_EQ(targetOf("https://a.test/x%2Fy?u=http%3A%2F%2Fb%2F#top"),
        "https://a.test/x%2Fy?u=http%3A%2F%2Fb%2F");
    EXPECT_EQ(targetOf("HTTP://A.test:8080"), "http://a.test:8080");
    EXPECT_EQ(targetOf("http://[::1]:80/"), "http://[::1]:80/");
}

TEST(HttpTarget, WithoutHostIsRefused)
{
    TavuUrl forced = TavuUrl::fromEncoded("javascript:alert(1)");
    forced.setScheme(QStringLiteral("https"));
    EXPECT_EQ(target(forced), QByteArray());
    for (const char* url : { "", "/foo", "foo", "https:", "https:///path", "https://:443/",
             "https://?q", "http://[::1" })
        EXPECT_EQ(targetOf(url), QByteArray()) << url;
}

TEST(HttpTarget, OfAnotherSchemeIsRefused)
{
    for (const char* url : { "ftp://a.test/", "file:///etc/passwd", "javascript:alert(1)",
             "gopher://a.test/", "data:text/plain,x" })
        EXPECT_EQ(targetOf(url), QByteArray()) << url;
}

TEST(HttpTarget, WithUserInformationIsRefused)
{
    EXPECT_EQ(targetOf("https://user:pass@a.test/"), QByteArray());
    EXPECT_EQ(targetOf("https://a.test@b.test/"), QByteArray());
}

TEST(HttpTarget, ThatTwoReadersReadDifferentlyIsRefused)
{
    // What is left means the same host to the policy and to the transfer.
    EXPECT_EQ(targetOf("http://0x7f.1/"), "http://127.0.0.1/");
    EXPECT_EQ(targetOf("http://2130706433/"), "http://127.0.0.1/");
    EXPECT_EQ(targetOf("http://0177.0.0.1/"), "http://127.0.0.1/");
    EXPECT_EQ(targetOf("http://a.test\\@b.test/"), QByteArray());
    EXPECT_EQ(targetOf("http://%61.test/"), "http://a.test/");
}

TEST(HttpTarget, OfOver32KiBIsRefused)
{
    EXPECT_FALSE(targetOf("http://a.test/" + QByteArray(32 * 1024 - 14, 'x')).isEmpty());
    EXPECT_TRUE(targetOf("http://a.test/" + QByteArray(32 * 1024, 'x')).isEmpty());
}

TEST(HttpLocation, IsResolvedAgainstTheRequest)
{
    const QByteArray base = "https://a.test/x/y?q";
    EXPECT_EQ(resolvedLocation(base, "https://b.test/z#f"), "https://b.test/z#f");
    EXPECT_EQ(resolvedLocation(base, "/z"), "https://a.test/z");
    EXPECT_EQ(resolvedLocation(base, "z?u=%2F"), "https://a.test/x/z?u=%2F");
    EXPECT_EQ(resolvedLocation(base, "//b.test/z"), "https://b.test/z");
    EXPECT_EQ(resolvedLocation(base, "http://b.test/z"), "http://b.test/z");
}

TEST(HttpLocation, OfNonAsciiBytesArrivesEncoded)
{
    EXPECT_EQ(resolvedLocation("https://a.test/", "/caf\xc3\xa9 au lait"),
        "https://a.test/caf%c3%a9%20au%20lait");
}

TEST(HttpLocation, ThatNamesNoPlaceToAskIsEmpty)
{
    for (const char* reference : { "", "javascript:alert(1)", "http://a.test:99999/", "http://",
             "http://[::1", "ftp://a.test/", "https://a.test\r\n/" })
        EXPECT_EQ(resolvedLocation("https://a.test/", reference), QByteArray()) << reference;
}

TEST(HttpRedirect, MayNotLeaveTheProtectionOfHttps)
{
    const TavuUrl safe = TavuUrl::fromEncoded("https://a.test/");
    const TavuUrl open = TavuUrl::fromEncoded("http://a.test/");
    EXPECT_TRUE(httpclient::downgrades(safe, open));
    EXPECT_TRUE(httpclient::downgrades(safe, TavuUrl()));
    EXPECT_FALSE(httpclient::downgrades(safe, safe));
    EXPECT_FALSE(httpclient::downgrades(open, safe));
    EXPECT_FALSE(httpclient::downgrades(open, open));
}

TEST(LocalAddress, CoversLoopbackAndLink)
{
    for (const char* address : { "127.0.0.1", "127.9.9.9", "0.0.0.0", "169.254.169.254", "::1",
             "::", "fe80::1", "::ffff:127.0.0.1" })
        EXPECT_TRUE(isLocal(address)) << address;
    for (const char* address :
        { "93.184.216.34", "128.0.0.1", "169.253.0.1", "2001:db8::1", "::ffff:93.184.216.34" })
        EXPECT_FALSE(isLocal(address)) << address;
}

TEST_F(HttpClientTarget, InvalidUrlIsRefusedUnsent)
{
    expectFailure(get(TavuUrl::fromEncoded("https:alert(1)")), HttpClientStatus::InvalidUrl);
    expectFailure(get(TavuUrl()), HttpClientStatus::InvalidUrl);
    TavuUrl url = server.url("/");
    url.setScheme(QStringLiteral("ftp"));
    expectFailure(post(url, "{}"), HttpClientStatus::InvalidUrl);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(HttpClientTarget, AuthorizationLeavesForBaseHostAndDomainAlone)
{
    config.baseHost = "base.other.test";
    config.domainSuffix = ".service.test";
    for (const char* host : { "base.other.test", "eu.service.test", "evil.test", "evilservice.test",
             "service.test.evil.test" })
        config.connectTo.append(mapping(host));
    EXPECT_EQ(authorizationFor("base.other.test"), "Bearer secret");
    EXPECT_EQ(authorizationFor("eu.service.test"), "Bearer secret");
    EXPECT_TRUE(authorizationFor("evil.test").isNull());
    EXPECT_TRUE(authorizationFor("evilservice.test").isNull());
    EXPECT_TRUE(authorizationFor("service.test.evil.test").isNull());
}

TEST_F(HttpClientTarget, WithoutDomainSuffixAuthorizationLeavesForAll)
{
    config.baseHost = "base.other.test";
    config.connectTo.append(mapping("base.other.test"));
    config.connectTo.append(mapping("evil.test"));
    EXPECT_EQ(authorizationFor("evil.test"), "Bearer secret");
}

TEST_F(HttpClientTarget, PublicServiceDoesNotLeadToThisMachine)
{
    config.baseHost = "music.example.com";
    expectFailure(get(server.url("/")), HttpClientStatus::ConnectFailed);
    expectFailure(get(server.url("localhost", "/")), HttpClientStatus::ConnectFailed);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(HttpClientTarget, ServiceOnThisMachineIsReached)
{
    config.baseHost = "127.0.0.1";
    EXPECT_EQ(get(server.url("/")).data, "ok");
}

TEST_F(HttpClientTarget, ServiceThatIsMappedHereIsReached)
{
    config.baseHost = "music.example.com";
    config.connectTo.append(mapping("music.example.com"));
    EXPECT_EQ(get(TavuUrl::fromEncoded("http://music.example.com/")).data, "ok");
}
