// A write leaves each audio file either byte for byte as it was or completely rewritten, with
// its mode and owner, and says why a file was left as it was.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <random>

#include "tests/harness/small_tmpfs.h"
#include "tests/harness/unprivileged.h"
#include "tests/native/quillon/real_library.h"

namespace sorvella::test {
namespace {

struct stat statusOf(const QString& path) {
  struct stat status {};
  ::lstat(QFile::encodeName(path).constData(), &status);
  return status;
}

// The names in the folder other than `keep`: a copy left behind would show here.
QStringList othersIn(const QString& folder, const QStringList& keep) {
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : keep) names.removeAll(name);
  return names;
}

QString reasonFor(const WriteOutcome& outcome, const QString& path) {
  for (const auto& failure : outcome.failures) {
    if (failure.path == path) return failure.reason;
  }
  return {};
}

const char* const kFormats[] = {"tagged.flac", "tagged_v24.mp3", "tagged.m4a"};

using WholeFileTest = RealLibraryTest;

TEST_F(WholeFileTest, ARewrittenFileKeepsItsModeAndOwnerAndLeavesNoCopy) {
  for (const char* fixture : kFormats) {
    SCOPED_TRACE(fixture);
    const QString path = copy(fixture);
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::chmod(name.constData(), 0640), 0);
    // Another owner, where the test may give one.
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
    }
    const struct stat before = statusOf(path);

    ASSERT_TRUE(await(writeTags({path}, Field::comment(QString(20000, QChar('w'))))));

    const struct stat after = statusOf(path);
    EXPECT_NE(after.st_ino, before.st_ino) << "not a new file in its place";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(read(path).tag.comment, QString(20000, QChar('w')));
    EXPECT_EQ(othersIn(dir.path(), {}), QStringList{QFileInfo(path).fileName()});
    QFile::remove(path);
  }
}

TEST_F(WholeFileTest, AFileReachedThroughALinkIsRewrittenAndTheLinkStays) {
  const QString target = copy("tagged_v24.mp3", "real.mp3");
  const QString link = dir.filePath("link.mp3");
  ASSERT_TRUE(QFile::link(target, link));
  ASSERT_TRUE(await(writeTags({link}, Field::album(QString("Through")))));
  EXPECT_TRUE(S_ISLNK(statusOf(link).st_mode));
  EXPECT_EQ(read(target).tag.album, QString("Through"));
}

// Renaming a copy over a file needs only its folder's permission: a read-only file must stay
// as it is all the same.
TEST_F(WholeFileTest, AFileOrFolderThatCannotBeWrittenIsLeftAsItWasWithItsReason) {
  if (rerunUnprivileged()) return;
  const QString readOnly = copy("tagged.flac", "read-only.flac");
  const QString writable = copy("tagged_v24.mp3", "writable.mp3");
  ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
  const QString lockedFolder = dir.mkdir("locked");
  const QString inLocked = dir.copyFixture("audio/tagged.m4a", "locked/in-locked.m4a");
  ASSERT_EQ(::chmod(QFile::encodeName(lockedFolder).constData(), 0555), 0);
  const QByteArray readOnlyBefore = fileBytes(readOnly);
  const QByteArray inLockedBefore = fileBytes(inLocked);

  const WriteOutcome outcome =
      await(writeTags({readOnly, writable, inLocked}, Field::genre(QString("Folk"))));

  ASSERT_EQ(outcome.failures.size(), 2u);
  EXPECT_EQ(reasonFor(outcome, readOnly), "Permission denied");
  EXPECT_EQ(reasonFor(outcome, inLocked), "its folder cannot be written to");
  EXPECT_EQ(fileBytes(readOnly), readOnlyBefore);
  EXPECT_EQ(fileBytes(inLocked), inLockedBefore);
  EXPECT_EQ(read(writable).tag.genre, QString("Folk"));

  const QByteArray picture = *await(getPictureFromPath(writable));
  const WriteOutcome pictured = await(writePictureToPath(readOnly, picture));
  EXPECT_EQ(reasonFor(pictured, readOnly), "Permission denied");
  EXPECT_EQ(reasonFor(await(removePictureAtPath(inLocked)), inLocked),
            "its folder cannot be written to");
  EXPECT_EQ(fileBytes(readOnly), readOnlyBefore);
  EXPECT_EQ(fileBytes(inLocked), inLockedBefore);
  EXPECT_EQ(othersIn(dir.path(), {"read-only.flac", "writable.mp3"}), QStringList());
  EXPECT_EQ(othersIn(lockedFolder, {"in-locked.m4a"}), QStringList());
  ::chmod(QFile::encodeName(lockedFolder).constData(), 0755);
}

