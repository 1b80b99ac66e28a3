#include "oauth2fixture.h"

#include <QCryptographicHash>

using Server = AuthorizationServer;

namespace {

class DeviceLogin : public OAuth2Fixture
{
protected:
    DeviceLogin() { start(); }

    static QString text(const char* ascii) { return QString::fromLatin1(ascii); }
    static QVariantHash codeWith(const char* field, const QVariant& value)
    {
        QVariantHash changed = Server::code();
        if (value.isValid())
            changed.insert(text(field), value);
        else
            changed.remove(text(field));
        return changed;
    }
    /// The login has ended with the message, and nothing is asked any more.
    void expectFailed(const char* message)
    {
        EXPECT_TRUE(waitForState("failed"));
        EXPECT_EQ(login().message(), text(message));
        const int asked = server.polls() + server.deviceCalls().size();
        advance(24 * 3600 * 1000);
        EXPECT_EQ(server.polls() + server.deviceCalls().size(), asked);
        EXPECT_FALSE(isLoggedIn());
    }
};

QString challengeOf(const QString& verifier)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

TEST_F(DeviceLogin, StartsIdle)
{
    EXPECT_EQ(login().state(), text("idle"));
    EXPECT_EQ(login().displayName(), text("Amazon Music"));
    EXPECT_FALSE(isLoggedIn());
    EXPECT_EQ(published, (QStringList{ text("token "), text("loggedIn 0") }));
    settle();
    EXPECT_TRUE(server.deviceCalls().isEmpty());
}

TEST_F(DeviceLogin, AsksForACodeAsRegistered)
{
    showCode();
    const Server::Form form = server.deviceCalls().first().form;
    EXPECT_EQ(form.value(text("client_id")), text("client & id"));
    EXPECT_EQ(form.value(text("client_secret")), text("client-secret"));
    EXPECT_EQ(form.value(text("scope")), text("music all"));
    EXPECT_EQ(form.value(text("code_challenge_method")), text("S256"));
    EXPECT_EQ(form.value(text("code_challenge")).size(), 43);
    EXPECT_EQ(server.deviceCalls().first().headers.value("content-type"),
        "application/x-www-form-urlencoded");
    EXPECT_FALSE(server.deviceCalls().first().headers.contains("authorization"));
}

TEST_F(DeviceLogin, PublishesTheCode)
{
    showCode();
    EXPECT_EQ(login().userCode(), text("BCDF-GHJK"));
    EXPECT_EQ(login().verificationUri(), text("https://example.com/code"));
    EXPECT_EQ(
        login().verificationUriComplete(), text("https://example.com/code?user_code=BCDF-GHJK"));
    EXPECT_EQ(login().expiresAt(), clock.wallMs() + 600000);
    EXPECT_TRUE(login().message().isEmpty());
}

TEST_F(DeviceLogin, PollsWithTheGrantAndTheProof)
{
    showCode();
    expectPollAfter(5000);
    const Server::Form form = server.tokenCalls().first().form;
    EXPECT_EQ(form.value(text("grant_type")), text("device_code"));
    EXPECT_EQ(form.value(text("device_code")), text("device-code-1"));
    EXPECT_EQ(form.value(text("client_id")), text("client & id"));
    EXPECT_EQ(form.value(text("client_secret")), text("client-secret"));
    EXPECT_EQ(challengeOf(form.value(text("code_verifier"))),
        server.deviceCalls().first().form.value(text("code_challenge")));
}

TEST_F(DeviceLogin, AuthenticatesByHeaderWhenSoRegistered)
{
    TavuOAuth2ServiceInfo basic = info();
    basic.setAuthMethod(TavuOAuth2AuthMethod::Basic);
    basic.setDeviceCodeGrantType(text("urn:ietf:params:oauth:grant-type:device_code"));
    basic.setUsePkce(false);
    basic.setScopeData(QVariantHash{ { text("audience"), text("music") } });
    service.reset();
    start(basic);
    showCode();
    expectPollAfter(5000);
    const Server::Form form = server.deviceCalls().first().form;
    EXPECT_EQ(server.deviceCalls().first().headers.value("authorization"),
        "Basic " + QByteArray("client%20%26%20id:client-secret").toBase64());
    EXPECT_FALSE(form.contains(text("client_secret")));
    EXPECT_FALSE(form.contains(text("code_challenge")));
    EXPECT_FALSE(form.contains(text("response_type")));
    EXPECT_EQ(form.value(text("audience")), text("music"));
    EXPECT_EQ(server.tokenCalls().first().form.value(text("grant_type")),
        text("urn:ietf:params:oauth:grant-type:device_code"));
}

TEST_F(DeviceLogin, ApprovalSignsIn)
{
    signIn("access-1", "refresh-1");
    EXPECT_TRUE(isLoggedIn());
    EXPECT_EQ(published,
        (QStringList{
            text("token "), text("loggedIn 0"), text("token access-1"), text("loggedIn 1") }));
    EXPECT_TRUE(saved().contains("refresh-1"));
    EXPECT_FALSE(saved().contains("access-1"));
    advance(30000);
    EXPECT_EQ(server.polls(), 1);
}

TEST_F(DeviceLogin, PendingIsPolledOnceAnInterval)
{
    server.device = Server::json(200, codeWith("expires_in", 3600));
    showCode();
    for (int round = 0; round < 100; ++round)
        expectPollAfter(5000);
    EXPECT_EQ(server.polls(), 100);
    EXPECT_EQ(login().state(), text("waiting"));
}

TEST_F(DeviceLogin, SlowDownIsKeptForGood)
{
    showCode();
    server.token = Server::error("slow_down");
    expectPollAfter(5000);
    expectPollAfter(10000);
    expectPollAfter(15000);
    server.token = Server::error("authorization_pending");
    expectPollAfter(20000);
    expectPollAfter(20000);
}

TEST_F(DeviceLogin, IntervalIsFiveSecondsUnlessTheServerSaysOtherwise)
{
    server.device = Server::json(200, codeWith("interval", QVariant()));
    showCode();
    expectPollAfter(5000);
    for (const QVariant& odd : { QVariant(0), QVariant(-1), QVariant(text("soon")) }) {
        server.device = Server::json(200, codeWith("interval", odd));
        expectValue(invoke(TavuOAuth2StartLoginSubPath(), TavuValue::fromBool(true).__variant()));
        EXPECT_TRUE(waitForState("waiting"));
        EXPECT_EQ(clock.untilNext(), 5000);
    }
}

TEST_F(DeviceLogin, FailingServerIsAskedAtDoubledIntervals)
{
    showCode();
    server.token = Server::bytes(503, "busy");
    expectPollAfter(5000);
    expectPollAfter(10000);
    server.token = Server::lost();
    expectPollAfter(20000);
    expectPollAfter(40000);
    server.token = Server::bytes(408, "too slow");
    expectPollAfter(60000);
    server.token = Server::bytes(429, "too often");
    expectPollAfter(60000);
    EXPECT_EQ(login().state(), text("waiting"));
    EXPECT_EQ(login().userCode(), text("BCDF-GHJK"));
    server.token = Server::error("authorization_pending");
    expectPollAfter(60000);
    expectPollAfter(5000);
}

TEST_F(DeviceLogin, ExpiredCodeEndsThePollingUntilTheUserAsks)
{
    showCode();
    server.token = Server::error("expired_token");
    clock.advance(5000);
    expectFailed("The code has expired. Get a new code.");
    startLogin();
    EXPECT_TRUE(waitForState("waiting"));
    EXPECT_EQ(server.deviceCalls().size(), 2);
}

TEST_F(DeviceLogin, CodeEndsAlsoWhenTheServerNeverSaysSo)
{
    server.device = Server::json(200, codeWith("expires_in", 12));
    showCode();
    expectPollAfter(5000);
    expectPollAfter(5000);
    expectPollAfter(5000);
    expectFailed("The code has expired. Get a new code.");
}

TEST_F(DeviceLogin, ApprovalInTheLastSecondCounts)
{
    server.device = Server::json(200, codeWith("expires_in", 12));
    showCode();
    expectPollAfter(5000);
    expectPollAfter(5000);
    advance(1900);
    server.token = Server::tokens("access-1", "refresh-1");
    advance(3100);
    EXPECT_TRUE(waitForToken("access-1"));
    EXPECT_TRUE(isLoggedIn());
}

TEST_F(DeviceLogin, DeclinedLoginSaysSo)
{
    showCode();
    server.token = Server::error("access_denied");
    clock.advance(5000);
    expectFailed("The sign-in was declined. Get a new code to try again.");
}

TEST_F(DeviceLogin, RefusedProofStartsOverOnceWithANewOne)
{
    showCode();
    server.token = Server::error("invalid_grant");
    clock.advance(5000);
    EXPECT_TRUE(waitUntil([&] { return server.deviceCalls().size() == 2; }));
    EXPECT_NE(server.deviceCalls().at(0).form.value(text("code_challenge")),
        server.deviceCalls().at(1).form.value(text("code_challenge")));
    EXPECT_TRUE(waitUntil([&] { return clock.waiting() > 0; }));
    clock.advance(5000);
    expectFailed("The service refused the sign-in (invalid_grant).");
    EXPECT_EQ(server.deviceCalls().size(), 2);
}

TEST_F(DeviceLogin, UnknownClientAndGrantAreNamed)
{
    showCode();
    server.token = Server::error("unsupported_grant_type");
    clock.advance(5000);
    expectFailed("The service does not offer sign-in by code (unsupported_grant_type). Check the "
                 "token URL in the settings.");
    server.device = Server::error("invalid_client", 401);
    startLogin();
    expectFailed("The service does not know this player (invalid_client). Check the client id and "
                 "the client secret in the settings.");
}

TEST_F(DeviceLogin, StrangeErrorCodesAreNotShown)
{
    showCode();
    server.token =
        Server::json(400, { { text("error"), QString::fromUtf8("\xe2\x80\xae<script>\n") } });
    clock.advance(5000);
    expectFailed("The service refused the sign-in (unknown_error).");
}

TEST_F(DeviceLogin, UnusableAnswersAreRefusedWithTheirField)
{
    struct Case
    {
        const char* field;
        QVariant value;
    };
    const QString bidi = QString::fromUtf8("AB\xe2\x80\xae"
                                           "CD");
    const Case cases[] = {
        { "device_code", QVariant() },
        { "device_code", text("a\r\nb") },
        { "device_code", QVariantHash() },
        { "user_code", QVariant() },
        { "user_code", text("  ") },
        { "user_code", bidi },
        { "user_code", QString(10 * 1024, QLatin1Char('A')) },
        { "verification_uri", QVariant() },
        { "verification_uri", text("javascript:alert(1)") },
        { "verification_uri", text("https:///nohost") },
        { "verification_uri", text("https://user:password@example.com/") },
        { "verification_uri", text("/relative") },
        { "verification_uri_complete", text("javascript:alert(1)") },
    };
    for (const Case& one : cases) {
        server.device = Server::json(200, codeWith(one.field, one.value));
        startLogin();
        EXPECT_TRUE(waitForState("failed")) << one.field;
        EXPECT_EQ(login().message(),
            text("The service's answer cannot be used: its %1 is missing or malformed. Get a new "
                 "code to try again.")
                .arg(text(one.field)));
        EXPECT_TRUE(login().userCode().isEmpty());
    }
    EXPECT_EQ(clock.waiting(), 0);
}

TEST_F(DeviceLogin, AnswerThatIsNoJsonObjectIsRefused)
{
    for (const QByteArray body : { "", "[]", "\"code\"", "<html>", "{\"device_code\":" }) {
        server.device = Server::bytes(200, body);
        startLogin();
        EXPECT_TRUE(waitForState("failed")) << body.toStdString();
        EXPECT_EQ(login().message(),
            text("The service cannot be asked for a code: the answer is not a JSON object. Get a "
                 "new code to try again."));
    }
}

TEST_F(DeviceLogin, CompleteUriMayBeMissing)
{
    server.device = Server::json(200, codeWith("verification_uri_complete", QVariant()));
    showCode();
    EXPECT_TRUE(login().verificationUriComplete().isEmpty());
}

TEST_F(DeviceLogin, UnreachableServerIsNamedWithItsCause)
{
    server.device = Server::lost();
    startLogin();
    EXPECT_TRUE(waitForState("failed"));
    EXPECT_TRUE(login().message().startsWith(text("The service cannot be asked for a code: ")))
        << login().message().toStdString();
}

TEST_F(DeviceLogin, UnusableTokensAreRefused)
{
    const QList<QPair<const char*, QVariant>> changes{
        { "access_token", text("a\r\nx-injected: 1") },
        { "access_token", QString(64 * 1024, QLatin1Char('a')) },
        { "access_token", QString::fromUtf8("t\xc3\xb6ken") },
        { "access_token", text("") },
        { "refresh_token", text("a\nb") },
        { "token_type", text("mac") },
    };
    for (const auto& [field, value] : changes) {
        showCode();
        QVariantHash answer{ { text("access_token"), text("good") } };
        answer.insert(text(field), value);
        server.token = Server::json(200, answer);
        clock.advance(5000);
        EXPECT_TRUE(waitForState("failed")) << field;
        EXPECT_FALSE(isLoggedIn());
        EXPECT_EQ(accessToken(), QString());
        EXPECT_TRUE(saved().isEmpty());
    }
}

TEST_F(DeviceLogin, StartingAgainLeavesALoginUnderWayAlone)
{
    server.device = Server::silent();
    startLogin();
    startLogin();
    EXPECT_EQ(login().state(), text("starting"));
    EXPECT_TRUE(waitUntil([&] { return server.deviceCalls().size() == 1; }));
    server.deviceCalls().first().responder.send(http::Response::json(200,
        QByteArray("{\"device_code\":\"d\",\"user_code\":\"u\","
                   "\"verification_uri\":\"https://example.com/\"}")));
    EXPECT_TRUE(waitForState("waiting"));
    startLogin();
    settle();
    EXPECT_EQ(server.deviceCalls().size(), 1);
    EXPECT_EQ(login().state(), text("waiting"));
}

TEST_F(DeviceLogin, UserMayAskForANewCodeWhileOneWaits)
{
    showCode();
    QVariantHash other = codeWith("user_code", text("NEW-CODE"));
    other.insert(text("device_code"), text("device-code-2"));
    server.device = Server::json(200, other);
    expectValue(invoke(TavuOAuth2StartLoginSubPath(), TavuValue::fromBool(true).__variant()));
    EXPECT_TRUE(waitUntil([&] { return login().userCode() == text("NEW-CODE"); }));
    EXPECT_EQ(clock.waiting(), 1);
    expectPollAfter(5000);
    EXPECT_EQ(server.tokenCalls().last().form.value(text("device_code")), text("device-code-2"));
}

TEST_F(DeviceLogin, MissingSettingsAreNamed)
{
    struct Case
    {
        void (TavuOAuth2ServiceInfo::*clear)(const QString&);
        const char* message;
    };
    const Case cases[] = {
        { &TavuOAuth2ServiceInfo::setDeviceCodeUrl,
            "The service's device code URL is missing in the settings." },
        { &TavuOAuth2ServiceInfo::setTokenUrl,
            "The service's token URL is missing in the settings." },
        { &TavuOAuth2ServiceInfo::setClientId,
            "The service's client id is missing in the settings." },
    };
    for (const Case& one : cases) {
        TavuOAuth2ServiceInfo incomplete = info();
        (incomplete.*one.clear)(QString());
        service.reset();
        start(incomplete);
        startLogin();
        expectFailed(one.message);
    }
}

TEST_F(DeviceLogin, LogoutEndsALoginAndIgnoresItsLateAnswer)
{
    showCode();
    server.token = Server::silent();
    clock.advance(5000);
    EXPECT_TRUE(waitUntil([&] { return server.polls() == 1; }));
    logout();
    EXPECT_EQ(login().state(), text("idle"));
    Server::tokens("late", "late-refresh")(server.tokenCalls().first());
    EXPECT_TRUE(waitUntil([&] { return !server.tokenCalls().first().responder.isOpen(); }));
    advance(60000);
    EXPECT_EQ(accessToken(), QString());
    EXPECT_FALSE(isLoggedIn());
    EXPECT_FALSE(QFile::exists(tokenFile()));
    EXPECT_EQ(server.polls(), 1);
}

TEST_F(DeviceLogin, KeptConnectionThatDiesDoesNotCostTheCode)
{
    showCode();
    server.token = Server::error("access_denied");
    expectPollAfter(5000);
    ASSERT_TRUE(waitForState("failed"));
    bool died = false;
    server.device = [&died](const Server::Call& call) {
        const auto script =
            std::exchange(died, true) ? Server::json(200, Server::code()) : Server::lost();
        script(call);
    };
    startLogin();
    EXPECT_TRUE(waitForState("waiting")) << login().message().toStdString();
    EXPECT_EQ(server.deviceCalls().size(), 3);
}

TEST_F(DeviceLogin, FailureToAskForACodeIsToldInOneSentence)
{
    server.device = Server::lost();
    startLogin();
    ASSERT_TRUE(waitForState("failed"));
    const QString message = login().message();
    EXPECT_TRUE(message.startsWith(text("The service cannot be asked for a code: ")));
    EXPECT_TRUE(message.endsWith(text(". Get a new code to try again.")));
    EXPECT_FALSE(message.contains(text(".."))) << message.toStdString();
}
