/*
 * Checks two helpers that hand work to the desktop: revealing files and starting a mail. Callbacks
 * that record URLs take the desktop's place, so the requests themselves can be compared. The mail
 * test also has its callback refuse, to see the failure arrive as an exception.
 */
#include <QDBusConnection>
#include <gtest/gtest.h>

#include "features/shared/dialogs.h"
#include "platform/channels/channels.h"
#include "platform/channels/services.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace sorvella {
namespace {

// Many selected tracks are revealed together: without a file manager on the bus, each folder
// opens once, not once per track.
TEST(OpenFilesInFinder, RevealsManyTracksInOneRequest) {
  test::TempDir dir;
  QStringList paths;
  for (int i = 0; i < 20; ++i) paths << dir.writeFile(QString("album/%1.flac").arg(i), "x");
  paths << dir.writeFile("other/a.mp3", "x");
  QList<QUrl> opened;
  platform::RevealOptions options;
  // Looking up a name under which no connection was made gives an unconnected bus, which forces
  // the way through openUrl.
  options.bus = QDBusConnection(QStringLiteral("not connected"));
  options.openUrl = [&](const QUrl& url) {
    opened << url;
    return true;
  };
  test::await(openFilesInFinder(paths, options));
  // Twenty-one paths shrink to two folders, in the order in which they first appear.
  EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(dir.filePath("album")), QUrl::fromLocalFile(dir.filePath("other"))}));
}

TEST(Links, FeedbackMailAndFailuresToLaunch) {
  EXPECT_EQ(feedbackMailUrl("team@example.com").toString(QUrl::FullyEncoded), "mailto:team@example.com?subject=Sorvella%20Feedback");
  QList<QUrl> asked;
  platform::registerLinksService({[&](QUrl url) -> QCoro::Task<bool> {
    asked << url;
    co_return false;
  }});
  try {
    test::await(launchInfoMail());
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(QString(e.what()).startsWith("Could not launch mailto:")) << e.what();
  }
  EXPECT_EQ(asked.size(), 1);
  // The registered callback refers to a local list, so it must not stay in the global registry
  // after this test.
  platform::ChannelRegistry::instance().clear();
}

}  // namespace
}  // namespace sorvella
