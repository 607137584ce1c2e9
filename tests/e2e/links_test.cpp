// The links a user finds in the menu bar, the about dialog, the sync screen and the scan errors,
// in a build that leaves the maker's addresses empty: each says that it is not available in
// this build instead of doing nothing. The scan errors' folder button shows the file in the
// desktop's file manager, opens its folder where there is none, and says so where nothing can.
#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

// org.freedesktop.FileManager1 on the session's bus, as a desktop's file manager offers it.
class StandInFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  QList<QStringList> calls;

 public slots:
  void ShowItems(const QStringList& uris, const QString&) { calls << uris; }
};

class LinksTest : public DesktopTest {
 protected:
  // Waits for the notice, closes it with its button and waits until it has gone.
  void expectNotice(const QString& text) {
    session().waitForControl(text);
    session().screenshot(QStringLiteral("notice-%1").arg(++notices_));
    session().key("Escape");
    session().waitForControlGone(text);
  }
  void chooseFromMenu(const QString& menu, const QString& entry) {
    session().clickControl(menu, 1, "menu bar");
    session().clickControl(entry, 1, "menu item");
  }

 private:
  int notices_ = 0;
};

TEST_F(LinksTest, LinksWithoutAnAddressInThisBuildSaySo) {
  session().seedLibrary({"tagged.flac"});
  AppStatePersistenceCompanion settings = DesktopSession::lightWindow({1024, 768});
  settings.lastActiveRootSection = QStringLiteral("sync");
  session().startWithWindow(settings);

  session().clickControl("Get the SorvellaSync app.", 1, "push button");
  expectNotice("The SorvellaSync app's page is not available in this build of Sorvella.");

  chooseFromMenu("Sorvella", "Check for updates...");
  expectNotice("Checking for updates is not available in this build of Sorvella.");
  chooseFromMenu("Sorvella", "Send feedback...");
  expectNotice("Sending feedback is not available in this build of Sorvella.");

  chooseFromMenu("Sorvella", "About");
  session().clickControl("Release Notes", 1, "push button");
  expectNotice("The release notes page is not available in this build of Sorvella.");
  session().clickControl("Send Feedback", 1, "push button");
  expectNotice("Sending feedback is not available in this build of Sorvella.");
  // The about dialog is still there under the notices.
  session().waitForControl("Release Notes", kLongWait, "push button");
  EXPECT_EQ(session().quit(), 0);
}

class ScanErrorFolderTest : public LinksTest {
 protected:
  // A library holding a file that is no audio; the start's scan lists it among the errors, and
  // "Show All Errors" lists its path with the folder button.
  void openScanErrors(bool again = false) {
    if (again) {
      // The settings row of the first start opens the library section again.
      session().start();
      session().waitForWindow();
    } else {
      session().startOnSection(QStringLiteral("library"));
    }
    session().waitForControl(QStringLiteral("1 scan error(s):"));
    session().clickControl("Show All Errors", 1, "push button");
    session().waitForControl(broken_);
  }
  void SetUp() override {
    LinksTest::SetUp();
    session().seedLibraryLocation();
    QDir().mkpath(session().libraryDir());
    broken_ = session().libraryDir() + "/broken.flac";
    QFile file(broken_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no FLAC file");
  }
  QString broken_;
};

TEST_F(ScanErrorFolderTest, TheFolderButtonShowsTheFileOpensItsFolderOrSaysItCannot) {
  // Neither a file manager on the bus nor a program that opens folders (no xdg-open).
  openScanErrors();
  session().clickControl("Reveal in finder", 1, "push button");
  expectNotice("The folder cannot be opened: there is no file manager on this desktop.");

  // A file manager comes up on the bus: it is asked to show the file.
  StandInFileManager fileManager;
  QDBusConnection bus = session().bus();
  ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &fileManager,
                                 QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
  session().clickControl("Reveal in finder", 1, "push button");
  ASSERT_TRUE(DesktopSession::poll([&] { return !fileManager.calls.isEmpty(); }))
      << "the file manager was not asked";
  EXPECT_EQ(fileManager.calls.front(),
            QStringList{QString::fromUtf8(QUrl::fromLocalFile(broken_).toEncoded())});
  EXPECT_FALSE(DesktopSession::poll(
      [&] { return session().controlContainingShows("The folder cannot be opened"); }, 2s))
      << "a notice showed";
  bus.unregisterService("org.freedesktop.FileManager1");
  bus.unregisterObject("/org/freedesktop/FileManager1");
  EXPECT_EQ(session().quit(), 0);

  // Without it, the folder goes to the desktop's opener.
  const QString asked = session().home() + "/opened.txt";
  session().installProgram(
      "xdg-open", QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(asked).toUtf8());
  openScanErrors(true);
  session().clickControl("Reveal in finder", 1, "push button");
  ASSERT_TRUE(DesktopSession::poll([&] { return QFile::exists(asked); }))
      << "the folder was not opened";
  QFile opened(asked);
  ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
  EXPECT_EQ(QUrl(QString::fromUtf8(opened.readAll().trimmed())).toLocalFile(),
            session().libraryDir());
  EXPECT_FALSE(DesktopSession::poll(
      [&] { return session().controlContainingShows("The folder cannot be opened"); }, 2s))
      << "a notice showed";
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e

#include "links_test.moc"
