/*
 * Reads tags, audio properties and pictures through the real library and compares them with what
 * the fixtures are known to hold. The parameterised part covers whole fixtures; the edge cases
 * cover odd names, files that are not audio, named pipes, hand-built ID3 frames and the mode in
 * which files are opened. Each case works on files in its own temporary folder, either copies of
 * fixtures or files built on the spot.
 */
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "tests/native/quillon/real_library.h"

namespace sorvella::test {
namespace {

struct ReadCase {
  const char* fixture;
  Tag expected;
  quint32 sampleRate;
};
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.fixture;
}

// The base that the FLAC, MP3 and M4A expectations extend. Members not set here stay absent, and
// since whole tags are compared, a value the reader made up fails the test as much as a missing
// one.
Tag fullyTagged() {
  Tag t;
  t.album = "Tagged Album";
  t.albumArtist = "Tagged Album Artist";
  t.artist = "Tagged Artist";
  t.comment = "Tagged comment";
  t.composer = "Tagged Composer";
  t.diskNumber = 1;
  t.diskNumberTotal = 2;
  t.flagCompilation = 1;
  t.genre = "Jazz";
  t.title = "Tagged Title";
  t.trackNumber = 3;
  t.trackNumberTotal = 12;
  t.year = 1987;
  return t;
}

Tag taggedFlac() {
  Tag t = fullyTagged();
  t.label = "Tagged Label";
  t.lyrics = "Tagged lyrics";
  t.movement = "Tagged Movement";
  t.movementNumber = 2;
  t.movementNumberTotal = 5;
  t.performer = "Tagged Performer";
  t.rating = 204;
  t.work = "Tagged Work";
  return t;
}

Tag taggedMp3() {
  // Label, work and movement in user-text frames.
  Tag t = fullyTagged();
  t.label = "Tagged Label";
  t.movement = "Tagged Movement";
  t.work = "Tagged Work";
  return t;
}

// Built from an empty tag, not from fullyTagged(). The label text is expected in labelFallback1
// while label itself stays absent.
Tag taggedV23() {
  Tag t;
  t.title = QString::fromUtf8("Čajovna – 東京");
  t.artist = QString::fromUtf8("Björk Guðmundsdóttir");
  t.album = QString::fromUtf8("Ångström");
  t.genre = QString::fromUtf8("Électronique");
  t.year = 2001;
  t.trackNumber = 7;
  t.labelFallback1 = QString::fromUtf8("Étiquette");
  return t;
}

Tag taggedM4a() {
  Tag t = fullyTagged();
  t.lyrics = "Tagged lyrics";
  return t;
}

Tag unicode() {
  Tag t;
  t.title = QString::fromUtf8("Ünïcödé 東京");
  t.artist = QString::fromUtf8("Мария Каллас");
  t.album = QString::fromUtf8("Ωμέγα");
  return t;
}

class ReadTest : public RealLibraryTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTest, ReadsEveryMemberAndTheFilesOwnStatus) {
  const ReadCase& c = GetParam();
  const QString path = copy(QString::fromUtf8(c.fixture));
  const TagReadResponse r = read(path);
  EXPECT_EQ(r.tag, c.expected) << r.tag.toString().toStdString();
  EXPECT_EQ(r.properties.sampleRate, c.sampleRate);
  EXPECT_EQ(r.properties.duration, 1u);
  // The bitrate is only required to be present, whereas sample rate and duration have exact
  // expected values.
  EXPECT_GT(r.properties.bitrate, 0u);
  const QFileInfo info(path);
  EXPECT_EQ(r.properties.size, quint64(info.size()));
  // The library reports whole seconds, so the file's time is cut to seconds before comparing.
  EXPECT_EQ(qint64(r.properties.modified), info.lastModified().toSecsSinceEpoch());
}

