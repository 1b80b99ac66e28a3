#include "streamertest.h"

#include "watchdog.h"

#include <QTcpServer>

namespace {

class StreamerFault : public StreamerTest
{
protected:
    StreamerFault()
    {
        // Time runs faster than for listeners.
        quick.stallTimeoutMs = 500;
        quick.giveUpMs = 2500;
        quick.connectTimeoutMs = 1000;
    }

    /// Plays and waits for the failure. Its text.
    QString failureOf(const TavuRoles& item, quint64 id = 1)
    {
        streamer().play(id, item, {});
        streamer().setNoNextMedia();
        EXPECT_TRUE(ear().hears(QStringLiteral("failed"), id));
        EXPECT_EQ(ear().count(QStringLiteral("failed"), id), 1);
        EXPECT_EQ(ear().count(QStringLiteral("ended"), id), 0);
        return ear().error(id).message();
    }

    /// What fails leaves nothing behind that would keep the next item from playing.
    void playsAnother()
    {
        const Sound other = Sound::melody(300, 9);
        streamer().play(99, flacRoles(QStringLiteral("other"), other), {});
        streamer().setNoNextMedia();
        ASSERT_TRUE(ear().hears(QStringLiteral("ended"), 99));
        EXPECT_TRUE(soundsLike(captured().right(other.samples.size()), other.samples));
    }

    static TavuRoles addressed(const char* url)
    {
        TavuResource resource;
        resource.setUri(QString::fromLatin1(url));
        TavuMediaData media;
        media.setResources(QVariantList{ resource.__variant() });
        TavuRoles item;
        item.setTitle(QStringLiteral("Elsewhere"));
        item.setMediaData(media);
        return item;
    }

    TavuRoles served(const Sound& sound, const SoundServer::Manner& manner)
    {
        server.add(QStringLiteral("/a.flac"), flac(sound), manner);
        return roles(QStringLiteral("/a.flac"), sound.durationMs());
    }

