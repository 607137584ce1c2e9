// The MPRIS service on a private session bus, seen through a second connection as a desktop
// applet would see it.
#include "platform/mpris/mpris_service.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "tests/harness/wait.h"

namespace sorvella::platform {
namespace {

using test::waitUntil;

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.sorvellatest");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
// Properties are read, written and announced through this standard interface, not through the
// player's own.
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Collects the signals the client sees.
class SignalLog : public QObject {
  Q_OBJECT
 public:
  QList<QDBusMessage> messages;
 public slots:
  // QDBusConnection::connect() finds the slot by its SLOT() text, so the class needs Q_OBJECT.
  // Taking the whole message lets one slot record different signals with their names and
  // arguments, in order of arrival.
  void record(const QDBusMessage& message) { messages << message; }
};

// One bus daemon serves the whole suite, while each test gets a new service. Qt keeps connections
// by name for the whole process, so the tests reuse the same two bus connections.
class MprisServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus_ = new QProcess;
    // --print-address writes the address to standard output, where it is read below, and --nofork
    // keeps the daemon as the direct child that terminate() can reach.
    bus_->start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--print-address"),
                 QStringLiteral("--nofork")});
    ASSERT_TRUE(bus_->waitForStarted(5000));
    // The address is there only once the daemon has printed a full line; reading earlier could
    // give an empty or partial one.
    waitUntil([] { return bus_->canReadLine(); });
    address_ = QString::fromUtf8(bus_->readLine()).trimmed();
    ASSERT_FALSE(address_.isEmpty());
  }
  static void TearDownTestSuite() {
    // Named connections outlive the QDBusConnection objects, so they are closed by name, before
    // the daemon they talk to is stopped.
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-rival"));
    bus_->terminate();
    bus_->waitForFinished(5000);
    delete bus_;
    bus_ = nullptr;
  }

  // The address is already known here, because SetUpTestSuite() runs before the first fixture is
  // built.
  MprisServiceTest()
      : serviceBus(QDBusConnection::connectToBus(address_, QStringLiteral("mpris-service"))),
        client(QDBusConnection::connectToBus(address_, QStringLiteral("mpris-client"))),
        service(MprisService::Options{kService, QStringLiteral("Sorvella"),
                                      QStringLiteral("sorvella"), true}) {}

  // Every test starts with the name registered and a track playing. The assertions stop a test
  // whose bus or service did not come up, before it waits for replies that cannot arrive.
  void SetUp() override {
    ASSERT_TRUE(serviceBus.isConnected());
    ASSERT_TRUE(client.isConnected());
    ASSERT_TRUE(service.start(serviceBus)) << service.errorString().toStdString();
    // The position is asked for through this function and is not part of the state, so a test can
    // move it by changing positionUs alone.
    service.setPositionSource([this] { return positionUs; });
    service.setState(playingState());
  }

  // The common starting state, which tests copy and alter. Times are in microseconds, so the
  // length is 337 seconds, and the spaces in the cover's path show whether the URL gets encoded.
  static MprisState playingState() {
    MprisState s;
    MprisMetadata m;
    m.trackId = QStringLiteral("42");
    m.title = QStringLiteral("Blue in Green");
    m.album = QStringLiteral("Kind of Blue");
    m.artists = {QStringLiteral("Miles Davis")};
    m.genres = {QStringLiteral("Jazz")};
    m.artUrl = QUrl::fromLocalFile(QStringLiteral("/covers/kind of blue.jpg"));
    m.lengthUs = 337'000'000;
    s.metadata = m;
    s.playbackStatus = MprisPlaybackStatus::Playing;
    s.loopStatus = MprisLoopStatus::Playlist;
    s.shuffle = true;
    s.volume = 0.5;
    s.canGoNext = s.canGoPrevious = s.canPlay = s.canPause = s.canSeek = true;
    return s;
  }

  // Client and service share this thread. A blocking call would keep the service from answering
  // it, so the call is sent asynchronously and waited for. When it returns with a reply, the
  // service has handled the method.
  QDBusMessage call(const QString& interface, const QString& method,
                    const QVariantList& args = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    message.setArguments(args);
    QDBusPendingCall pending = client.asyncCall(message);
    waitUntil([&] { return pending.isFinished(); });
    return pending.reply();
  }
  // Get answers with a variant inside the message's argument, so the value is unwrapped twice. An
  // error reply is recorded as a failure, and a reply without arguments gives an invalid QVariant.
  QVariant property(const QString& interface, const QString& name) {
    const QDBusMessage reply = call(kProperties, QStringLiteral("Get"), {interface, name});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    if (reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
  }
  // Set expects a D-Bus variant, so the value is wrapped in QDBusVariant first; passed bare, it
  // would travel with its own type and not match the method's signature. The target is the player
  // interface in every case.
  QDBusMessage setProperty(const QString& name, const QVariant& value) {
    return call(kProperties, QStringLiteral("Set"),
                {kPlayer, name, QVariant::fromValue(QDBusVariant(value))});
  }
  // A map nested in a variant arrives as an undecoded QDBusArgument, which qdbus_cast unpacks.
  static QVariantMap asMap(const QVariant& v) { return qdbus_cast<QVariantMap>(v); }

  // Static because the suite's set-up fills these before any fixture object exists.
  static inline QProcess* bus_ = nullptr;
  static inline QString address_;
  QDBusConnection serviceBus;
  QDBusConnection client;
  // Declared after the connections, so it is destroyed while they still exist.
  MprisService service;
  qint64 positionUs = 12'500'000;
};