// The bare fixtures expect Tag{}, so no member may be filled in, yet their audio properties must
// still be read.
INSTANTIATE_TEST_SUITE_P(Fixtures, ReadTest,
                         ::testing::Values(ReadCase{"tagged.flac", taggedFlac(), 8000},
                                           ReadCase{"tagged_v24.mp3", taggedMp3(), 22050},
                                           ReadCase{"tagged_v23.mp3", taggedV23(), 22050},
                                           ReadCase{"tagged.m4a", taggedM4a(), 16000},
                                           ReadCase{"bare.flac", Tag{}, 8000},
                                           ReadCase{"bare.mp3", Tag{}, 22050},
                                           ReadCase{"bare.m4a", Tag{}, 16000},
                                           ReadCase{"Ünïcödé 東京.flac", unicode(), 8000},
                                           ReadCase{"Ünïcödé 東京.mp3", unicode(), 22050},
                                           ReadCase{"Ünïcödé 東京.m4a", unicode(), 16000}),
                         [](const auto& info) {
                           // Each byte outside letters and digits becomes an underscore, as
                           // gtest's naming rules require. The index in front keeps names distinct
                           // when replacement makes them equal; the first case is "0_tagged_flac".
                           std::string name;
                           for (char ch : std::string(info.param.fixture))
                             name += std::isalnum(uchar(ch)) ? ch : '_';
                           return std::to_string(info.index) + "_" + name;
                         });

using ReadEdgeTest = RealLibraryTest;

TEST_F(ReadEdgeTest, ANonAsciiFolderIsReached) {
  const QString path = copy("tagged.flac", QString::fromUtf8("Музыка/東京/tagged.flac"));
  EXPECT_EQ(read(path).tag.title, "Tagged Title");
}

// Four ways a name can fail to help: no extension, an unrelated last extension, a dotfile whose
// only suffix is its name, and a trailing dot. The last line checks the sample rate because
// bare.mp3 has no tags to look for.
TEST_F(ReadEdgeTest, ANameThatDoesNotTellTheFormatIsReadByContent) {
  EXPECT_EQ(read(copy("tagged.flac", "no_extension")).tag.trackNumberTotal, 12u);
  EXPECT_EQ(read(copy("tagged_v24.mp3", "tagged.mp3.part")).tag.trackNumberTotal, 12u);
  EXPECT_EQ(read(copy("tagged.m4a", ".hidden")).tag.trackNumberTotal, 12u);
  EXPECT_EQ(read(copy("bare.mp3", "ends in a dot.")).properties.sampleRate, 22050u);
}

TEST_F(ReadEdgeTest, AnUpperCaseExtensionIsRead) {
  EXPECT_EQ(read(copy("tagged_v24.mp3", "LOUD.MP3")).tag.title, "Tagged Title");
}

// Covers wrong content behind an audio extension, a right start with nothing after it, an empty
// file, a folder and a missing path. Each must give an empty result and not an exception, which
// await would rethrow.
TEST_F(ReadEdgeTest, WhatIsNotAudioGivesNone) {
  const QStringList paths = {
      dir.writeFile("text.mp3", "this is not an mp3 file, only some text\n"),
      dir.writeFile("text.flac", "fLaC but nothing after it"),
      dir.writeFile("text.m4a", QByteArray(4096, 'x')),
      dir.writeFile("empty.flac"),
      dir.mkdir("folder.mp3"),
      dir.writeFile("no_extension", "plain text"),
      dir.filePath("missing.flac"),
  };
  for (const auto& path : paths) {
    EXPECT_EQ(await(readTag(path)), std::nullopt) << path.toStdString();
    EXPECT_EQ(await(getPictureFromPath(path)), std::nullopt) << path.toStdString();
  }
}