    player::HttpOptions quick;
    Sound song = Sound::melody(3000, 1);
};

struct Refusal
{
    int status;
    const char* text;
};

class StreamerRefusal : public StreamerFault, public ::testing::WithParamInterface<Refusal>
{
};

TEST_P(StreamerRefusal, saysWhatFailedAndWhatToDo)
{
    server.setStatus(QStringLiteral("/a.flac"), GetParam().status);
    EXPECT_EQ(failureOf(roles(QStringLiteral("/a.flac"), 3000)).toStdString(),
        std::string("Cannot play \"Song /a.flac\". ") + GetParam().text);
    EXPECT_EQ(ear().error(1).__value(QStringLiteral("httpCode")), GetParam().status);
    EXPECT_EQ(server.asked().size(), 1);
    playsAnother();
}

INSTANTIATE_TEST_SUITE_P(Statuses, StreamerRefusal,
    ::testing::Values(
        Refusal{ 401,
            "127.0.0.1 refused the stream (401 Unauthorized). Please play it again to "
            "renew the access." },
        Refusal{ 403,
            "127.0.0.1 refused the stream (403 Forbidden). Please play it again to "
            "renew the access." },
        Refusal{ 404,
            "127.0.0.1 does not have the stream (404 Not Found). Please choose "
            "something else." },
        Refusal{ 410,
            "127.0.0.1 does not have the stream (410 Gone). Please choose something "
            "else." },
        Refusal{ 500, "127.0.0.1 answered 500 Internal Server Error. Please try again later." },
        Refusal{ 503, "127.0.0.1 answered 503 Service Unavailable. Please try again later." },
        Refusal{ 418, "127.0.0.1 answered 418. Please try again later." }));

TEST_F(StreamerFault, isRefusedWithoutItsKeyHeaders)
{
    SoundServer::Manner keyed;
    keyed.requiredHeader = "X-Key: secret";
    const TavuRoles item = served(song, keyed);
    failureOf(item);
    EXPECT_EQ(ear().error(1).__value(QStringLiteral("httpCode")), 403);
    streamer().play(2, withKeys(item, { QStringLiteral("X-Key: secret") }), {});
    streamer().setNoNextMedia();
    ASSERT_TRUE(ear().hears(QStringLiteral("ended"), 2));
    EXPECT_TRUE(soundsLike(captured(), song.samples));
}

TEST_F(StreamerFault, neverSendsMalformedKeyHeaders)
{
    quint64 id = 0;
    const QChar null(QChar::Null);
    for (const QString& header : { QStringLiteral("X-Key: a\r\nHost: evil"),
             QStringLiteral("X-Key: a\nb"), QStringLiteral("X-Key: a") + null,
             QStringLiteral("no colon"), QStringLiteral(": nameless"), QStringLiteral("X Key: a"),
             QStringLiteral("X-Key\r: a") }) {
        const TavuRoles item = withKeys(served(song, {}), { QStringLiteral("Good: 1"), header });
        EXPECT_EQ(failureOf(item, ++id),
            QStringLiteral("Cannot play \"Song /a.flac\". Its key headers are malformed. Please "
                           "choose something else."));
    }
    EXPECT_TRUE(server.asked().isEmpty());
}

TEST_F(StreamerFault, refusesAddressesThatAreNotHttp)
{
    quint64 id = 0;
    for (const char* url :
        { "file:///etc/passwd", "ftp://a/b", "javascript:alert(1)", "http://", "//host/a", "a.flac",
            "http://h:99999/a", "http://user:pass@127.0.0.1/a", "http://a.example\\@127.0.0.1/a" })
        EXPECT_EQ(failureOf(addressed(url), ++id),
            QStringLiteral("Cannot play \"Elsewhere\". It has no usable stream address. Please "
                           "choose something else."))
            << url;
    streamer().play(100, TavuRoles(), {});
    EXPECT_TRUE(ear().hears(QStringLiteral("failed"), 100));
}

TEST_F(StreamerFault, asksNothingOfThisMachineForAPublicService)
{
    player::HttpOptions options;
    options.refusesLocalAddresses = true;
    makeStreamer(Unsynced, 44100, options);
    served(song, {});
    quint64 id = 0;
    for (const char* host : { "127.0.0.1", "localhost", "[::1]", "[::ffff:127.0.0.1]" }) {
        const QString address =
            QStringLiteral("http://%1:%2/a.flac").arg(QString::fromLatin1(host)).arg(server.port());
        EXPECT_TRUE(failureOf(roles(address, 3000), ++id)
                        .endsWith(QLatin1String(
                            " leads to this machine or its link, where a public service must not "
                            "lead. Please choose something else.")))
            << ear().error(id).message().toStdString();
    }
    EXPECT_TRUE(server.asked().isEmpty());
}

TEST_F(StreamerFault, followsNoRedirectToWhereItWouldNotAskByItself)
{
    quint64 id = 0;
    for (const char* where :
        { "ftp://127.0.0.1/a", "http://user@127.0.0.1/a", "http://", "javascript:alert(1)" }) {
        server.setHandler(
            QStringLiteral("/a"), [where](const http::Request&, const auto& responder) {
                responder.send(http::Response::redirect(302, where));
            });
        EXPECT_EQ(
            failureOf(roles(QStringLiteral("/a"), 3000), ++id).section(QStringLiteral("\". "), 1),
            QStringLiteral("It has no usable stream address. Please choose something else."))
            << where;
    }
    EXPECT_EQ(server.asked().size(), 4);
}

TEST_F(StreamerFault, givesUpAServerThatNeverAnswers)
{
    makeStreamer(Unsynced, 44100, quick);
    QVector<http::Responder> kept;
    server.setHandler(QStringLiteral("/a.flac"),
        [&](const http::Request&, const http::Responder& responder) { kept.append(responder); });
    EXPECT_EQ(failureOf(roles(QStringLiteral("/a.flac"), 3000)),
        QStringLiteral("Cannot play \"Song /a.flac\". 127.0.0.1 sends nothing any more. Please "
                       "try again later."));
    EXPECT_GE(kept.size(), 2) << "it tried again over another connection";
    playsAnother();
}

TEST_F(StreamerFault, saysSoWhenNobodyListens)
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const int port = closed.serverPort();
    closed.close();
    EXPECT_EQ(failureOf(roles(QStringLiteral("http://127.0.0.1:%1/a").arg(port), 3000))
                  .section(QStringLiteral("\". "), 1),
        QStringLiteral("127.0.0.1 could not be reached. Please check the network."));
}