// The process may write no file larger than a limit: the writes that a save makes fail in
// the middle, as on a full disk, and TagLib does not notice them.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_;
};

TEST_F(WholeFileTest, AWriteThatFailsInTheMiddleOfTheSaveLeavesTheFileAsItWas) {
  for (const char* fixture : kFormats) {
    SCOPED_TRACE(fixture);
    const QString path = copy(fixture);
    const QByteArray before = fileBytes(path);
    WriteOutcome outcome;
    {
      // The copy fits; the grown tag does not.
      const FileSizeLimit limit(rlim_t(before.size()) + 512);
      outcome = await(writeTags({path}, Field::comment(QString(64 * 1024, QChar('x')))));
    }
    EXPECT_EQ(reasonFor(outcome, path), "File too large");
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(othersIn(dir.path(), {}), QStringList{QFileInfo(path).fileName()});
    QFile::remove(path);
  }
}

TEST_F(WholeFileTest, OnAFullFileSystemEachFileIsAsItWasOrFullyWrittenAndTheFailuresNamed) {
  const SmallTmpfs small(dir.mkdir("small"), 256 * 1024);
  if (!small.mounted()) {
    GTEST_SKIP() << "no tmpfs can be mounted here (" << small.why().toStdString()
                 << "): the full file system is not tried";
  }
  QStringList paths;
  QHash<QString, QByteArray> before;
  QHash<QString, TagReadResponse> readBefore;
  for (int i = 0; i < 4; ++i) {
    for (const char* fixture : kFormats) {
      const QString path = QString("%1/%2-%3").arg(small.path()).arg(i).arg(fixture);
      ASSERT_TRUE(QFile::copy(fixturePath("audio/" + QString(fixture)), path));
      paths << path;
      before.insert(path, fileBytes(path));
      readBefore.insert(path, read(path));
    }
  }
  // What is left takes a few of the rewritten files, not all of them.
  small.fillLeaving(48 * 1024);

  const QString comment(12000, QChar('c'));
  const WriteOutcome outcome = await(writeTags(paths, Field::comment(comment)));

  EXPECT_FALSE(outcome) << "the file system never filled up";
  int written = 0;
  for (const QString& path : paths) {
    SCOPED_TRACE(path.toStdString());
    const QString reason = reasonFor(outcome, path);
    if (!reason.isEmpty()) {
      EXPECT_EQ(reason, "No space left on device");
      EXPECT_EQ(fileBytes(path), before.value(path));
      continue;
    }
    ++written;
    const TagReadResponse after = read(path);
    EXPECT_EQ(after.tag.comment, comment);
    EXPECT_EQ(after.properties.duration, readBefore.value(path).properties.duration);
    EXPECT_EQ(after.properties.sampleRate, readBefore.value(path).properties.sampleRate);
  }
  EXPECT_GT(written, 0) << "no file fitted";
  QStringList names;
  for (const QString& path : paths) names << QFileInfo(path).fileName();
  names << "filler";
  EXPECT_EQ(othersIn(small.path(), names), QStringList());
}

// ---- killed in the middle ------------------------------------------------------------------

// An MP3 of about 1.5 MB: the tagged fixture's tag over its audio frames repeated, so that a
// save which moves the audio takes long enough to be cut short.
struct LargeMp3 {
  QByteArray tag;
  QByteArray audio;
};

int id3Size(const QByteArray& bytes) {
  if (!bytes.startsWith("ID3") || bytes.size() < 10) return 0;
  const auto b = [&](int i) { return int(uchar(bytes[i]) & 0x7F); };
  return 10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9));
}

LargeMp3 largeMp3() {
  const QByteArray fixture = fileBytes(fixturePath("audio/long_listen.mp3"));
  const int tagSize = id3Size(fixture);
  QByteArray frames = fixture.mid(tagSize);
  if (frames.size() > 128 && frames.right(128).startsWith("TAG")) frames.chop(128);
  LargeMp3 out{fixture.left(tagSize), {}};
  while (out.audio.size() < 1'500'000) out.audio += frames;
  return out;
}

