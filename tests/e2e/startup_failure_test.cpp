// Start-up failures on a desktop: the window comes up and says why, and the process ends when
// the user closes it; a failure before the event loop ends the process with status 1.
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "platform/persistence/connection.h"
#include "platform/persistence/statement.h"
#include "tests/e2e/desktop_session.h"
#include "tests/harness/build_paths.h"
#include "tests/harness/damaged_page.h"
#include "tests/harness/temp_dir.h"

namespace sorvella::e2e {
namespace {

QByteArray digestOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

struct RefusedCatalogue {
  const char* name;
  std::function<void(platform::Connection&)> write;
  QByteArray logged;  // part of the message; the file's path is named as well where `withPath`
  bool withPath;
};

class RefusedCatalogueTest : public DesktopTest,
                             public ::testing::WithParamInterface<RefusedCatalogue> {};

TEST_P(RefusedCatalogueTest, IsShownInTheWindowAndLeftUnchangedUntilTheUserCloses) {
  QDir().mkpath(QFileInfo(session().cataloguePath()).absolutePath());
  {
    platform::Connection c(session().cataloguePath());
    GetParam().write(c);
  }
  const QByteArray before = digestOf(session().cataloguePath());

  session().start(false);
  session().waitForWindow();
  ASSERT_TRUE(session().waitForOutput(GetParam().logged))
      << session().programErrors().toStdString();
  if (GetParam().withPath) {
    EXPECT_TRUE(session().programErrors().contains(session().cataloguePath().toUtf8()));
  }
  session().screenshot("refused");
  // The process waits for the user: the window is still there, the program still running.
  EXPECT_FALSE(session().waitForExit(std::chrono::seconds(2)).has_value());
  EXPECT_FALSE(session().waitForWindow().isEmpty());
  EXPECT_EQ(session().quit(), 0);
  EXPECT_EQ(digestOf(session().cataloguePath()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Startup, RefusedCatalogueTest,
    ::testing::Values(RefusedCatalogue{"NewerVersion",
                                       [](platform::Connection& c) {
                                         c.executeScript(
                                             "CREATE TABLE tracks (id INTEGER PRIMARY KEY);");
                                         c.setUserVersion(99);
                                       },
                                       "schema version 99", false},
                      RefusedCatalogue{
                          "Damaged",
                          [](platform::Connection& c) {
                            c.executeScript(
                                "CREATE TABLE tracks (id INTEGER PRIMARY KEY, title TEXT);"
                                "INSERT INTO tracks (title) VALUES ('kept');");
                          },
                          "is damaged", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The tagging library cannot be opened: the very first step fails, before the event loop runs,
// and the process ends with status 1 instead of staying on without a window.
TEST_F(DesktopTest, AMissingTaggingLibraryEndsTheProgramWithStatusOne) {
  test::TempDir libs;
  const QString built = test::libDir();
  for (const char* name : {"libsorvella_app.so", "libsorvella_platform.so"})
    ASSERT_TRUE(QFile::copy(built + "/" + name, libs.filePath(QString::fromLatin1(name))));
  // The App library looks for libquillon beside itself, where there is none now.
  session().setProgramEnvironment("LD_LIBRARY_PATH", libs.path());
  session().start(false);
  const auto code = session().waitForExit();
  ASSERT_TRUE(code.has_value()) << "the program did not end";
  EXPECT_EQ(*code, 1);
  EXPECT_TRUE(session().programErrors().contains("libquillon"))
      << session().programErrors().toStdString();
}

// A damaged page of the catalogue: one of an index, which the catalogue's load never reads and
// the check after the start finds, or one of the tracks, which the load meets after the settings
// row has been read (the application is being made by then). Either way the catalogue is refused
// as at its opening, the window says so in place of the library and shows nothing of the
// application, and the file is left as it was.
struct DamagedPage {
  const char* name;
  const char* object;  // the index or table whose first page is damaged
};

class DamagedPageTest : public DesktopTest, public ::testing::WithParamInterface<DamagedPage> {};

TEST_P(DamagedPageTest, RefusesTheCatalogueAndShowsWhyInPlaceOfTheLibrary) {
  session().seedLibrary({"tagged.flac", "bare.flac"});
  const QString path = session().cataloguePath();
  qint64 page = 0;
  {
    platform::Connection c(path);
    c.executeScript("PRAGMA wal_checkpoint(TRUNCATE);");
    const platform::SqlValue object = QString::fromLatin1(GetParam().object);
    c.query("SELECT rootpage FROM sqlite_master WHERE name = ?", {&object, 1},
            [&](const platform::Statement& s) { page = s.intAt(0); });
  }
  ASSERT_GT(page, 1);
  ASSERT_TRUE(test::scribbleOverPage(path, page));
  const QByteArray before = digestOf(path);

  session().start(false);
  session().waitForWindow();
  ASSERT_TRUE(session().waitForOutput("is damaged")) << session().programErrors().toStdString();
  EXPECT_TRUE(session().programErrors().contains(path.toUtf8()));
  session().waitForControlContaining("is damaged");
  session().screenshot("refused");
  EXPECT_FALSE(session().controlContainingShows("bare"));
  // Nothing of the application is left: no navigation, no menu bar.
  for (const char* control : {"Tracks", "Albums", "Settings"})
    EXPECT_FALSE(session().controlShows(QString::fromLatin1(control))) << control;
  EXPECT_FALSE(session().waitForExit(std::chrono::seconds(2)).has_value());
  EXPECT_EQ(session().quit(), 0);
  EXPECT_EQ(digestOf(path), before);
}

INSTANTIATE_TEST_SUITE_P(Startup, DamagedPageTest,
                         ::testing::Values(DamagedPage{"AnIndexTheLoadNeverReads",
                                                       "idx_tracks_genre"},
                                           DamagedPage{"TheTracksTheLoadReads", "tracks"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvella::e2e
