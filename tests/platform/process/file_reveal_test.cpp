// Revealing files, against a private bus with a stand-in file manager on it.
#include "platform/process/file_reveal.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace {

using sorvella::platform::revealInFileManager;
using sorvella::platform::RevealOptions;
using sorvella::test::await;
using sorvella::test::TempDir;

// The file manager's side of org.freedesktop.FileManager1, recording every ShowItems call.
class StandInFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  // One entry for each ShowItems call, holding all the addresses of that call, so the size tells
  // how many requests were made.
  QList<QStringList> calls;

 public slots:
  // The slot is exported under its own name and parameter types, so both have to match the D-Bus
  // method: a list of strings and a string.
  void ShowItems(const QStringList& uris, const QString& startupId) {
    Q_UNUSED(startupId);
    calls << uris;
  }
};

// A bus of our own: nothing on it but what a test puts there, and nothing activated on demand.
class PrivateBus {
 public:
  // Starts the daemon and blocks until it has printed its address. If either step fails, address_
  // stays empty and isRunning() tells the fixture.
  explicit PrivateBus(const TempDir& tmp) {
    const QString config = tmp.writeFile(
        "bus.conf",
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:tmpdir=" +
            QFile::encodeName(tmp.path()) +
            "</listen><auth>EXTERNAL</auth>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    // --nofork keeps the daemon as this process's direct child, so that the destructor can stop
    // it; --print-address sends the address to the output read below.
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"),
                   QStringLiteral("--nofork")});
    if (!daemon_.waitForStarted()) return;
    // Waits for a complete line, not just for some bytes. The loop also ends when nothing arrives
    // for ten seconds or the daemon exits.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine().trimmed());
  }
  ~PrivateBus() {
    // Qt keeps named connections for the whole process and hands back an existing one for a known
    // name. Without this the next test would get a connection to a bus that is gone.
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    daemon_.terminate();
    // Asks first and kills after five seconds; the last wait makes sure the process has ended
    // before its QProcess is destroyed.
    if (!daemon_.waitForFinished(5000)) daemon_.kill();
    daemon_.waitForFinished();
  }
  bool isRunning() const { return !address_.isEmpty(); }
  // The name is remembered so that the destructor can close the connection; callers must not reuse
  // a name on the same bus.
  QDBusConnection connect(const QString& name) {
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
  }

 private:
  QProcess daemon_;
  QString address_;
  QStringList names_;
};

// Each test gets its own bus and a client connection on it. Whether a file manager is present is
// up to the test, through offerFileManager().
class FileRevealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus_.isRunning()) << "dbus-daemon did not start";
    client_ = bus_.connect(QStringLiteral("reveal-client"));
    ASSERT_TRUE(client_.isConnected()) << client_.lastError().message().toStdString();
  }

  void offerFileManager() {
    // The connection outlives this local handle, because Qt holds it by name until PrivateBus
    // closes it.
    QDBusConnection fm = bus_.connect(QStringLiteral("reveal-file-manager"));
    ASSERT_TRUE(fm.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager_,
                                  QDBusConnection::ExportAllSlots));
    // The name is taken only after the object is in place, so whoever sees the name can already
    // call the object.
    ASSERT_TRUE(fm.registerService(QStringLiteral("org.freedesktop.FileManager1")));
  }

  // Directs the calls to the private bus and records the folders instead of opening them. The
  // callback holds this fixture, so the options must not outlive it.
  RevealOptions options() {
    RevealOptions o;
    o.bus = client_;
    o.openUrl = [this](const QUrl& url) {
      opened << url;
      return true;
    };
    return o;
  }

  // Strict parsing turns a badly encoded address into an empty path, which then fails the
  // comparison instead of being repaired unnoticed.
  static QStringList pathsOf(const QStringList& uris) {
    QStringList out;
    for (const QString& uri : uris) out << QUrl(uri, QUrl::StrictMode).toLocalFile();
    return out;
  }

  TempDir tmp_;
  // Declared after tmp_, whose folder holds its configuration and socket, so the daemon is stopped
  // before that folder goes.
  PrivateBus bus_{tmp_};
  // QDBusConnection has no default constructor; this one is unconnected until SetUp assigns the
  // real one.
  QDBusConnection client_{QString()};
  StandInFileManager fileManager_;
  QList<QUrl> opened;
};