TEST_F(StreamerFault, saysSoWhenANameIsUnknown)
{
    EXPECT_EQ(failureOf(roles(QStringLiteral("http://no-such-host.invalid/a"), 3000))
                  .section(QStringLiteral("\". "), 1),
        QStringLiteral("The name no-such-host.invalid is not known. Please check the network."));
}

struct Cut
{
    const char* name;
    http::Shaping::Stop stop;
};

class StreamerCut : public StreamerFault, public ::testing::WithParamInterface<Cut>
{
protected:
    /// The first `answers` answers end after a quarter of the file.
    SoundServer::Manner cutting(int answers) const
    {
        SoundServer::Manner manner;
        manner.shaping.stopAfterBytes = flac(song).size() / 4;
        manner.shaping.stop = GetParam().stop;
        manner.shapedAnswers = answers;
        return manner;
    }
};

TEST_P(StreamerCut, goesOnWhereTheStreamBrokeOff)
{
    makeStreamer(Unsynced, 44100, quick);
    streamer().play(1, served(song, cutting(2)), {});
    streamer().setNoNextMedia();
    ASSERT_TRUE(ear().hears(QStringLiteral("ended"), 1));
    EXPECT_TRUE(soundsLike(captured(), song.samples));
    EXPECT_EQ(ear().count(QStringLiteral("started"), 1), 1);
    const auto requests = server.requests(QStringLiteral("/a.flac"));
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests.at(1).range,
        "bytes=" + QByteArray::number(cutting(1).shaping.stopAfterBytes) + "-");
}

TEST_P(StreamerCut, playsWhatCameToItsEndBeforeItFails)
{
    makeStreamer(Unsynced, 44100, quick);
    SoundServer::Manner manner = cutting(1);
    server.setHandler(QStringLiteral("/a.flac"),
        [this, manner, file = flac(song)](
            const http::Request& request, const http::Responder& responder) {
            if (request.headers.contains("Range"))
                return responder.reset();
            responder.shape(manner.shaping);
            responder.sendBytes(file, {});
        });
    streamer().play(1, roles(QStringLiteral("/a.flac"), 3000), {});
    streamer().setNoNextMedia();
    ASSERT_TRUE(ear().hears(QStringLiteral("failed"), 1));
    EXPECT_EQ(ear().error(1).message(),
        QStringLiteral("Cannot play \"Song /a.flac\". 127.0.0.1 broke off the stream. Please try "
                       "again later."));
    EXPECT_GT(captured().size(), song.samples.size() / 5);
    EXPECT_TRUE(song.samples.startsWith(captured()));
    EXPECT_NEAR(double(ear().position(1)), captured().size() / 4 / 44.1, 60);
    playsAnother();
}

INSTANTIATE_TEST_SUITE_P(Ways, StreamerCut,
    ::testing::Values(Cut{ "close", http::Shaping::Stop::Close },
        Cut{ "reset", http::Shaping::Stop::Reset }, Cut{ "stall", http::Shaping::Stop::Hang }),
    [](const auto& which) { return which.param.name; });

TEST_F(StreamerFault, goesOnFromAServerWithoutRanges)
{
    SoundServer::Manner manner;
    manner.ranges = false;
    manner.shaping.stopAfterBytes = flac(song).size() / 2;
    manner.shapedAnswers = 1;
    streamer().play(1, served(song, manner), {});
    streamer().setNoNextMedia();
    ASSERT_TRUE(ear().hears(QStringLiteral("ended"), 1));
    EXPECT_TRUE(soundsLike(captured(), song.samples));
}

TEST_F(StreamerFault, seeksOnAServerWithoutRanges)
{
    SoundServer::Manner manner;
    manner.ranges = false;
    streamer().play(1, startingAt(served(song, manner), 2000), {});
    streamer().setNoNextMedia();
    ASSERT_TRUE(ear().hears(QStringLiteral("ended"), 1));
    EXPECT_TRUE(soundsLike(captured(), song.from(2 * 44100)));
}

