#include <sys/stat.h>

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
  EXPECT_GT(r.properties.bitrate, 0u);
  const QFileInfo info(path);
  EXPECT_EQ(r.properties.size, quint64(info.size()));
  EXPECT_EQ(qint64(r.properties.modified), info.lastModified().toSecsSinceEpoch());
}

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

TEST_F(ReadEdgeTest, ANameThatDoesNotTellTheFormatIsReadByContent) {
  EXPECT_EQ(read(copy("tagged.flac", "no_extension")).tag.trackNumberTotal, 12u);
  EXPECT_EQ(read(copy("tagged_v24.mp3", "tagged.mp3.part")).tag.trackNumberTotal, 12u);
  EXPECT_EQ(read(copy("tagged.m4a", ".hidden")).tag.trackNumberTotal, 12u);
  EXPECT_EQ(read(copy("bare.mp3", "ends in a dot.")).properties.sampleRate, 22050u);
}

TEST_F(ReadEdgeTest, AnUpperCaseExtensionIsRead) {
  EXPECT_EQ(read(copy("tagged_v24.mp3", "LOUD.MP3")).tag.title, "Tagged Title");
}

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
  const QString noName = dir.filePath("pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(noName).constData(), 0600), 0);
  for (const auto& path : {pipe, noName}) {
    EXPECT_EQ(await(readTag(path)), std::nullopt);
    EXPECT_EQ(await(getPictureFromPath(path)), std::nullopt);
    EXPECT_FALSE(await(writeTags({path}, Field::title(QString("x")))));
    EXPECT_FALSE(await(removePictureAtPath(path)));
  }
}

}  // namespace
}  // namespace sorvella::test