TEST_F(FileRevealTest, EveryFileGoesInOneRequest) {
  offerFileManager();
  const QStringList files{
      tmp_.writeFile("a.flac"),
      tmp_.writeFile("folder with space/b #1?.flac"),
      tmp_.writeFile("Album/c'd \"e\" 100% $(x).flac"),
      tmp_.writeFile("Album/\xc3\xa9t\xc3\xa9.flac"),
  };
  EXPECT_TRUE(await(revealInFileManager(files, options())));

  // Four files in three folders still make one call, with the files in the order given.
  ASSERT_EQ(fileManager_.calls.size(), 1);
  const QStringList uris = fileManager_.calls.front();
  EXPECT_EQ(pathsOf(uris), files);
  for (const QString& uri : uris) {
    EXPECT_TRUE(uri.startsWith("file:///")) << uri.toStdString();
    // Left unencoded, a # would start a fragment and a ? a query, and the path would be cut off
    // there.
    EXPECT_FALSE(uri.contains(u' ') || uri.contains(u'#') || uri.contains(u'?'))
        << uri.toStdString();
  }
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(FileRevealTest, MissingFilesAreLeftOut) {
  offerFileManager();
  const QString present = tmp_.writeFile("here.flac");
  await(revealInFileManager({tmp_.filePath("gone.flac"), present}, options()));
  ASSERT_EQ(fileManager_.calls.size(), 1);
  EXPECT_EQ(pathsOf(fileManager_.calls.front()), QStringList{present});

  // Nothing to show is nothing that failed.
  EXPECT_TRUE(await(revealInFileManager({tmp_.filePath("gone.flac")}, options())));
  EXPECT_TRUE(await(revealInFileManager({}, options())));
  // Still the one call from before: an empty list, or one with only missing files, sends no
  // request.
  EXPECT_EQ(fileManager_.calls.size(), 1);
  EXPECT_TRUE(opened.isEmpty());
}

// The four files lie in A, A, B and A, so the folders open as A, then B: once each, in the order
// they first appear.
TEST_F(FileRevealTest, WithoutAFileManagerTheFoldersOpenOnceEach) {
  const QStringList files{tmp_.writeFile("A/1.flac"), tmp_.writeFile("A/2.flac"),
                          tmp_.writeFile("B/3.flac"), tmp_.writeFile("A/4.flac")};
  await(revealInFileManager(files, options()));
  EXPECT_EQ(opened,
            (QList<QUrl>{QUrl::fromLocalFile(QFileInfo(tmp_.filePath("A")).absoluteFilePath()),
                         QUrl::fromLocalFile(QFileInfo(tmp_.filePath("B")).absoluteFilePath())}));
  EXPECT_TRUE(fileManager_.calls.isEmpty());
}

// With neither a file manager nor anything that opens folders, the caller learns that nothing
// showed; one folder that opened is enough.
TEST_F(FileRevealTest, NothingToOpenTheFoldersWithIsTold) {
  const QStringList files{tmp_.writeFile("A/1.flac"), tmp_.writeFile("B/2.flac")};
  RevealOptions none = options();
  none.openUrl = [this](const QUrl& url) {
    opened << url;
    return false;
  };
  EXPECT_FALSE(await(revealInFileManager(files, none)));
  // Both folders were tried; a failure on the first does not stop the second.
  EXPECT_EQ(opened.size(), 2);
  RevealOptions second = options();
  // Refuses A and accepts B, so the result must not depend on the first folder alone.
  second.openUrl = [](const QUrl& url) { return url.path().endsWith("/B"); };
  EXPECT_TRUE(await(revealInFileManager(files, second)));
}

TEST_F(FileRevealTest, AFileManagerThatFailsFallsBackToTheFolder) {
  // Something owns the name but does not serve the call.
  QObject nothing;
  // The object sits under another path, so the call reaches an owner of the name and comes back as
  // an error. That is a different failure from the name having no owner.
  QDBusConnection fm = bus_.connect(QStringLiteral("reveal-broken"));
  ASSERT_TRUE(fm.registerObject(QStringLiteral("/other"), &nothing));
  ASSERT_TRUE(fm.registerService(QStringLiteral("org.freedesktop.FileManager1")));
  const QString file = tmp_.writeFile("C/x.flac");
  await(revealInFileManager({file}, options()));
  EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(file).absolutePath())});
}

}  // namespace

#include "file_reveal_test.moc"