TEST_F(StreamerFault, tellsTheStatusOfARefusedContinuation)
{
    server.setHandler(QStringLiteral("/a.flac"),
        [file = flac(song)](const http::Request& request, const http::Responder& responder) {
            if (request.headers.contains("Range"))
                return responder.send(http::Response::text(403, "expired"));
            http::Shaping cut;
            cut.stopAfterBytes = file.size() / 2;
            responder.shape(cut);
            responder.sendBytes(file, {});
        });
    failureOf(roles(QStringLiteral("/a.flac"), 3000));
    EXPECT_EQ(ear().error(1).__value(QStringLiteral("httpCode")), 403);
    EXPECT_EQ(ear().count(QStringLiteral("started"), 1), 1);
    EXPECT_GT(captured().size(), song.samples.size() / 3);
    EXPECT_TRUE(song.samples.startsWith(captured()));
}

TEST_F(StreamerFault, playsAChunkedStreamOfUnknownLength)
{
    SoundServer::Manner manner;
    manner.chunked = true;
    streamer().play(1, served(song, manner), {});
    streamer().setNoNextMedia();
    ASSERT_TRUE(ear().hears(QStringLiteral("ended"), 1));
    EXPECT_TRUE(soundsLike(captured(), song.samples));
}

// A connection that died inside a chunked answer looks like its end to many.
TEST_F(StreamerFault, recognisesAChunkedStreamThatEndsTooEarly)
{
    const Sound longer = Sound::melody(6000, 1);
    server.setHandler(QStringLiteral("/a.flac"),
        [file = flac(longer)](const http::Request&, const http::Responder& responder) {
            responder.begin({});
            responder.write(file.left(file.size() / 2));
            responder.end();
        });
    EXPECT_EQ(failureOf(roles(QStringLiteral("/a.flac"), 6000)),
        QStringLiteral("Cannot play \"Song /a.flac\". The stream at 127.0.0.1 ended too early. "
                       "Please try again later."));
    EXPECT_TRUE(longer.samples.startsWith(captured()));
    EXPECT_GT(captured().size(), longer.samples.size() / 3);
}

TEST_F(StreamerFault, recognisesAFileThatWasCutShort)
{
    const Sound longer = Sound::melody(6000, 1);
    const QByteArray file = flac(longer);
    server.add(QStringLiteral("/a.flac"), file.left(file.size() / 2));
    EXPECT_EQ(failureOf(roles(QStringLiteral("/a.flac"), 6000)),
        QStringLiteral("Cannot play \"Song /a.flac\". The stream at 127.0.0.1 ended too early. "
                       "Please try again later."));
    EXPECT_TRUE(longer.samples.startsWith(captured()));
    EXPECT_GT(captured().size(), longer.samples.size() / 3);
    playsAnother();
}

// Either may be wrong; an excerpt keeps the head of the whole.
TEST_F(StreamerFault, doesNotMissWhatOnlyTheDescriptionOrOnlyTheFileSpeaksOf)
{
    server.add(QStringLiteral("/a.flac"), flac(song));
    const QByteArray file = flac(Sound::melody(6000, 1));
    server.add(QStringLiteral("/b.flac"), file.left(file.size() / 2));
    const QVector<TavuRoles> items{ roles(QStringLiteral("/a.flac"), 30000),
        roles(QStringLiteral("/b.flac"), 3000) };
    for (int id = 1; id <= 2; ++id) {
        streamer().play(quint64(id), items[id - 1], {});
        streamer().setNoNextMedia();
        EXPECT_TRUE(ear().hears(QStringLiteral("ended"), quint64(id)));
        EXPECT_EQ(ear().count(QStringLiteral("failed"), quint64(id)), 0);
    }
}

TEST_F(StreamerFault, resumesAChunkedStreamThatEndsTooEarlyWhereTheServerCan)
{
    server.setHandler(QStringLiteral("/a.flac"),
        [file = flac(song)](const http::Request& request, const http::Responder& responder) {
            if (request.headers.contains("Range"))
                return responder.sendBytes(file, {});
            responder.begin({});
            responder.write(file.left(file.size() / 2));
            responder.end();
        });
    streamer().play(1, roles(QStringLiteral("/a.flac"), 3000), {});
    streamer().setNoNextMedia();
    ASSERT_TRUE(ear().hears(QStringLiteral("ended"), 1));
    EXPECT_TRUE(soundsLike(captured(), song.samples));
}

