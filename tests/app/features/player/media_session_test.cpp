// The media session on a private session bus, seen from a second connection as the desktop's
// media keys and applets see it: what it shows of the play queue, and what their requests do.
#include "features/player/media_session.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>

#include "tests/app/providers/playback/player_fixture.h"

namespace sorvella::test {
namespace {

// One dbus-daemon process serves the whole suite, and every test opens its session on it and
// speaks to it through a second connection of the same process. Requests go out through call(),
// which keeps the event loop running until the reply is in, and property(), setProperty() and
// metadata() are built on it. The steering test follows each request with a wait on the player or
// the engine, because a reply need not mean that the play queue has already acted.
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

class MediaSessionTest : public PlayerTest {
 protected:
  // Runs once, before the first test object is built, so address_ is filled by the time the
  // constructor connects.
  static void SetUpTestSuite() {
    bus_ = new QProcess;
    bus_->start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    ASSERT_TRUE(bus_->waitForStarted(5000));
    // A started process has not necessarily printed its address yet; waiting for a whole line
    // keeps readLine() from returning an empty or partial one.
    waitUntil([] { return bus_->canReadLine(); });
    // The line ends in a newline, which would otherwise become part of the address.
    address_ = QString::fromUtf8(bus_->readLine()).trimmed();
  }
  static void TearDownTestSuite() {
    // Qt keeps named connections in a table of its own, so they outlive the test objects and are
    // dropped here, before the daemon they lead to is ended.
    QDBusConnection::disconnectFromBus(QStringLiteral("session-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("session-client"));
    bus_->terminate();
    bus_->waitForFinished(5000);
    delete bus_;
    bus_ = nullptr;
  }

  // connectToBus() hands back the existing connection when the name is known already, so later
  // tests share the two connections the first one opened.
  MediaSessionTest()
      : serviceBus(QDBusConnection::connectToBus(address_, QStringLiteral("session-service"))),
        client(QDBusConnection::connectToBus(address_, QStringLiteral("session-client"))) {
    // Set before SetUp() calls start(). Of the tracks used here, the one stored as 2.flac is the
    // one with a cover.
    artLookup = [](const LocatedMedia& m) -> QCoro::Task<std::optional<QString>> {
      if (m.path.endsWith(QStringLiteral("/2.flac"))) co_return QStringLiteral("/covers/a.jpg");
      co_return std::nullopt;
    };
    // Gives track 2 a genre for the metadata check, before the player is started.
    await(db->run([](platform::Connection& c) {
      TracksCompanion genre;
      genre.genre = QStringLiteral("Jazz");
      db::Tracks::update(c, genre, QStringLiteral("\"id\" = 2"));
    }));
  }

  void SetUp() override {
    // Checked first, so a bus that cannot be reached is reported as such and not as a session that
    // fails to start.
    ASSERT_TRUE(serviceBus.isConnected());
    start();
    session = std::make_unique<PlaybackMediaSession>(*container);
    ASSERT_TRUE(session->start(serviceBus)) << session->errorString().toStdString();
  }
  // The session goes while the container and the connection it was given still exist.
  void TearDown() override { session.reset(); }

  QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kMprisServiceName, kPath, interface, method);
    message.setArguments(args);
    // A blocking call would stop the event loop that the service, living in this process, needs to
    // answer. Error replies are returned like others; callers look at the type.
    QDBusPendingCall pending = client.asyncCall(message);
    waitUntil([&] { return pending.isFinished(); });
    return pending.reply();
  }
  QVariant property(const QString& name) {
    const QDBusMessage reply = call(kProperties, QStringLiteral("Get"), {kPlayer, name});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // An error reply records a failure above and yields an invalid QVariant, so the test goes on
    // instead of reading the first of no arguments.
    if (reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
  }
  // Set takes its value as a D-Bus variant, hence the QDBusVariant; a bare value would be sent
  // under its own type and not fit the signature.
  void setProperty(const QString& name, const QVariant& value) {
    const QDBusMessage reply =
        call(kProperties, QStringLiteral("Set"), {kPlayer, name, QVariant::fromValue(QDBusVariant(value))});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }
  // A map arrives as a still packed QDBusArgument, which qdbus_cast unpacks; toMap() would give an
  // empty map.
  QVariantMap metadata() { return qdbus_cast<QVariantMap>(property(QStringLiteral("Metadata"))); }

  static inline QProcess* bus_ = nullptr;
  static inline QString address_;
  QDBusConnection serviceBus;
  QDBusConnection client;
  std::unique_ptr<PlaybackMediaSession> session;
};

TEST_F(MediaSessionTest, ShowsTheCurrentTrack) {
  EXPECT_TRUE(client.interface()->isServiceRegistered(kMprisServiceName).value());
  EXPECT_EQ(property("PlaybackStatus").toString(), "Stopped");
  // With no track loaded, both an empty map and one without a title are accepted.
  EXPECT_TRUE(metadata().isEmpty() || !metadata().contains("xesam:title"));

  engine->durationMs = 185000;
  // Starting at index 1 of three picks track 2, which has a neighbour on either side, so both
  // CanGoNext and CanGoPrevious must be true.
  await(app->setTracks(tracks({1, 2, 3}), 1));
  drainEvents(5);
  const QVariantMap m = metadata();
  EXPECT_EQ(m.value("xesam:title").toString(), "Title 2");
  EXPECT_EQ(m.value("xesam:album").toString(), "Album");
  EXPECT_EQ(m.value("xesam:artist").toStringList(), QStringList{"Artist"});
  EXPECT_EQ(m.value("xesam:genre").toStringList(), QStringList{"Jazz"});
  EXPECT_EQ(m.value("mpris:artUrl").toString(), "file:///covers/a.jpg");
  // MPRIS counts in microseconds and the engine in milliseconds: 185000 * 1000 = 185,000,000.
  EXPECT_EQ(m.value("mpris:length").toLongLong(), 185'000'000);
  EXPECT_EQ(property("PlaybackStatus").toString(), "Playing");
  EXPECT_TRUE(property("CanGoNext").toBool());
  EXPECT_TRUE(property("CanGoPrevious").toBool());
  EXPECT_TRUE(property("CanSeek").toBool());

  await(app->pause());
  drainEvents();
  EXPECT_EQ(property("PlaybackStatus").toString(), "Paused");
}

TEST_F(MediaSessionTest, MediaKeysSteerThePlayQueue) {
  // The queue is loaded without playing, so the first PlayPause has to start it.
  await(app->setTracks(tracks({1, 2, 3}), 0, std::nullopt, false));
  drainEvents();
  call(kPlayer, "PlayPause");
  waitUntil([&] { return player->playing(); });
  call(kPlayer, "Next");
  waitUntil([&] { return playerTrackId() == 2; });
  EXPECT_EQ(settledCurrentId(), 2);
  call(kPlayer, "Previous");
  waitUntil([&] { return playerTrackId() == 1; });
  call(kPlayer, "Pause");
  waitUntil([&] { return !player->playing(); });
  call(kPlayer, "Play");
  waitUntil([&] { return player->playing(); });

  // Drops seeks that the track changes above may have caused, so the wait below sees the one asked
  // for.
  engine->seeks.clear();
  // Seek is an offset in microseconds: 30,000,000 from the start of the track is 30000 ms at the
  // engine.
  call(kPlayer, "Seek", {qlonglong(30'000'000)});
  waitUntil([&] { return !engine->seeks.empty(); });
  EXPECT_EQ(engine->seeks.back(), 30000);

  setProperty("Volume", 0.25);
  waitUntil([&] { return player->volume() == 0.25; });
  setProperty("Shuffle", true);
  waitUntil([&] { return player->shuffleModeEnabled(); });
  setProperty("LoopStatus", "Track");
  waitUntil([&] { return player->loopMode() == platform::LoopMode::One; });
  // Read back over the bus to cover the other direction too: LoopMode::One is told as "Track".
  EXPECT_EQ(property("LoopStatus").toString(), "Track");
  setProperty("LoopStatus", "Playlist");
  waitUntil([&] { return player->loopMode() == platform::LoopMode::All; });
  EXPECT_EQ(property("Shuffle").toBool(), true);
  EXPECT_DOUBLE_EQ(property("Volume").toDouble(), 0.25);
}

}  // namespace
}  // namespace sorvella::test
