// The library folders on the real catalogue, the folder chooser played by a stand-in `zenity`
// on PATH that records its arguments and prints the answer the test gives it.
#include "providers/library_locations.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "db/db.h"
#include "db/db_provider.h"
#include "platform/process/chooser.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace sorvella::test {
namespace {

// Empties the argument file, then writes each argument followed by a NUL, so that spaces and line
// breaks inside an argument cannot be taken for its end. What it prints and its exit code come
// from files, which lets a test change the answer between two calls.
constexpr char kStandIn[] = R"sh(#!/bin/sh
: > "$STANDIN_ARGS"
for a in "$@"; do printf '%s\0' "$a" >> "$STANDIN_ARGS"; done
cat "$STANDIN_OUTPUT"
exit "$(cat "$STANDIN_EXIT")"
)sh";

// A test sets the next reply with answer(), calls the notifier, then compares paths(), the list as
// the provider gives it, with storedPaths(), the rows in the table.
class LibraryLocationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment belongs to the whole process, so the old value is kept for TearDown to put
    // back.
    savedPath_ = qgetenv("PATH");
    const QString bin = dir.mkdir("bin");
    const QString script = dir.writeFile("bin/zenity", kStandIn);
    // Without the execute permission the script could not be started as a program.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin) + ':' + savedPath_);
    qputenv("STANDIN_ARGS", QFile::encodeName(dir.filePath("args")));
    qputenv("STANDIN_OUTPUT", QFile::encodeName(dir.filePath("output")));
    qputenv("STANDIN_EXIT", QFile::encodeName(dir.filePath("exit")));
    // Until a test says otherwise the chooser is cancelled: no output and exit code 1. This also
    // creates the two files the script reads.
    answer({}, 1);
    db = std::make_shared<Db>(dir.filePath("catalogue.sqlite"));
    container = std::make_unique<platform::ProviderContainer>(
        std::vector<platform::Override>{platform::overrideWithValue(dbProvider, db)});
    // Something follows the list for as long as the test runs, as the screen and the shell do.
    subscription =
        container->listen(libraryLocationsProvider, [this](const auto&, const auto& next) {
          if (next.hasData()) seen << *next.value();
        });
  }
  void TearDown() override {
    // The listener writes to this fixture, so it is closed before the container goes. Events still
    // queued are drained before the environment is restored.
    subscription.close();
    container.reset();
    drainEvents();
    qputenv("PATH", savedPath_);
    qunsetenv("STANDIN_ARGS");
    qunsetenv("STANDIN_OUTPUT");
    qunsetenv("STANDIN_EXIT");
  }

  // A chosen path ends with a line break, while an empty path leaves the output without even that.
  // The answer holds for each later call until it is replaced.
  void answer(const QString& path, int exitCode = 0) {
    dir.writeFile("output", path.isEmpty() ? QByteArray() : QFile::encodeName(path) + '\n');
    dir.writeFile("exit", QByteArray::number(exitCode));
  }
  QStringList arguments() const {
    QFile file(dir.filePath("args"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray all = file.readAll();
    // The script ends the last argument with a NUL too. Left in place, it would make split()
    // return an extra empty argument.
    if (all.endsWith('\0')) all.chop(1);
    QStringList out;
    for (const QByteArray& a : all.split('\0')) out << QString::fromUtf8(a);
    return out;
  }
  LibraryLocations& locations() { return container->notifier(libraryLocationsProvider); }
  QStringList paths() {
    QStringList out;
    for (const LibraryLocation& l : await(container->readFuture(libraryLocationsProvider)))
      out << l.path;
    return out;
  }
  // Asks the database directly, so it shows what was written even when the provider has not caught
  // up.
  QStringList storedPaths() {
    return await(db->run([](platform::Connection& c) {
      QStringList out;
      for (const LibraryLocation& l : db::LibraryLocations::all(c)) out << l.path;
      return out;
    }));
  }

  // Declared first and so destroyed last, after the database whose file lies in it.
  TempDir dir;
  QByteArray savedPath_;
  std::shared_ptr<Db> db;
  std::unique_ptr<platform::ProviderContainer> container;
  platform::Subscription subscription;
  // Each list the listener was given, oldest first. States without data are left out.
  QList<QList<LibraryLocation>> seen;
};

// The chooser answers with a symbolic link, and both the list and the table must hold the folder
// it points to.
TEST_F(LibraryLocationsTest, AddsTheChosenFolderByItsRealPath) {
  const QString real = dir.mkdir("Music");
  const QString link = dir.filePath("via-link");
  ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(link).constData()), 0);
  answer(link);
  await(locations().addLocation());
  EXPECT_EQ(arguments(), (QStringList{"--file-selection", "--directory", "--title="}));
  waitUntil([&] { return paths() == QStringList{real}; });
  EXPECT_EQ(storedPaths(), QStringList{real});
  const LibraryLocation row = await(container->readFuture(libraryLocationsProvider)).first();
  EXPECT_GT(row.id, 0);
  EXPECT_LE(std::abs(row.createdAt.secsTo(QDateTime::currentDateTime())), 5);
}