TEST_F(StreamerFault, resumesAChunkedStreamWithoutItsLastChunk)
{
    server.setHandler(QStringLiteral("/a.flac"),
        [file = flac(song)](const http::Request& request, const http::Responder& responder) {
            if (request.headers.contains("Range"))
                return responder.sendBytes(file, {});
            responder.begin({});
            responder.write(file.left(file.size() / 2));
            responder.close();
        });
    streamer().play(1, roles(QStringLiteral("/a.flac"), 3000), {});
    streamer().setNoNextMedia();
    ASSERT_TRUE(ear().hears(QStringLiteral("ended"), 1));
    EXPECT_TRUE(soundsLike(captured(), song.samples));
}

struct Rubbish
{
    const char* name;
    const char* type;
    QByteArray body;
    const char* text;
};

class StreamerRubbish : public StreamerFault, public ::testing::WithParamInterface<Rubbish>
{
};

TEST_P(StreamerRubbish, isNamedForWhatItIs)
{
    SoundServer::Manner manner;
    manner.contentType = GetParam().type;
    server.add(QStringLiteral("/a"), GetParam().body, manner);
    EXPECT_EQ(failureOf(roles(QStringLiteral("/a"), 3000)).section(QStringLiteral("\". "), 1),
        QString::fromLatin1(GetParam().text));
    EXPECT_EQ(ear().count(QStringLiteral("started"), 1), 0);
    playsAnother();
}

QByteArray garbage()
{
    QByteArray bytes;
    for (int i = 0; i < 50000; ++i)
        bytes.append(char((i * 7919 + i / 3 * 31) % 251));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Kinds, StreamerRubbish,
    ::testing::Values(
        Rubbish{ "html", "text/html; charset=utf-8", "<html><body>Sign in</body></html>",
            "What 127.0.0.1 sent is not audio but text/html. Please choose something else." },
        Rubbish{ "hiddenHtml", "audio/flac", "<html><body>Sign in</body></html>",
            "What 127.0.0.1 sent is not audio but text/html. Please choose something else." },
        Rubbish{ "empty", "audio/flac", "",
            "The stream at 127.0.0.1 is empty. Please choose something else." },
        Rubbish{ "garbage", "audio/flac", garbage(),
            "What 127.0.0.1 sent is not audio. Please choose something else." },
        Rubbish{ "oneByte", "audio/flac", "f",
            "What 127.0.0.1 sent is not audio. Please choose something else." }),
    [](const auto& which) { return which.param.name; });

TEST_F(StreamerFault, breaksARedirectLoop)
{
    server.setHandler(QStringLiteral("/a"), [](const http::Request&, const auto& responder) {
        responder.send(http::Response::redirect(302, "/a"));
    });
    EXPECT_EQ(failureOf(roles(QStringLiteral("/a"), 3000)).section(QStringLiteral("\". "), 1),
        QStringLiteral("127.0.0.1 redirects in a circle. Please choose something else."));
    EXPECT_EQ(server.asked().size(), 6);
}

TEST_F(StreamerFault, followsRedirectsAndSendsKeysToTheItemsOwnHostAlone)
{
    SoundServer foreign;
    foreign.add(QStringLiteral("/far.flac"), flac(song));
    const QByteArray far = foreign.url(QStringLiteral("/far.flac")).toLatin1();
    server.setHandler(QStringLiteral("/near"), [&](const http::Request&, const auto& responder) {
        responder.send(http::Response::redirect(307, far));
    });
    server.setHandler(QStringLiteral("/a"), [&](const http::Request&, const auto& responder) {
        responder.send(http::Response::redirect(302, "/near"));
    });
    const TavuRoles item =
        withKeys(roles(QStringLiteral("/a"), 3000), { QStringLiteral("X-Key: secret") });
    streamer().play(1, item, {});
    streamer().setNoNextMedia();
    ASSERT_TRUE(ear().hears(QStringLiteral("ended"), 1));
    EXPECT_TRUE(soundsLike(captured(), song.samples));
    for (const auto& request : server.asked())
        EXPECT_EQ(request.headers.value("X-Key"), "secret");
    ASSERT_EQ(foreign.asked().size(), 1);
    EXPECT_FALSE(foreign.asked().first().headers.contains("X-Key"));
}

