// The cover-art search as a user goes through it, with MusicBrainz and the Cover Art Archive
// played by a server on 127.0.0.1 that answers with bodies in the services' own shape
// (tests/fixtures/web/): the album page's "Search art" shows the covers found, a click on one
// embeds it into the album's file and the page shows it. An unreachable service shows
// "Error fetching art.".
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QTcpServer>

#include "src/bridge/api/pictures.h"
#include "src/bridge/api/tag_bridge.h"
#include "tests/app/features/library/fake_web_server.h"
#include "tests/e2e/desktop_session.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace sorvella::e2e {
namespace {

// tagged_v23.mp3: "Ångström" by "Björk Guðmundsdóttir", a blue JPEG cover.
constexpr char kAlbum[] = "Ångström";
constexpr char kReleaseGroup[] = "5b6b0a3e-2f4c-4a1e-9a53-0c3b9d7e1f20";
constexpr char kRelease[] = "/release/9c2e4f60-1a3b-4c5d-8e7f-6a5b4c3d2e10/";

QByteArray png(const QColor& color, int side) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray recorded(const QString& name, const QUrl& root) {
  QFile file(test::fixturePath("web/" + name));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no fixture " + name.toStdString());
  return file.readAll().replace("{{root}}", root.toString().toUtf8());
}

bool isGreen(const QColor& c) {
  return c.green() > 150 && c.red() < 90 && c.blue() < 90;
}

class CoverArtSearchTest : public DesktopTest {
 protected:
  // The album's one file; its row gets the file's own tags from the start's quick scan.
  QString seedAlbum() {
    session().seedLibrary({"tagged_v23.mp3"});
    const QString path =
        session().queryCatalogue("SELECT path FROM tracks").value(0).value(0).toString();
    session().touchForRescan(path);
    return path;
  }

  void openAlbumPage() {
    session().startOnSection(QStringLiteral("albums"));
    session().clickAt(
        session().waitForControl(QString::fromUtf8(kAlbum), kLongWait, "push button"));
    session().waitForControl("Edit tags");
  }
};

TEST_F(CoverArtSearchTest, ACoverChosenAmongTheResultsIsEmbeddedAndShownOnTheAlbumPage) {
  test::FakeWebServer web;
  const QUrl root = web.root();
  const QByteArray chosen = png(QColor(0, 200, 0), 600);
  web.answer("/ws/2/release-group/", {200, recorded("musicbrainz_release_groups.json", root)});
  web.answer(QByteArray("/release-group/") + kReleaseGroup,
             {200, recorded("coverartarchive_release_group.json", root)});
  web.answer(QByteArray(kRelease) + "31245678901-250.png", {200, png(QColor(0, 200, 0), 250)});
  web.answer(QByteArray(kRelease) + "31245678901-1200.png", {200, chosen});
  web.answer(QByteArray(kRelease) + "31245678903-250.png", {200, png(QColor(220, 200, 0), 250)});
  session().setProgramEnvironment("SORVELLA_MUSICBRAINZ_ROOT", root.toString());
  session().setProgramEnvironment("SORVELLA_COVER_ART_ARCHIVE_ROOT", root.toString());
  const QString path = seedAlbum();
  openAlbumPage();

  session().clickControl("Search art");
  // Three images, one without a small thumbnail: two tiles.
  const QRect first = session().waitForControl("Cover 1", kLongWait, "push button");
  session().waitForControl("Cover 2", kLongWait, "push button");
  EXPECT_FALSE(session().controlShows("Cover 3"));
  EXPECT_TRUE(DesktopSession::poll([&] {
    return isGreen(session().screenImage().pixelColor(first.center()));
  })) << "the first tile does not show its thumbnail";
  session().screenshot("results");

  // The search asked MusicBrainz for the album key's artist and album, as its clients must.
  ASSERT_FALSE(web.requests().isEmpty());
  const auto& search = web.requests().front();
  EXPECT_EQ(search.target,
            "/ws/2/release-group/?query=artist:bj%C3%B6rk%20gu%C3%B0mundsd%C3%B3ttir%20AND%20"
            "release:%C3%A5ngstr%C3%B6m&fmt=json");
  EXPECT_TRUE(search.headers.value("user-agent").startsWith("Sorvella/"))
      << search.headers.value("user-agent").toStdString();

  session().clickAt(first);
  session().waitForControlGone("Cover 1");
  const QRect cover = session().waitForControl("Album cover", kLongWait, "push button");
  EXPECT_TRUE(DesktopSession::poll([&] {
    return isGreen(session().screenImage().pixelColor(cover.center()));
  })) << "the album page does not show the chosen cover";
  session().screenshot("embedded");
  EXPECT_EQ(session().quit(), 0);

  // The file holds the large image, byte for byte.
  if (!TagBridge::instance().isInitialized()) test::await(TagBridge::instance().init());
  EXPECT_EQ(test::await(getPictureFromPath(path)), std::optional<QByteArray>(chosen));
}

TEST_F(CoverArtSearchTest, AnUnreachableServiceShowsErrorFetchingArt) {
  // A port that was free a moment ago: nothing answers there.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString root = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  session().setProgramEnvironment("SORVELLA_MUSICBRAINZ_ROOT", root);
  session().setProgramEnvironment("SORVELLA_COVER_ART_ARCHIVE_ROOT", root);
  seedAlbum();
  openAlbumPage();

  session().clickControl("Search art");
  session().waitForControl("Error fetching art.");
  session().screenshot("error");
  session().clickControl("Back");
  session().waitForControl("Edit tags");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