TEST_F(ReadEdgeTest, ANamedPipeIsNeverOpened) {
  // Opening a pipe without a writer would block a worker for good.
  const QString pipe = dir.filePath("pipe.mp3");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  // Without an extension the format would have to be found from the content, which means opening
  // the file; the pipe must be recognised before that. A blocked worker would show as a
  // WaitTimeout from await.
  const QString noName = dir.filePath("pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(noName).constData(), 0600), 0);
  for (const auto& path : {pipe, noName}) {
    EXPECT_EQ(await(readTag(path)), std::nullopt);
    EXPECT_EQ(await(getPictureFromPath(path)), std::nullopt);
    EXPECT_FALSE(await(writeTags({path}, Field::title(QString("x")))));
    EXPECT_FALSE(await(removePictureAtPath(path)));
  }
}

// An ID3v2.4 tag of the given frames (id, body) in front of bare.mp3's audio, as other
// taggers write them.
QByteArray mp3WithFrames(const std::vector<std::pair<QByteArray, QByteArray>>& frames) {
  // Writes a size as four bytes of seven bits each, highest first, filling from the last byte
  // back. For 300 the last byte is 300 & 0x7F = 44 and the one before it is 2, since 2 * 128 + 44
  // = 300.
  const auto syncsafe = [](qsizetype n) {
    QByteArray b(4, 0);
    for (int i = 3; i >= 0; --i, n >>= 7) b[i] = char(n & 0x7F);
    return b;
  };
  QByteArray body;
  // Each frame is its four-character id, its size, two zero flag bytes and the content.
  for (const auto& [id, content] : frames)
    body += id + syncsafe(content.size()) + QByteArray(2, 0) + content;
  const QByteArray bare = fileBytes(fixturePath("audio/bare.mp3"));
  // bare.mp3 starts with a small tag of its own; its size is syncsafe in bytes 6 to 9.
  qsizetype oldSize = 0;
  // The reverse of syncsafe: each step shifts by seven bits and adds the next byte, so bytes 0, 0,
  // 2, 44 give 300.
  for (int i = 6; i < 10; ++i) oldSize = (oldSize << 7) | (uchar(bare[i]) & 0x7F);
  // The length 6 is needed because the literal contains zero bytes, at which a plain C string
  // would end. The old tag is skipped as its 10-byte header plus oldSize, so just the new tag
  // precedes the audio.
  return QByteArray("ID3\x04\x00\x00", 6) + syncsafe(body.size()) + body + bare.mid(10 + oldSize);
}
QByteArray textFrame(const char* text) {
  return QByteArray(1, 3) + text;
}  // UTF-8
// The encoding byte comes first, then the description, a zero byte that ends it, and the text.
QByteArray userTextFrame(const char* description, const char* text) {
  return QByteArray(1, 3) + description + QByteArray(1, 0) + text;
}

// Taggers that know no work frame keep the work in the content group (TIT1).
TEST_F(ReadEdgeTest, AnMp3sWorkComesFromItsUserTextThenFromTheContentGroup) {
  struct Case {
    const char* name;
    std::vector<std::pair<QByteArray, QByteArray>> frames;
    std::optional<QString> work;
  };
  // In userTextFirst the TIT1 frame comes first in the file and still loses, so the choice does
  // not follow the order of frames. The last row shows that a title is not taken as a work.
  const std::vector<Case> cases = {
      {"contentGroupOnly", {{"TIT1", textFrame("Grouped Work")}}, QString("Grouped Work")},
      {"userTextFirst",
       {{"TIT1", textFrame("Grouped Work")}, {"TXXX", userTextFrame("WORK", "Named Work")}},
       QString("Named Work")},
      {"neither", {{"TIT2", textFrame("Title")}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.writeFile(QString(c.name) + ".mp3", mp3WithFrames(c.frames));
    EXPECT_EQ(read(path).tag.work, c.work);
  }
}

// Reading a tag or a picture opens the file for reading only: no read-write open, which the
// file watcher would see as a change, and which read-only media refuse.
TEST_F(ReadEdgeTest, ReadsOpenFilesReadOnly) {
  for (const char* fixture : {"tagged.flac", "tagged_v24.mp3", "tagged.m4a"}) {
    SCOPED_TRACE(fixture);
    const QString path = copy(fixture);
    // The watch is set up after the copy, so the writing done by copy() itself is not recorded.
    // Non-blocking mode lets the read loop below end once the queue is empty instead of waiting
    // for more events.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The kernel picks between these two events by how the file was opened, so a read-write open
    // shows as IN_CLOSE_WRITE even if nothing was written.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(path).constData(),
                                  IN_CLOSE_WRITE | IN_CLOSE_NOWRITE),
              0);
    EXPECT_TRUE(read(path).tag.title.has_value());
    (void)await(getPictureFromPath(path));
    uint32_t seen = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
      // One read can return several events of varying size: a fixed header followed by len bytes
      // of name. The masks are merged because only the kinds of close matter, not their number.
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        seen |= event->mask;
        at += sizeof(inotify_event) + event->len;
      }
    }
    ::close(watch);
    // Proves that the watch saw the reads at all; without it, the check below would also pass if
    // no event had arrived.
    EXPECT_TRUE(seen & IN_CLOSE_NOWRITE);
    EXPECT_FALSE(seen & IN_CLOSE_WRITE);
  }
}

}  // namespace
}  // namespace sorvella::test
