#include "providers/picture_writer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "db/track_io.h"
#include "providers/scanning.h"
#include "providers/track_art.h"
#include "src/bridge/api/pictures.h"
#include "tests/app/providers/tag_write_fixture.h"

namespace sorvella::test {
namespace {

QByteArray encoded(const char* format, QColor colour = Qt::red) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

class PictureWriterTest : public TagWriteTest {
 protected:
  PictureWriter& writer() { return container->notifier(pictureWriterProvider); }
  Track track(qint64 id) { return *storedTrack(id); }
  std::optional<QByteArray> pictureOf(const QString& title) {
    return await(getPictureFromPath(pathOf(title)));
  }
};

// Pictures go into every given file, whatever its format, and come out again; the files are
// rescanned (the catalogue reloads) and every cover looks itself up again.
TEST_F(PictureWriterTest, PicturesAreEmbeddedAndRemovedInEveryGivenFile) {
  const qint64 a = trackFile("bare.flac", "m/a.flac", "A");
  const qint64 b = trackFile("bare.mp3", "m/b.mp3", "B");
  const qint64 c = trackFile("bare.m4a", "m/c.m4a", "C");
  const qint64 untouched = trackFile("bare.flac", "m/d.flac", "D");
  const TracksState before = catalogue();

  // A cover shown somewhere: its member is looked up again after the write.
  int lookups = 0;
  auto shown = container->listen(trackArtProvider(TrackIO::media(track(untouched))),
                                 [&](const auto&, const auto& next) {
                                   if (!next.isLoading()) ++lookups;
                                 });
  waitUntil([&] {
    return lookups >= 1 ||
           container->read(trackArtProvider(TrackIO::media(track(untouched)))).hasData();
  });
  const int lookupsBefore = lookups;

  const QByteArray png = encoded("PNG");
  await(writer().setPicture(png, {track(a), track(b), track(c)}));
  for (const char* t : {"A", "B", "C"}) EXPECT_EQ(pictureOf(t), png) << t;
  EXPECT_EQ(pictureOf("D"), std::nullopt);
  waitUntil([&] { return lookups > lookupsBefore; });
  EXPECT_FALSE(container->read(scanningProvider).isScanning);
  // The rescan reloaded the catalogue.
  waitUntil([&] {
    const auto now = container->read(tracksProvider);
    return now.hasData() && now.value()->tracksById.block() != before.tracksById.block();
  });

  const QByteArray jpeg = encoded("JPEG", Qt::blue);
  await(writer().setPicture(jpeg, {track(b)}));
  EXPECT_EQ(pictureOf("B"), jpeg);

  await(writer().setPicture(std::nullopt, {track(a), track(b)}));
  EXPECT_EQ(pictureOf("A"), std::nullopt);
  EXPECT_EQ(pictureOf("B"), std::nullopt);
  EXPECT_EQ(pictureOf("C"), png);
}

// Removing a picture that is not there, or writing into a file that is gone, still rescans
// and refreshes; a file left as it was is named in the outcome with its reason.
TEST_F(PictureWriterTest, AFileLeftAsItWasIsNamedAndTheRestStillRuns) {
  const qint64 a = trackFile("bare.flac", "m/a.flac", "A");
  const QString gonePath = dir.filePath("m/gone.mp3");
  const qint64 gone = insertTrack("Album", "Artist", "Gone", gonePath);
  EXPECT_TRUE(await(writer().setPicture(std::nullopt, {track(a)})));
  EXPECT_EQ(pictureOf("A"), std::nullopt);

  const WriteOutcome outcome = await(writer().setPicture(encoded("PNG"), {track(gone), track(a)}));
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_EQ(outcome.failures[0].path, gonePath);
  EXPECT_EQ(outcome.failures[0].reason, "No such file or directory");
  EXPECT_TRUE(pictureOf("A").has_value());
  // The file that is gone was not rescanned: its row is still there.
  EXPECT_TRUE(storedTrack(gone).has_value());

  // An empty list writes nothing and still refreshes the covers.
  EXPECT_TRUE(await(writer().setPicture(encoded("PNG"), {})));
}

// Only JPEG and PNG images of at most 20 MB are embedded; anything else is refused before a
// single file is touched.
TEST_F(PictureWriterTest, PicturesThatAreNotJpegOrPngOrTooLargeAreRefused) {
  const qint64 a = trackFile("bare.flac", "m/a.flac", "A");
  const QByteArray png = encoded("PNG");
  QByteArray huge = png;
  huge.append(QByteArray(PictureWriter::kMaxPictureBytes, '\0'));
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"text", QByteArray("not a picture at all"), "not a JPEG or PNG"},
      {"gif", encoded("GIF").isEmpty() ? QByteArray("GIF89a....") : encoded("GIF"),
       "not a JPEG or PNG"},
      {"empty", QByteArray(), "not a JPEG or PNG"},
      {"too large", huge, "at most 20 MB"},
  };
  for (const Case& c : cases) {
    try {
      await(writer().setPicture(c.bytes, {track(a)}));
      ADD_FAILURE() << c.name << " was written";
    } catch (const PictureRefusedError& e) {
      EXPECT_TRUE(QString(e.what()).contains(c.message)) << c.name << ": " << e.what();
    }
    EXPECT_EQ(pictureOf("A"), std::nullopt) << c.name;
    // The same refusal for a chosen file, before it is read.
    const QString file = dir.writeFile(QString("pictures/%1.img").arg(c.name), c.bytes);
    const auto refusal = PictureWriter::refusalOfFile(file);
    ASSERT_TRUE(refusal.has_value()) << c.name;
    EXPECT_TRUE(refusal->contains(c.message)) << c.name;
  }
  EXPECT_EQ(PictureWriter::refusalOf(png), std::nullopt);
  EXPECT_EQ(PictureWriter::refusalOfFile(dir.writeFile("pictures/ok.png", png)), std::nullopt);
  EXPECT_TRUE(PictureWriter::refusalOfFile(dir.filePath("pictures/missing.png"))
                  ->contains("cannot be read"));
}

}  // namespace
}  // namespace sorvella::test
