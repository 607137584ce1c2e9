#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/log.h"
#include "core/paths.h"
#include "platform/channels/directories.h"
#include "state/located_media.h"
#include "tests/harness/log_capture.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

using namespace sorvella;

namespace {
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Paths::resetForTesting();
    const QString support = dir.filePath("support");
    const QString docs = dir.filePath("docs");
    platform::setDirectoriesService({[support]() -> QCoro::Task<QString> { co_return support; },
                                     [docs]() -> QCoro::Task<QString> { co_return docs; }});
  }
  void TearDown() override { Paths::resetForTesting(); }
  test::TempDir dir;
};
}  // namespace

TEST_F(PathsTest, ReadingBeforeSetupFailsNamingTheField) {
  try {
    Paths::dbRootPath();
    FAIL();
  } catch (const PathsError& e) {
    EXPECT_NE(std::string(e.what()).find("_supportDir"), std::string::npos);
  }
  EXPECT_THROW(Paths::resolvedPath(MediaLocation::internal, "a.mp3"), PathsError);
  EXPECT_EQ(Paths::resolvedPath(MediaLocation::external, "rel/a.mp3"), "rel/a.mp3");
  EXPECT_EQ(Paths::relativePath(MediaLocation::external, "/x/a.mp3"), "/x/a.mp3");
}

TEST_F(PathsTest, SetupCreatesTheFoldersAndASecondSetupFails) {
  QDir().mkpath(dir.filePath("support/db"));  // an existing folder does not fail
  test::await(Paths::setupPaths());
  EXPECT_EQ(Paths::dbRootPath(), dir.filePath("support/db"));
  // The documents folder is library sync's to make, when it syncs.
  EXPECT_FALSE(QFileInfo::exists(Paths::mediaRootPath()));
  try {
    test::await(Paths::setupPaths());
    FAIL();
  } catch (const PathsError& e) {
    EXPECT_NE(std::string(e.what()).find("_supportDir"), std::string::npos);
  }
}

// A file where the documents folder would be (or a read-only Documents folder) is no reason to
// stop the start: only library sync writes there.
TEST_F(PathsTest, ADocumentsFolderThatCannotBeMadeDoesNotFailTheSetup) {
  QFile blocker(dir.filePath("docs"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_NO_THROW(test::await(Paths::setupPaths()));
  EXPECT_TRUE(QDir(Paths::dbRootPath()).exists());
  EXPECT_EQ(Paths::mediaRootPath(), dir.filePath("docs"));
}

TEST_F(PathsTest, ConversionsFollowPathRules) {
  test::await(Paths::setupPaths());
  const QString docs = Paths::mediaRootPath();
  struct Case {
    MediaLocation location;
    QString in;
    QString resolved;
  };
  const std::vector<Case> cases = {
      {MediaLocation::external, "/music/ä ü/x.flac", "/music/ä ü/x.flac"},
      {MediaLocation::external, "relative/x.flac", "relative/x.flac"},
      {MediaLocation::internal, "a/b.mp3", docs + "/a/b.mp3"},
      {MediaLocation::internal, "/abs/b.mp3", "/abs/b.mp3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Paths::resolvedPath(c.location, c.in), c.resolved);
  EXPECT_EQ(Paths::relativePath(MediaLocation::internal, docs + "/x/y.m4a"), "x/y.m4a");
  EXPECT_TRUE(Paths::relativePath(MediaLocation::internal, "/elsewhere/y.m4a").startsWith(".."));
  const LocatedMedia media{MediaLocation::internal,
                           Paths::relativePath(MediaLocation::internal, docs + "/k/z.mp3")};
  EXPECT_EQ(Paths::resolvedPath(media), docs + "/k/z.mp3");
}

// A release build must still say why it failed; only debug lines wait for QT_LOGGING_RULES.
TEST(Logging, ErrorLinesAreAlwaysWrittenAndCarryTheError) {
  for (const QLoggingCategory* category :
       {&lcStartup(), &lcDb(), &lcScan(), &lcWatch(), &lcAudio(), &lcTagging(), &lcCovers(),
        &lcLastfm(), &lcSettings(), &lcSync(), &lcUi()}) {
    SCOPED_TRACE(category->categoryName());
    EXPECT_TRUE(QByteArray(category->categoryName()).startsWith("sorvella."));
    EXPECT_TRUE(category->isCriticalEnabled());
#ifdef NDEBUG
    EXPECT_FALSE(category->isDebugEnabled());
#endif
  }
  test::LogCapture log;
  qCCritical(lcDb).noquote() << withError("opening failed",
                                          std::make_exception_ptr(std::runtime_error("disk full")));
  qCCritical(lcDb).noquote() << withError("opening failed", std::exception_ptr());
  qCDebug(lcDb) << "not captured unless asked for";
  EXPECT_EQ(log.errors(), QStringList({"opening failed: disk full", "opening failed"}));
}

TEST(Logging, DebugLinesOfOurCategoriesCanBeTurnedOn) {
  test::LogCapture log(test::LogCapture::WithDebug);
  qCDebug(lcScan).noquote() << "listing";
  qCCritical(lcScan).noquote() << "failed";
  EXPECT_EQ(log.lines(), QStringList({"listing", "failed"}));
  EXPECT_EQ(log.errors(), QStringList({"failed"}));
}