// Quotes, a command substitution and a leading dash reach the catalogue as they are: nothing
// reads the name as shell text or as an option.
TEST_F(LibraryLocationsTest, AFolderNameArrivesUnchanged) {
  const QString name = QStringLiteral("-rf it's \"quoted\" $(touch pwned) `touch pwned2`");
  const QString folder = dir.mkdir(name);
  answer(folder);
  await(locations().addLocation());
  EXPECT_EQ(storedPaths(), QStringList{folder});
  // A shell that ran the substitutions would have created these files, most likely in its working
  // directory.
  EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
  EXPECT_FALSE(QFile::exists("pwned"));
  EXPECT_FALSE(QFile::exists("pwned2"));
}

// One folder is added first, so the test shows that cancelling neither adds a row nor removes one,
// and that it completes without an error.
TEST_F(LibraryLocationsTest, CancellingTheChooserChangesNothing) {
  const QString folder = dir.mkdir("Music");
  answer(folder);
  await(locations().addLocation());
  answer({}, 1);
  await(locations().addLocation());
  EXPECT_EQ(storedPaths(), QStringList{folder});
}

TEST_F(LibraryLocationsTest, AFolderAlreadyInTheListFailsAndAddsNothing) {
  const QString folder = dir.mkdir("Music");
  answer(folder);
  await(locations().addLocation());
  // The same folder with a trailing slash: it must be recognised as a duplicate although the text
  // differs.
  answer(folder + "/");
  EXPECT_ANY_THROW(await(locations().addLocation()));
  EXPECT_EQ(storedPaths(), QStringList{folder});
}

TEST_F(LibraryLocationsTest, AChooserThatCannotRunFails) {
  qputenv("PATH", QFile::encodeName(dir.mkdir("empty")));
  EXPECT_THROW(await(locations().addLocation()), platform::ChooserError);
  EXPECT_TRUE(storedPaths().isEmpty());
}

TEST_F(LibraryLocationsTest, DeletingCompletesWithTheNumberOfRowsAndListenersSeeEveryChange) {
  await(db->run([](platform::Connection& c) {
    db::LibraryLocations::insert(c, {.path = QString("/b")});
    db::LibraryLocations::insert(c, {.path = QString("/a")});
  }));
  waitUntil([&] { return paths() == QStringList{"/b", "/a"}; });  // the table's own order
  const qint64 id = await(container->readFuture(libraryLocationsProvider)).first().id;
  EXPECT_EQ(await(locations().deleteLocation(id)), 1);
  // The row is already gone, so a second delete of the same id reports zero rows instead of
  // failing.
  EXPECT_EQ(await(locations().deleteLocation(id)), 0);
  waitUntil([&] { return paths() == QStringList{"/a"}; });
  // A row written behind the notifier's back shows too.
  await(db->run(
      [](platform::Connection& c) { db::LibraryLocations::insert(c, {.path = QString("/c")}); }));
  // Waits on what the listener received rather than on paths(), since a fresh read would not prove
  // that listeners were told.
  waitUntil([&] { return !seen.isEmpty() && seen.last().size() == 2; });
  EXPECT_EQ(seen.last().last().path, "/c");
}

TEST_F(LibraryLocationsTest, RemovingAFolderLeavesItsTracks) {
  await(db->run([](platform::Connection& c) {
    db::LibraryLocations::insert(c, {.path = QString("/music")});
    // The track's path lies inside the removed folder, so a delete that also took the files below
    // it would lower the count.
    c.execute(
        "INSERT INTO tracks (title, album, artist, format, path, location, last_modified) "
        "VALUES ('t', 'a', 'r', 'flac', '/music/a.flac', 1, 0)");
  }));
  waitUntil([&] { return paths() == QStringList{"/music"}; });
  const qint64 id = await(container->readFuture(libraryLocationsProvider)).first().id;
  await(locations().deleteLocation(id));
  EXPECT_EQ(await(db->run([](platform::Connection& c) { return db::Tracks::all(c).size(); })), 1u);
}

TEST_F(LibraryLocationsTest, AFailingQueryIsTheErrorState) {
  await(db->run([](platform::Connection& c) { c.execute("DROP TABLE library_locations"); }));
  subscription.close();
  // Drops the list that was already loaded, so that the read has to run the query against the
  // missing table.
  container->invalidate(libraryLocationsProvider);
  EXPECT_ANY_THROW(await(container->readFuture(libraryLocationsProvider)));
}

}  // namespace
}  // namespace sorvella::test
