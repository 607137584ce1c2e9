/*
 * Checks the appcast parser, the update service and the crash reporter. The service is pointed at
 * a small HTTP server on the loopback address, which lives in the test's own thread and so answers
 * only while the event loop runs. The crash reporter writes into a temporary folder, and its
 * signals show what it recorded or uploaded.
 */
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "platform/channels/crash_reports.h"
#include "platform/channels/updates.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace sorvella::platform {
namespace {

// The versions are given in both forms, as an attribute of the enclosure and as an element of the
// item. Compared as text 1.9 would beat 1.10, while by number 10 is above 9. The last item has no
// version and must not upset the choice.
const QByteArray kFeed = R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <item><title>1.9</title><enclosure url="https://example.invalid/1.9.tar.gz" sparkle:version="1.9"/></item>
    <item><title>1.10</title><sparkle:version>1.10</sparkle:version><enclosure url="https://example.invalid/1.10.tar.gz"/></item>
    <item><title>no version</title></item>
  </channel>
</rss>)";

// Answers every request on 127.0.0.1 with `body`.
struct FeedServer {
  QTcpServer server;
  int requests = 0;
  explicit FeedServer(QByteArray body) {
    // No port is given, so the system picks a free one, and url() reads it back.
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [this, body] {
      QTcpSocket* socket = server.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, body] {
        socket->readAll();
        ++requests;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Closes only after the pending bytes are written, so the answer is not cut short.
        socket->disconnectFromHost();
      });
    });
  }
  QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/appcast.xml").arg(server.serverPort())); }
};

TEST(Appcast, NewestItemAndVersionOrder) {
  const auto item = newestAppcastItem(kFeed);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->version, "1.10");
  EXPECT_EQ(item->downloadUrl, QUrl("https://example.invalid/1.10.tar.gz"));
  EXPECT_GT(compareVersions("1.10", "1.9"), 0);
  // A missing part counts as zero, so "1" equals "1.0".
  EXPECT_EQ(compareVersions("1.0", "1"), 0);
  EXPECT_LT(compareVersions("0.9.9", "1.0.0"), 0);
  EXPECT_THROW(newestAppcastItem("<rss><item>"), std::runtime_error);
}

TEST(UpdateService, ChecksTheFeedOnlyWhenOneIsSet) {
  FeedServer feed(kFeed);
  UpdateService service("1.9");
  // No feed: nothing is asked.
  EXPECT_FALSE(test::await(service.checkForUpdates()));
  test::await(service.checkForUpdatesInBackground());
  // Gives a request that the background check might have queued the chance to go out before the
  // count is read.
  test::drainEvents();
  EXPECT_EQ(feed.requests, 0);

  test::await(service.setFeedUrl(feed.url()));
  QSignalSpy available(&service, &UpdateService::updateAvailable);
  const auto newer = test::await(service.checkForUpdates());
  ASSERT_TRUE(newer);
  EXPECT_EQ(newer->version, "1.10");
  EXPECT_EQ(available.count(), 1);

  UpdateService current("1.10");
  test::await(current.setFeedUrl(feed.url()));
  // The feed's newest is 1.10 as well, and an equal version is no update.
  EXPECT_FALSE(test::await(current.checkForUpdates()));
}

TEST(UpdateService, RefusesAFeedThatIsNotHttps) {
  UpdateService service("1.0");
  // Plain http is refused for this host, though the loopback address of the feed server above is
  // accepted.
  EXPECT_THROW(test::await(service.setFeedUrl(QUrl("http://example.invalid/appcast.xml"))), std::invalid_argument);
  EXPECT_THROW(test::await(service.setFeedUrl(QUrl("file:///etc/passwd"))), std::invalid_argument);
  EXPECT_NO_THROW(test::await(service.setFeedUrl(QUrl("https://example.invalid/appcast.xml"))));
}

TEST(CrashReporter, WritesReportsLocallyWithoutAnEndpoint) {
  test::TempDir dir;
  CrashReporter reporter(dir.filePath("crash_reports"));
  bool ran = false;
  test::await(reporter.start({QUrl(), 1.0, "sorvella@1.0.0"}, [&] { ran = true; }));
  EXPECT_TRUE(ran);
  QSignalSpy uploaded(&reporter, &CrashReporter::uploaded);
  const QString path = reporter.record(std::make_exception_ptr(std::runtime_error("boom")), "a test");
  ASSERT_FALSE(path.isEmpty());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains("error: boom"));
  EXPECT_TRUE(text.contains("context: a test"));
  EXPECT_TRUE(text.contains("release: sorvella@1.0.0"));
  // An upload could start only once events run, so they are drained before checking that there was
  // none.
  test::drainEvents();
  EXPECT_EQ(uploaded.count(), 0);
}

TEST(CrashReporter, AFailingAppRunnerIsRecordedAndRethrown) {
  test::TempDir dir;
  CrashReporter reporter(dir.filePath("reports"));
  QSignalSpy recorded(&reporter, &CrashReporter::recorded);
  // The runner's exception has to do both: leave one record and still reach the caller of start.
  EXPECT_THROW(test::await(reporter.start({}, [] { throw std::runtime_error("no window"); })), std::runtime_error);
  EXPECT_EQ(recorded.count(), 1);
}

}  // namespace
}  // namespace sorvella::platform
