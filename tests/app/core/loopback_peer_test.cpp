// Only peers on the loopback interface may replace the built-in web roots.
#include <gtest/gtest.h>

#include <QUrl>

#include "core/loopback_peer.h"
#include "tests/harness/log_capture.h"

using namespace sorvella;

TEST(LoopbackPeerTest, OnlyPlainHttpToTheLoopbackAddressWithAPortIsAccepted) {
  struct Case {
    const char* value;
    bool accepted;
  };
  const std::vector<Case> cases{
      {"http://127.0.0.1:8080", true},
      {"http://127.0.0.1:8080/", true},
      {"http://127.0.0.1:41999/2.0", true},
      {"http://127.0.0.1:41999/api/auth/", true},
      {"http://[::1]:8080", true},
      {"http://[::1]:8080/ws", true},
      // Not loopback, or a name that resolves through files the environment controls.
      {"http://localhost:8080", false},
      {"http://127.0.0.2:8080", false},
      {"http://10.0.0.1:8080", false},
      {"http://ws.audioscrobbler.com:80/2.0", false},
      {"http://127.0.0.1.example.org:8080", false},
      {"http://[::2]:8080", false},
      // The host hidden behind user information, or user information at all.
      {"http://127.0.0.1:8080@example.org/", false},
      {"http://user:secret@127.0.0.1:8080/", false},
      // Other schemes, no port, extra parts, not an address.
      {"https://127.0.0.1:8080", false},
      {"ftp://127.0.0.1:21", false},
      {"file:///etc/passwd", false},
      {"http://127.0.0.1", false},
      {"http://127.0.0.1:0", false},
      {"http://127.0.0.1:8080/?next=http://example.org", false},
      {"http://127.0.0.1:8080/#x", false},
      {"http://127.0.0.1:99999", false},
      {"127.0.0.1:8080", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const auto peer = loopbackPeer(QString::fromUtf8(c.value));
    EXPECT_EQ(peer.has_value(), c.accepted) << c.value;
    if (peer) {
      EXPECT_EQ(peer->toString(), QUrl(QString::fromUtf8(c.value)).toString());
    }
  }
}

TEST(LoopbackPeerTest, TheEnvironmentReplacesTheBuiltInRootOnlyWithALoopbackPeer) {
  const QUrl builtIn(QStringLiteral("https://musicbrainz.org"));
  constexpr char kVariable[] = "SORVELLA_TEST_WEB_ROOT";

  qunsetenv(kVariable);
  EXPECT_EQ(webRootFor(kVariable, builtIn), builtIn);

  qputenv(kVariable, "http://127.0.0.1:4711/ws");
  EXPECT_EQ(webRootFor(kVariable, builtIn), QUrl(QStringLiteral("http://127.0.0.1:4711/ws")));

  // Refused, and logged without the value, which may hold a password.
  test::LogCapture log;
  qputenv(kVariable, "http://user:hunter2@example.org:4711/");
  EXPECT_EQ(webRootFor(kVariable, builtIn), builtIn);
  const QString written = log.lines().join(u'\n');
  EXPECT_TRUE(written.contains(QLatin1String(kVariable))) << written.toStdString();
  EXPECT_FALSE(written.contains(QLatin1String("hunter2"))) << written.toStdString();
  EXPECT_FALSE(written.contains(QLatin1String("example.org"))) << written.toStdString();
  qunsetenv(kVariable);
}
