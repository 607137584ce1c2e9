/*
 * Starts the built executable as a child process in a temporary home and drives it through its
 * standard streams. The test polls stdout for a marker line, looks for the database file on disk,
 * writes a close command to stdin and then checks how the process ended.
 */
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "tests/harness/build_paths.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace {

// The real program, offscreen, in a home of its own: it opens the root view on a first start
// (creating its database) and quits when its window is closed.
TEST(Runner, StartsToTheRootViewAndQuitsWhenTheWindowCloses) {
  sorvella::test::TempDir home;
  // The system environment stays as the base, so settings the child may need to start are kept;
  // the inserts below then override the folders that would lead to the user's own data.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  env.insert("XDG_DATA_HOME", home.mkdir(".local/share"));
  env.insert("XDG_CONFIG_HOME", home.mkdir(".config"));
  env.insert("XDG_CACHE_HOME", home.mkdir(".cache"));
  env.insert("XDG_RUNTIME_DIR", home.mkdir("runtime"));
  env.insert("XDG_DOCUMENTS_DIR", home.mkdir("Documents"));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // Nothing here creates this socket, so a connection to the session bus fails instead of reaching
  // the desktop session running the tests.
  env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus"));
  env.insert("SORVELLA_STARTUP_PROBE", "1");

  QProcess program;
  program.setProcessEnvironment(env);
  program.setProgram(sorvella::test::binDir() + "/sorvella");
  program.start();
  ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();

  // Each readAllStandardOutput call drains the pipe, so the pieces are gathered here; the marker
  // may arrive split over two reads. A program that exits early also ends the wait, and the
  // assertion below then shows its stderr.
  QByteArray out;
  sorvella::test::waitUntil(
      [&] {
        out += program.readAllStandardOutput();
        return out.contains("sorvella: root view shown") || program.state() == QProcess::NotRunning;
      },
      std::chrono::seconds(60));
  ASSERT_TRUE(out.contains("sorvella: root view shown")) << program.readAllStandardError().toStdString();
  EXPECT_TRUE(QFileInfo::exists(home.filePath(".local/share/sorvella/db/db.sqlite")));

  program.write("close\n");
  sorvella::test::waitUntil([&] { return program.state() == QProcess::NotRunning; }, std::chrono::seconds(30));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

}  // namespace
