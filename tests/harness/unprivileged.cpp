#include "tests/harness/unprivileged.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace sorvella::test {

bool rerunUnprivileged() {
  if (::geteuid() != 0) return false;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString name =
      QString::fromStdString(std::string(info->test_suite_name()) + "." + info->name());

  // The child cannot enter root's folders: it gets a home of its own.
  QTemporaryDir home(QDir::tempPath() + "/sorvella-unprivileged-XXXXXX");
  const bool homeReady =
      home.isValid() && ::chown(QFile::encodeName(home.path()).constData(), 65534, 65534) == 0;
  EXPECT_TRUE(homeReady) << "cannot make a home folder for the unprivileged run";
  if (!homeReady) return true;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  env.insert("XDG_RUNTIME_DIR", home.path());
  env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
  env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
  env.insert("XDG_CACHE_HOME", home.path() + "/.cache");
  // The case is chosen by name: a shard of the parent's run would leave it out of the child's.
  for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
    env.remove(name);

  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.setWorkingDirectory(home.path());
  child.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                          QFile::symLinkTarget("/proc/self/exe"), "--gtest_filter=" + name});
  const bool ended = child.waitForFinished(120'000);
  const QString output = QString::fromLocal8Bit(child.readAll());
  EXPECT_TRUE(ended) << "the unprivileged run did not end";
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // A filter that matched nothing would pass without running the case.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  return true;
}

}  // namespace sorvella::test