// Half the bit rate of the sound.
TEST_F(StreamerFault, tellsOneUnderrunAGapAndPlaysOn)
{
    makeStreamer(Synced);
    const Sound melody = Sound::melody(6000, 1);
    SoundServer::Manner slow;
    slow.shaping.bytesPerSecond = flac(melody).size() / 12;
    streamer().play(1, served(melody, slow), {});
    streamer().setNoNextMedia();
    ASSERT_TRUE(ear().hears(QStringLiteral("ended"), 1, 30000));
    EXPECT_TRUE(soundsLike(captured(), melody.samples));
    EXPECT_EQ(ear().count(QStringLiteral("failed"), 1), 0);
    const QStringList story = ear().story(1);
    int underruns = 0;
    QString state;
    for (const QString& line : story) {
        if (line.startsWith(QLatin1String("state")))
            state = line;
        if (line.startsWith(QLatin1String("level")) && line != QLatin1String("level 100")) {
            EXPECT_EQ(state, QStringLiteral("state 1"));
        }
        if (line == QLatin1String("level 0") && ear().count(QStringLiteral("started"), 1))
            ++underruns;
    }
    EXPECT_GE(underruns, 1) << story.join(QLatin1Char(';')).toStdString();
    EXPECT_LE(underruns, 5) << story.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(story.count(QStringLiteral("started")), 1);
}

TEST_F(StreamerFault, toleratesDurationsThatAreWrong)
{
    quint64 id = 0;
    for (const qint64 duration : { 0LL, -5LL, 30000LL, 100LL }) {
        const int before = captured().size();
        streamer().play(++id,
            roles(flacRoles(QStringLiteral("a"), song).mediaData().firstResource().uri(), duration),
            {});
        ASSERT_TRUE(ear().hears(QStringLiteral("wanted"), id)) << duration;
        streamer().setNoNextMedia();
        ASSERT_TRUE(ear().hears(QStringLiteral("ended"), id)) << duration;
        EXPECT_TRUE(soundsLike(captured().mid(before), song.samples)) << duration;
    }
}

TEST_F(StreamerFault, seeksWhileItFillsItsBuffer)
{
    makeStreamer(Synced);
    const Sound melody = Sound::melody(8000, 1);
    SoundServer::Manner slow;
    slow.shaping.bytesPerSecond = flac(melody).size() / 4;
    slow.shapedAnswers = 1;
    streamer().play(1, served(melody, slow), {});
    ASSERT_TRUE(ear().hearsState(1, buffering));
    streamer().seekTime(7000);
    streamer().setNoNextMedia();
    ASSERT_TRUE(ear().hears(QStringLiteral("ended"), 1));
    EXPECT_TRUE(soundsLike(captured(), melody.from(7 * 44100)));
}

TEST_F(StreamerFault, aTruncatedFileThatIsCompleteByItsLengthEndsThere)
{
    const QByteArray half = flac(song).left(flac(song).size() / 2);
    server.add(QStringLiteral("/a.flac"), half);
    streamer().play(1, roles(QStringLiteral("/a.flac"), 3000), {});
    streamer().setNoNextMedia();
    ASSERT_TRUE(ear().hears(QStringLiteral("ended"), 1));
    EXPECT_TRUE(song.samples.startsWith(captured()));
}

TEST_F(StreamerFault, resumesWhenTheServerHangsUpDuringALongPause)
{
    makeStreamer(Synced);
    const QByteArray file = flac(song);
    std::shared_ptr<http::Responder> first;
    server.setHandler(QStringLiteral("/a.flac"),
        [&](const http::Request& request, const http::Responder& responder) {
            if (request.headers.contains("Range"))
                return responder.sendBytes(file, {});
            first = std::make_shared<http::Responder>(responder);
            http::Response head;
            head.headers.append("Content-Length", QByteArray::number(file.size()));
            first->begin(head);
            first->write(file.left(file.size() / 2));
        });
    streamer().play(1, roles(QStringLiteral("/a.flac"), 3000), {});
    ASSERT_TRUE(ear().hearsPositionFrom(1, 200));
    streamer().pause();
    ASSERT_TRUE(ear().hearsState(1, paused));
    first->reset();
    streamer().resume();
    streamer().setNoNextMedia();
    ASSERT_TRUE(ear().hears(QStringLiteral("ended"), 1));
    EXPECT_TRUE(soundsLike(captured(), song.samples));
    EXPECT_EQ(server.asked().size(), 2);
}

} // namespace