// The comment a round writes: long and short by turns, so that every save moves the audio.
QString roundComment(int round) {
  return QString(round % 2 ? 9000 : 2500, QChar('a' + round % 26));
}

// The writer that the kill test starts and kills: writes the comment of the round in
// SORVELLA_KILL_ROUND into every file of the folder SORVELLA_KILL_FOLDER.
TEST_F(RealLibraryTest, DISABLED_KillTestWriter) {
  const QString folder = qEnvironmentVariable("SORVELLA_KILL_FOLDER");
  if (folder.isEmpty()) GTEST_SKIP() << "run by the kill test only";
  QStringList paths;
  for (const QString& name : QDir(folder).entryList({"*.mp3"}, QDir::Files, QDir::Name))
    paths << folder + "/" + name;
  std::fputs("writing\n", stdout);
  std::fflush(stdout);
  const WriteOutcome outcome = await(
      writeTags(paths,
                Field::comment(roundComment(qEnvironmentVariableIntValue("SORVELLA_KILL_ROUND")))),
      std::chrono::seconds(120));
  EXPECT_TRUE(outcome);
}

TEST_F(WholeFileTest, FilesKilledInTheMiddleOfAWriteHoldTheOldOrTheNewValueAndTheirAudio) {
  const LargeMp3 large = largeMp3();
  const QString folder = dir.mkdir("killed");
  constexpr int kFiles = 100;
  QStringList paths;
  for (int i = 0; i < kFiles; ++i) {
    const QString path = QString("%1/%2.mp3").arg(folder).arg(i, 3, 10, QChar('0'));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(large.tag + large.audio);
    paths << path;
  }
  QHash<QString, std::optional<QString>> held;  // what each file holds for sure
  for (const QString& path : paths) held.insert(path, read(path).tag.comment);

  std::mt19937 random(std::random_device{}());
  qint64 wholeRound = 0;
  int killed = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORVELLA_KILL_FOLDER", folder);
    env.insert("SORVELLA_KILL_ROUND", QString::number(round));
    for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
      env.remove(name);
    writer.setProcessEnvironment(env);
    writer.start(QFile::symLinkTarget("/proc/self/exe"),
                 {"--gtest_also_run_disabled_tests",
                  "--gtest_filter=RealLibraryTest.DISABLED_KillTestWriter"});
    ASSERT_TRUE(writer.waitForStarted());
    QByteArray said;
    waitUntil(
        [&] {
          said += writer.readAllStandardOutput();
          return said.contains("writing\n") || writer.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(60));
    QElapsedTimer clock;
    clock.start();
    if (round == 0) {
      // The first round runs to its end, and says how long a whole write takes.
      ASSERT_TRUE(writer.waitForFinished(120'000));
      ASSERT_EQ(writer.exitCode(), 0) << writer.readAll().toStdString();
      wholeRound = std::max<qint64>(clock.elapsed(), 20);
    } else {
      std::uniform_int_distribution<qint64> moment(0, wholeRound);
      const qint64 at = moment(random);
      while (clock.elapsed() < at && writer.state() != QProcess::NotRunning)
        writer.waitForFinished(1);
      if (writer.state() != QProcess::NotRunning) {
        writer.kill();  // SIGKILL
        ++killed;
      }
      // A writer that ended by itself has been waited for already: waiting again says false.
      if (writer.state() != QProcess::NotRunning) {
        ASSERT_TRUE(writer.waitForFinished(30'000));
      }
    }
    const QString comment = roundComment(round);
    int changed = 0;
    for (const QString& path : paths) {
      const QByteArray bytes = fileBytes(path);
      ASSERT_EQ(bytes.mid(id3Size(bytes)), large.audio) << path.toStdString() << ": audio damaged";
      const std::optional<QString> now = read(path).tag.comment;
      ASSERT_TRUE(now == held.value(path) || now == comment)
          << path.toStdString() << " holds neither the old nor the new comment";
      if (now == comment && held.value(path) != comment) ++changed;
      held.insert(path, now);
    }
    if (round == 0) {
      EXPECT_EQ(changed, kFiles);
    }
  }
  EXPECT_GT(killed, 0) << "every round ended before its kill";
  // A kill may leave a hidden copy behind, never anything else.
  for (const QString& name : othersIn(folder, {})) {
    if (!name.endsWith(".mp3")) {
      EXPECT_TRUE(name.startsWith(".")) << name.toStdString();
    }
  }
}

}  // namespace
}  // namespace sorvella::test