TEST_F(MprisServiceTest, ShowsTheCurrentTrackAndState) {
  // The bus daemon answers this one and not the service, so a blocking call is fine here.
  EXPECT_TRUE(client.interface()->isServiceRegistered(kService).value());
  const QVariantMap metadata = asMap(property(kPlayer, "Metadata"));
  // The track id travels as an object path, not as a string, and needs its own cast.
  EXPECT_EQ(qdbus_cast<QDBusObjectPath>(metadata.value("mpris:trackid")).path(),
            "/org/mpris/MediaPlayer2/Track/42");
  EXPECT_EQ(metadata.value("xesam:title").toString(), "Blue in Green");
  EXPECT_EQ(metadata.value("xesam:album").toString(), "Kind of Blue");
  EXPECT_EQ(qdbus_cast<QStringList>(metadata.value("xesam:artist")), QStringList{"Miles Davis"});
  EXPECT_EQ(qdbus_cast<QStringList>(metadata.value("xesam:genre")), QStringList{"Jazz"});
  EXPECT_EQ(metadata.value("mpris:artUrl").toString(), "file:///covers/kind%20of%20blue.jpg");
  EXPECT_EQ(metadata.value("mpris:length").toLongLong(), 337'000'000);

  EXPECT_EQ(property(kPlayer, "PlaybackStatus").toString(), "Playing");
  EXPECT_EQ(property(kPlayer, "LoopStatus").toString(), "Playlist");
  EXPECT_EQ(property(kPlayer, "Shuffle").toBool(), true);
  EXPECT_EQ(property(kPlayer, "Volume").toDouble(), 0.5);
  EXPECT_EQ(property(kPlayer, "Position").toLongLong(), 12'500'000);
  // No setState() follows: the new position has to show on the next read.
  positionUs = 13'000'000;
  EXPECT_EQ(property(kPlayer, "Position").toLongLong(), 13'000'000);
  EXPECT_EQ(property(kPlayer, "Rate").toDouble(), 1.0);
  for (const char* flag :
       {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek", "CanControl"})
    EXPECT_TRUE(property(kPlayer, flag).toBool()) << flag;

  EXPECT_EQ(property(kRoot, "Identity").toString(), "Sorvella");
  EXPECT_EQ(property(kRoot, "DesktopEntry").toString(), "sorvella");
  EXPECT_FALSE(property(kRoot, "CanQuit").toBool());
  EXPECT_TRUE(property(kRoot, "CanRaise").toBool());
  EXPECT_FALSE(property(kRoot, "HasTrackList").toBool());
}

TEST_F(MprisServiceTest, NothingLoadedShowsNoTrack) {
  service.setState(MprisState{});
  const QVariantMap metadata = asMap(property(kPlayer, "Metadata"));
  // Only the track id is left; title, length and the rest are absent, not empty.
  EXPECT_EQ(metadata.size(), 1);
  EXPECT_EQ(qdbus_cast<QDBusObjectPath>(metadata.value("mpris:trackid")).path(),
            "/org/mpris/MediaPlayer2/TrackList/NoTrack");
  EXPECT_EQ(property(kPlayer, "PlaybackStatus").toString(), "Stopped");
}

TEST_F(MprisServiceTest, TrackIdsBecomeDistinctObjectPaths) {
  // A character that an object path does not allow becomes an underscore and its hex code: "-" is
  // 0x2D, hence "_2D".
  EXPECT_EQ(MprisService::trackObjectPath("a-b"), "/org/mpris/MediaPlayer2/Track/a_2Db");
  // The underscore has to be escaped as well, or the id "a_2Db" would give the same path as "a-b".
  EXPECT_NE(MprisService::trackObjectPath("a_2Db"), MprisService::trackObjectPath("a-b"));
  // Escaping works on UTF-8 bytes, so this single letter gives two codes, C3 and A9.
  EXPECT_EQ(MprisService::trackObjectPath("é"), "/org/mpris/MediaPlayer2/Track/_C3_A9");
  EXPECT_EQ(MprisService::trackObjectPath(""), "/org/mpris/MediaPlayer2/TrackList/NoTrack");
}

TEST_F(MprisServiceTest, ControlsBecomeRequests) {
  // The spies have to exist before the calls, since they record only what is emitted after their
  // creation.
  QSignalSpy play(&service, &MprisService::playRequested);
  QSignalSpy pause(&service, &MprisService::pauseRequested);
  QSignalSpy playPause(&service, &MprisService::playPauseRequested);
  QSignalSpy stop(&service, &MprisService::stopRequested);
  QSignalSpy next(&service, &MprisService::nextRequested);
  QSignalSpy previous(&service, &MprisService::previousRequested);
  QSignalSpy seek(&service, &MprisService::seekRequested);
  QSignalSpy raise(&service, &MprisService::raiseRequested);

  // The loop waits for a reply to each method, so the counts can be read right after it.
  for (const char* method : {"Play", "Pause", "PlayPause", "Stop", "Next", "Previous"})
    EXPECT_EQ(call(kPlayer, method).type(), QDBusMessage::ReplyMessage) << method;
  call(kRoot, "Raise");
  EXPECT_EQ(play.count(), 1);
  EXPECT_EQ(pause.count(), 1);
  EXPECT_EQ(playPause.count(), 1);
  EXPECT_EQ(stop.count(), 1);
  EXPECT_EQ(next.count(), 1);
  EXPECT_EQ(previous.count(), 1);
  EXPECT_EQ(raise.count(), 1);

  // Seek is relative to the position; it never goes below 0, and past the end it skips.
  call(kPlayer, "Seek", {qlonglong(5'000'000)});
  call(kPlayer, "Seek", {qlonglong(-60'000'000)});
  // The position stays at 12.5 s, since a request does not move it. Adding 5 s gives 17.5 s;
  // taking off 60 s gives -47.5 s, which becomes 0; adding 400 s gives 412.5 s, past the 337 s
  // length, and asks for the next track.
  call(kPlayer, "Seek", {qlonglong(400'000'000)});
  ASSERT_EQ(seek.count(), 2);
  EXPECT_EQ(seek.at(0).at(0).toLongLong(), 17'500'000);
  EXPECT_EQ(seek.at(1).at(0).toLongLong(), 0);
  // One from the Next call above and one from the seek past the end.
  EXPECT_EQ(next.count(), 2);

  // SetPosition only for the current track and within its length.
  const QDBusObjectPath current(MprisService::trackObjectPath("42"));
  // Stands for a client that still has an earlier track in mind.
  const QDBusObjectPath stale(MprisService::trackObjectPath("41"));
  call(kPlayer, "SetPosition", {QVariant::fromValue(current), qlonglong(90'000'000)});
  call(kPlayer, "SetPosition", {QVariant::fromValue(stale), qlonglong(10'000'000)});
  call(kPlayer, "SetPosition", {QVariant::fromValue(current), qlonglong(-1)});
  call(kPlayer, "SetPosition", {QVariant::fromValue(current), qlonglong(338'000'000)});
  // Two from Seek and one from SetPosition. The stale track, the negative position and 338 s in a
  // track of 337 s are dropped without a request.
  ASSERT_EQ(seek.count(), 3);
  EXPECT_EQ(seek.at(2).at(0).toLongLong(), 90'000'000);
}

TEST_F(MprisServiceTest, WhatCannotBeDoneIsNotRequested) {
  MprisState s = playingState();
  // The track and its length stay as they were, so only the flags can hold the requests back.
  s.canGoNext = s.canGoPrevious = s.canSeek = s.canPlay = s.canPause = false;
  service.setState(s);
  QSignalSpy next(&service, &MprisService::nextRequested);
  QSignalSpy previous(&service, &MprisService::previousRequested);
  QSignalSpy seek(&service, &MprisService::seekRequested);
  QSignalSpy play(&service, &MprisService::playRequested);
  call(kPlayer, "Next");
  call(kPlayer, "Previous");
  call(kPlayer, "Play");
  call(kPlayer, "Seek", {qlonglong(1'000'000)});
  // Track and position are both valid here, which leaves canSeek as the reason for no request.
  call(kPlayer, "SetPosition",
       {QVariant::fromValue(QDBusObjectPath(MprisService::trackObjectPath("42"))), qlonglong(1)});
  // Counts are never negative, so a sum of 0 means that each of them is 0.
  EXPECT_EQ(next.count() + previous.count() + seek.count() + play.count(), 0);
}

TEST_F(MprisServiceTest, WritablePropertiesBecomeRequests) {
  QSignalSpy loop(&service, &MprisService::loopStatusRequested);
  QSignalSpy shuffle(&service, &MprisService::shuffleRequested);
  QSignalSpy volume(&service, &MprisService::volumeRequested);
  EXPECT_EQ(setProperty("LoopStatus", QStringLiteral("Track")).type(), QDBusMessage::ReplyMessage);
  // A name that is no loop status makes no request, so the loop count below stays at 1.
  setProperty("LoopStatus", QStringLiteral("Bogus"));
  setProperty("Shuffle", false);
  setProperty("Volume", 0.25);
  // Volumes outside 0 to 1 are still requested, but limited: 1.5 arrives as 1.0 and -1.0 as 0.0.
  setProperty("Volume", 1.5);
  setProperty("Volume", -1.0);
  ASSERT_EQ(loop.count(), 1);
  EXPECT_EQ(loop.at(0).at(0).value<MprisLoopStatus>(), MprisLoopStatus::Track);
  ASSERT_EQ(shuffle.count(), 1);
  EXPECT_FALSE(shuffle.at(0).at(0).toBool());
  ASSERT_EQ(volume.count(), 3);
  EXPECT_EQ(volume.at(0).at(0).toDouble(), 0.25);
  EXPECT_EQ(volume.at(1).at(0).toDouble(), 1.0);
  EXPECT_EQ(volume.at(2).at(0).toDouble(), 0.0);
  // The shown value is the state's until the caller changes it.
  EXPECT_EQ(property(kPlayer, "Volume").toDouble(), 0.5);
}

TEST_F(MprisServiceTest, ChangesAreAnnouncedOnce) {
  SignalLog log;
  ASSERT_TRUE(client.connect(kService, kPath, kProperties, "PropertiesChanged", &log,
                             SLOT(record(QDBusMessage))));
  ASSERT_TRUE(client.connect(kService, kPath, kPlayer, "Seeked", &log, SLOT(record(QDBusMessage))));
  // The bus may take the service's signals before the client's match rules, which travel on
  // another connection: a call answered on the client's own connection comes after its rules.
  ASSERT_TRUE(client.interface()->isServiceRegistered(kService).value());
  test::drainEvents();

  // Starts from the state that SetUp() has already sent, so status and title are the only
  // differences.
  MprisState s = playingState();
  s.playbackStatus = MprisPlaybackStatus::Paused;
  s.metadata->title = QStringLiteral("So What");
  service.setState(s);
  service.setState(s);  // nothing new: nothing sent
  service.notifySeeked(1'000'000);
  // Accepts more than two so that the wait ends in any case; the events drained next let a surplus
  // message arrive and fail the exact count.
  waitUntil([&] { return log.messages.size() >= 2; });
  test::drainEvents();
  ASSERT_EQ(log.messages.size(), 2);

  const QDBusMessage& changed = log.messages[0];
  EXPECT_EQ(changed.member(), "PropertiesChanged");
  // The first argument names the interface whose properties changed; the second holds the new
  // values.
  EXPECT_EQ(changed.arguments().at(0).toString(), kPlayer);
  const QVariantMap values = qdbus_cast<QVariantMap>(changed.arguments().at(1));
  // QVariantMap sorts its keys, so the order is fixed. Other properties, unchanged, must not be
  // listed.
  EXPECT_EQ(QStringList(values.keys()), (QStringList{"Metadata", "PlaybackStatus"}));
  EXPECT_EQ(values.value("PlaybackStatus").toString(), "Paused");
  EXPECT_EQ(asMap(values.value("Metadata")).value("xesam:title").toString(), "So What");

  // Messages from one sender arrive in the order sent, so the seek comes second.
  EXPECT_EQ(log.messages[1].member(), "Seeked");
  EXPECT_EQ(log.messages[1].arguments().at(0).toLongLong(), 1'000'000);
}

TEST_F(MprisServiceTest, ATakenNameIsAnError) {
  // A bus name belongs to a connection, so a real conflict needs a third one; on serviceBus the
  // name would already be its own.
  QDBusConnection rival = QDBusConnection::connectToBus(address_, QStringLiteral("mpris-rival"));
  MprisService other(MprisService::Options{kService, QStringLiteral("Other"), {}, false});
  EXPECT_FALSE(other.start(rival));
  EXPECT_TRUE(other.errorString().contains(kService)) << other.errorString().toStdString();
  EXPECT_FALSE(other.isRunning());
  // Giving the name up frees it.
  service.stop();
  // The bus is asked until the name is gone, since starting the rival earlier could still find it
  // taken.
  waitUntil([&] { return !client.interface()->isServiceRegistered(kService).value(); });
  // The same object that failed before can be started again.
  EXPECT_TRUE(other.start(rival)) << other.errorString().toStdString();
}

}  // namespace
}  // namespace sorvella::platform

#include "mpris_service_test.moc"
