#include <gtest/gtest.h>

#include "providers/file_write_failures.h"
#include "tests/app/providers/tag_write_fixture.h"

namespace sorvella::test {
namespace {

struct Edit {
  TagField field;
  QList<qint64> ids;
  std::optional<QString> value;
};

struct CoalescingCase {
  const char* name;
  std::vector<Edit> edits;
  QList<PendingTagWrite> pending;
};

// Only an edit repeating the field and the ids (in the same order) of the edit just before it
// replaces that edit.
TEST_F(TagWriteTest, RepeatedEditsOfTheLastWriteCoalesce) {
  const QList<qint64> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<CoalescingCase> cases = {
      {"three letters typed into one field",
       {{TagField::title, ten, "S"}, {TagField::title, ten, "St"}, {TagField::title, ten, "Sto"}},
       {{TagField::title, ten, "Sto"}}},
      {"another field after it",
       {{TagField::title, {1, 2}, "T"}, {TagField::artist, {1, 2}, "A"}},
       {{TagField::title, {1, 2}, "T"}, {TagField::artist, {1, 2}, "A"}}},
      {"the first field again after another",
       {{TagField::title, {1}, "T"}, {TagField::artist, {1}, "A"}, {TagField::title, {1}, "U"}},
       {{TagField::title, {1}, "T"}, {TagField::artist, {1}, "A"}, {TagField::title, {1}, "U"}}},
      {"the same ids in another order",
       {{TagField::title, {1, 2}, "T"}, {TagField::title, {2, 1}, "U"}},
       {{TagField::title, {1, 2}, "T"}, {TagField::title, {2, 1}, "U"}}},
      {"other tracks",
       {{TagField::work, {1, 2}, "W"}, {TagField::work, {3}, "V"}, {TagField::work, {3}, "X"}},
       {{TagField::work, {1, 2}, "W"}, {TagField::work, {3}, "X"}}},
      {"a cleared value replaces a text",
       {{TagField::year, {1}, "19"}, {TagField::year, {1}, std::nullopt}},
       {{TagField::year, {1}, std::nullopt}}},
  };
  for (const CoalescingCase& c : cases) {
    container->invalidate(tagWritingProvider);
    ASSERT_TRUE(queue().pendingWrites.isEmpty());
    for (const Edit& e : c.edits) queueWrite(e.field, e.ids, e.value);
    EXPECT_EQ(queue().pendingWrites, c.pending) << c.name;
    EXPECT_FALSE(queue().isBusy) << c.name;
    // Every edit restarted the wait: only the last timer still runs.
    ASSERT_EQ(timers().size(), c.edits.size()) << c.name;
    for (size_t i = 0; i + 1 < timers().size(); ++i) EXPECT_TRUE(timers()[i]->cancelled) << c.name;
    EXPECT_FALSE(timers().back()->cancelled) << c.name;
    timers().clear();
  }
}

// Typing into the title of tracks in three formats writes nothing until the quiet period
// ends, then the last text once, into the rows, the files and the reloaded catalogue.
TEST_F(TagWriteTest, TheQuietPeriodEndsInOneWriteOfTheLastText) {
  const qint64 a = trackFile("tagged.flac", "m/a.flac", "A");
  const qint64 b = trackFile("tagged_v24.mp3", "m/b.mp3", "B");
  const qint64 c = trackFile("tagged.m4a", "m/c.m4a", "C");
  const TracksState before = catalogue();
  for (const char* text : {"S", "St", "Sto"}) queueWrite(TagField::title, {a, b, c}, text);
  drainEvents();
  EXPECT_EQ(storedTrack(a)->title, "A");

  expireLastTimer();
  EXPECT_TRUE(queue().pendingWrites.isEmpty());
  for (qint64 id : {a, b, c}) EXPECT_EQ(storedTrack(id)->title, "Sto");
  for (const char* t : {"A", "B", "C"}) EXPECT_EQ(fileTag(t).title, QString("Sto")) << t;
  waitUntil([&] {
    const auto now = container->read(tracksProvider);
    return now.hasData() && now.value()->tracksById.find(c)->title == "Sto";
  });
  EXPECT_TRUE(queue().lastError.isEmpty());
}

// A write that fails is logged and reported, the writes after it still land, and the queue
// is not left busy: later edits are written as usual.
TEST_F(TagWriteTest, AFailingWriteIsReportedAndTheRestIsWritten) {
  const qint64 a = trackFile("tagged.flac", "m/a.flac", "A");
  const qint64 b = trackFile("tagged_v24.mp3", "m/b.mp3", "B");
  execute(
      "CREATE TRIGGER refuse_genre BEFORE UPDATE OF genre ON tracks "
      "BEGIN SELECT RAISE(ABORT, 'genre refused'); END");
  queueWrite(TagField::title, {a, b}, "New title");
  queueWrite(TagField::genre, {a, b}, "Folk");
  queueWrite(TagField::artist, {a, b}, "New artist");
  expireLastTimer();

  EXPECT_FALSE(queue().isBusy);
  EXPECT_TRUE(queue().lastError.startsWith("The genre of 2 tracks could not be written: "))
      << queue().lastError.toStdString();
  EXPECT_TRUE(queue().lastError.contains("genre refused")) << queue().lastError.toStdString();
  EXPECT_EQ(queue().lastErrorTrackIds, (QList<qint64>{a, b}));
  ASSERT_FALSE(log->errors().isEmpty());
  EXPECT_TRUE(log->errors().last().contains("genre refused"));
  for (qint64 id : {a, b}) {
    EXPECT_EQ(storedTrack(id)->title, "New title");
    EXPECT_EQ(storedTrack(id)->genre, std::nullopt);
    EXPECT_EQ(storedTrack(id)->artist, "New artist");
  }
  EXPECT_EQ(fileTag("B").artist, QString("New artist"));

  execute("DROP TRIGGER refuse_genre");
  queueWrite(TagField::genre, {a}, "Jazz");
  expireLastTimer();
  EXPECT_EQ(storedTrack(a)->genre, QString("Jazz"));
  EXPECT_TRUE(queue().lastError.isEmpty());
  EXPECT_TRUE(queue().lastErrorTrackIds.isEmpty());
}

// A file that cannot be written keeps its row, and the error names it and says why; the
// other files and rows take the edit.
TEST_F(TagWriteTest, AFileLeftAsItWasIsNamedInTheError) {
  const qint64 a = trackFile("tagged.flac", "m/a.flac", "A");
  const qint64 gone = insertTrack("Album", "Artist", "Gone", dir.filePath("m/06 Memory Fire.mp3"));
  queueWrite(TagField::genre, {a, gone}, "Folk");
  expireLastTimer();

  EXPECT_EQ(queue().lastError,
            "Could not write Genre into 1 of 2 files: 06 Memory Fire.mp3 (No such file or "
            "directory).");
  EXPECT_EQ(storedTrack(a)->genre, QString("Folk"));
  EXPECT_EQ(storedTrack(gone)->genre, std::nullopt);
  EXPECT_EQ(fileTag("A").genre, QString("Folk"));
  ASSERT_FALSE(log->errors().isEmpty());
  EXPECT_TRUE(log->errors().last().contains(dir.filePath("m/06 Memory Fire.mp3")));
}

TEST(FileWriteFailureMessageTest, NamesAtMostFiveFilesAndCountsTheRest) {
  const auto failures = [](int n) {
    WriteOutcome outcome;
    for (int i = 0; i < n; ++i) {
      outcome.failures.push_back({QString("/music/%1.mp3").arg(i), "No space left on device"});
    }
    return outcome;
  };
  const struct {
    int failed;
    qsizetype total;
    const char* message;
  } cases[] = {
      {0, 3, ""},
      {1, 1, "Could not write Title into 1 of 1 file: 0.mp3 (No space left on device)."},
      {2, 9,
       "Could not write Title into 2 of 9 files: 0.mp3 (No space left on device), 1.mp3 (No "
       "space left on device)."},
      {7, 10,
       "Could not write Title into 7 of 10 files: 0.mp3 (No space left on device), 1.mp3 (No "
       "space left on device), 2.mp3 (No space left on device), 3.mp3 (No space left on "
       "device), 4.mp3 (No space left on device) and 2 more."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileWriteFailureMessage("write Title into", failures(c.failed), c.total),
              QString(c.message));
  }
}

// A timer that fires while an earlier flush still writes waits for it, so the later text of
// a field is the one left in the row, the file and the catalogue.
TEST_F(TagWriteTest, FlushesRunOneAfterTheOther) {
  const qint64 a = trackFile("tagged.flac", "m/a.flac", "A");
  const qint64 b = trackFile("tagged_v24.mp3", "m/b.mp3", "B");
  queueWrite(TagField::title, {a, b}, "Foo");
  timers().back()->expire();
  EXPECT_TRUE(queue().isBusy);
  EXPECT_TRUE(queue().pendingWrites.isEmpty());

  queueWrite(TagField::title, {a, b}, "Foobar");
  EXPECT_EQ(queue().pendingWrites.size(), 1);
  timers().back()->expire();
  EXPECT_TRUE(queue().isBusy);
  waitUntil([&] { return !queue().isBusy; });

  for (qint64 id : {a, b}) EXPECT_EQ(storedTrack(id)->title, "Foobar");
  for (const char* t : {"A", "B"}) EXPECT_EQ(fileTag(t).title, QString("Foobar")) << t;
  waitUntil([&] {
    const auto now = container->read(tracksProvider);
    return now.hasData() && now.value()->tracksById.find(a)->title == "Foobar";
  });
}

// Quitting writes what is still waiting for its timer.
TEST_F(TagWriteTest, EditsPendingAtQuitAreWritten) {
  const qint64 a = trackFile("tagged.flac", "m/a.flac", "A");
  const qint64 b = trackFile("tagged.m4a", "m/b.m4a", "B");
  queueWrite(TagField::title, {a, b}, "Late");
  queueWrite(TagField::album, {a}, "Last album");
  EXPECT_TRUE(flushTagWritesBlocking(*container, std::chrono::seconds(10)));
  EXPECT_TRUE(timers().back()->cancelled);
  EXPECT_FALSE(queue().isBusy);
  EXPECT_EQ(storedTrack(a)->title, "Late");
  EXPECT_EQ(storedTrack(b)->title, "Late");
  EXPECT_EQ(storedTrack(a)->album, "Last album");
  EXPECT_EQ(fileTag("A").album, QString("Last album"));
  EXPECT_EQ(fileTag("B").title, QString("Late"));
  // With nothing pending there is nothing to wait for.
  EXPECT_TRUE(flushTagWritesBlocking(*container, std::chrono::milliseconds(1)));
}

// Clearing a number or unticking "compilation" clears the column as well as the file, so the
// album stops being a compilation at once.
TEST_F(TagWriteTest, ClearedNumbersClearTheColumnAndTheFile) {
  const qint64 a = trackFile("tagged.flac", "m/a.flac", "A");
  const qint64 b = trackFile("tagged_v24.mp3", "m/b.mp3", "B");
  queueWrite(TagField::flagCompilation, {a, b}, "1");
  queueWrite(TagField::year, {a, b}, "1987");
  expireLastTimer();
  ASSERT_EQ(storedTrack(a)->flagCompilation, 1);
  ASSERT_EQ(fileTag("B").flagCompilation, quint8(1));

  queueWrite(TagField::flagCompilation, {a, b}, std::nullopt);
  queueWrite(TagField::year, {a, b}, "");
  expireLastTimer();
  for (qint64 id : {a, b}) {
    EXPECT_EQ(storedTrack(id)->flagCompilation, std::nullopt);
    EXPECT_EQ(storedTrack(id)->year, std::nullopt);
  }
  for (const char* t : {"A", "B"}) {
    EXPECT_FALSE(fileTag(t).flagCompilation.value_or(0) == 1) << t;
    EXPECT_EQ(fileTag(t).year, std::nullopt) << t;
  }
}

// A number field given text that is no number in range writes neither the row nor the file,
// and the queue tells the user what is wrong with the value, for the tracks it was meant for.
TEST_F(TagWriteTest, NumbersThatAreNoNumbersInRangeAreRefused) {
  const qint64 a = trackFile("tagged.flac", "m/a.flac", "A");
  const qint64 b = trackFile("tagged_v24.mp3", "m/b.mp3", "B");
  queueWrite(TagField::movementNumber, {a}, "4");
  queueWrite(TagField::year, {a, b}, "1999");
  expireLastTimer();
  ASSERT_EQ(storedTrack(a)->movementNumber, 4);
  struct Case {
    TagField field;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {TagField::movementNumber, "IV", "The movement number IV is not a number."},
      {TagField::movementNumber, "-1", "The movement number -1 cannot be negative."},
      {TagField::movementNumber, "4294967296", "The movement number 4294967296 is too large."},
      {TagField::year, "99999999999", "The year 99999999999 is too large."},
      {TagField::year, "99999999999999999999", "The year 99999999999999999999 is too large."},
  };
  for (const Case& c : cases) {
    const QList<qint64> ids = c.field == TagField::year ? QList<qint64>{b, a} : QList<qint64>{a};
    queueWrite(c.field, ids, QString(c.text));
    expireLastTimer();
    EXPECT_EQ(storedTrack(a)->movementNumber, 4) << c.text;
    EXPECT_EQ(fileTag("A").movementNumber, quint32(4)) << c.text;
    EXPECT_EQ(storedTrack(a)->year, 1999) << c.text;
    EXPECT_EQ(queue().lastError, QString(c.message)) << c.text;
    EXPECT_EQ(queue().lastErrorTrackIds, ids) << c.text;
  }
}

}  // namespace
}  // namespace sorvella::test
