// A quick scan compares each listed file with the catalogue as it is listed and keeps only the
// files it will read, marking the stored paths it found; its plan must be the very plan made
// from the whole listing.
#include <gtest/gtest.h>

#include "providers/scanning.h"

namespace sorvella::test {
namespace {

struct Stored {
  QString path;
  qint64 secs;
};
struct Listed {
  QString path;
  std::optional<qint64> secs;  // none: gone by the time its status was read
  qint64 size = 10;
};

struct PlanCase {
  const char* name;
  QStringList roots;
  QList<Stored> stored;
  QList<Listed> listed;
  QStringList unlisted;  // folders the listing could not see
  QStringList toScan;
  QStringList stale;
  QStringList emptyRoots = {};
};

ListedFile listedFile(const Listed& l) {
  ListedFile file;
  file.file = l.path;
  file.media = LocatedMedia{MediaLocation::external, l.path};
  if (l.secs) file.modified = QDateTime::fromSecsSinceEpoch(*l.secs, Qt::UTC);
  file.size = l.size;
  return file;
}

TrackMap tracksOf(const QList<Stored>& stored) {
  std::vector<Track> tracks;
  qint64 id = 0;
  for (const Stored& s : stored) {
    Track t;
    t.id = ++id;
    t.path = s.path;
    t.lastModified = QDateTime::fromSecsSinceEpoch(s.secs);  // local, as the catalogue loads
    tracks.push_back(t);
  }
  return TrackMap::of(std::move(tracks));
}

QStringList pathsOf(const QList<ListedFile>& files) {
  QStringList out;
  for (const ListedFile& f : files) out << f.file;
  return out;
}

const QList<PlanCase> kCases = {
    {"unchanged", {"/m"}, {{"/m/a.flac", 100}}, {{"/m/a.flac", 100}}, {}, {}, {}},
    // A quick scan goes by the modification time alone.
    {"changed size", {"/m"}, {{"/m/a.flac", 100}}, {{"/m/a.flac", 100, 99}}, {}, {}, {}},
    {"changed time",
     {"/m"},
     {{"/m/a.flac", 100}, {"/m/b.flac", 100}},
     {{"/m/a.flac", 100}, {"/m/b.flac", 101}},
     {},
     {"/m/b.flac"},
     {}},
    {"new",
     {"/m"},
     {{"/m/a.flac", 100}},
     {{"/m/a.flac", 100}, {"/m/n.flac", 5}},
     {},
     {"/m/n.flac"},
     {}},
    {"removed",
     {"/m"},
     {{"/m/a.flac", 100}, {"/m/gone.flac", 100}},
     {{"/m/a.flac", 100}},
     {},
     {},
     {"/m/gone.flac"}},
    {"moved between folders",
     {"/m"},
     {{"/m/x/a.flac", 100}, {"/m/x/b.flac", 100}},
     {{"/m/y/a.flac", 100}, {"/m/x/b.flac", 100}},
     {},
     {"/m/y/a.flac"},
     {"/m/x/a.flac"}},
    {"names differing in case",
     {"/m"},
     {{"/m/A.flac", 100}, {"/m/b.flac", 100}, {"/m/c.flac", 100}},
     {{"/m/a.flac", 100}, {"/m/B.flac", 100}, {"/m/c.flac", 100}},
     {},
     {"/m/a.flac", "/m/B.flac"},
     {"/m/A.flac", "/m/b.flac"}},
    // A library folder inside another: its files are listed once under each.
    {"nested folders",
     {"/m", "/m/in"},
     {{"/m/a.flac", 100}, {"/m/in/deep/b.flac", 100}, {"/m/in/c.flac", 100}},
     {{"/m/a.flac", 100},
      {"/m/in/deep/b.flac", 100},
      {"/m/in/c.flac", 200},
      {"/m/in/deep/b.flac", 100},
      {"/m/in/c.flac", 200}},
     {},
     {"/m/in/c.flac", "/m/in/c.flac"},
     {}},
    {"a folder that cannot be read",
     {"/m"},
     {{"/m/a.flac", 100}, {"/m/locked/b.flac", 100}, {"/m/locked2.flac", 100}},
     {{"/m/a.flac", 100}},
     {"/m/locked"},
     {},
     {"/m/locked2.flac"}},
    {"a file gone between listing and reading",
     {"/m"},
     {{"/m/a.flac", 100}, {"/m/b.flac", 100}},
     {{"/m/a.flac", 100}, {"/m/b.flac", std::nullopt}, {"/m/c.flac", std::nullopt}},
     {},
     {"/m/b.flac", "/m/c.flac"},
     {}},
    // The empty mount point of an unplugged disk keeps its tracks; a missing folder is a
    // failure of its own and no empty root.
    {"a library folder that lists none of its tracks",
     {"/m", "/disk", "/gone"},
     {{"/m/a.flac", 100}, {"/m/old.flac", 100}, {"/disk/d.flac", 100}, {"/gone/g.flac", 1}},
     {{"/m/a.flac", 100}, {"/disk/new.flac", 100}},
     {"/gone"},
     {"/disk/new.flac"},
     {"/m/old.flac"},
     {"/disk"}},
    {"a path stored twice",
     {"/m"},
     {{"/m/a.flac", 100}, {"/m/a.flac", 200}, {"/m/b.flac", 100}},
     {{"/m/a.flac", 200}},
     {},
     {},
     {"/m/b.flac"}},
    {"nothing listed", {"/m"}, {{"/m/a.flac", 100}}, {}, {}, {}, {}, {"/m"}},
};

TEST(ScanPlan, HoldingOnlyTheChangedFilesGivesThePlanOfTheWholeListing) {
  for (const PlanCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const TrackMap tracks = tracksOf(c.stored);
    QList<ListedFile> listing;
    for (const Listed& l : c.listed) listing << listedFile(l);
    const auto stored =
        std::make_shared<const Scanning::StoredTimes>(Scanning::storedTimes(tracks));

    // As a quick scan lists: each file compared as it comes, only the changed ones held.
    QList<ListedFile> held;
    Scanning::Seen seen(size_t(stored->size()), false);
    for (const ListedFile& file : listing) {
      const Scanning::Sifted sifted = Scanning::sift(*stored, file);
      if (sifted.ordinal >= 0) seen[size_t(sifted.ordinal)] = true;
      if (sifted.changed) held << file;
    }
    EXPECT_EQ(pathsOf(held), c.toScan);

    const Scanning::Plan whole = Scanning::plan(listing, tracks, false, c.unlisted, c.roots);
    const Scanning::Plan sifted =
        Scanning::plan(held, tracks, false, c.unlisted, c.roots, stored, &seen);
    for (const auto* plan : {&whole, &sifted}) {
      EXPECT_EQ(pathsOf(plan->toScan), c.toScan);
      EXPECT_EQ(plan->stale, c.stale);
      EXPECT_EQ(plan->emptyRoots, c.emptyRoots);
    }
    EXPECT_EQ(sifted.toScan, whole.toScan);

    // A full scan reads every listed file, whatever the marks.
    const Scanning::Plan full =
        Scanning::plan(listing, tracks, true, c.unlisted, c.roots, stored, &seen);
    EXPECT_EQ(full.toScan, listing);
    EXPECT_EQ(full.stale, c.stale);
  }
}

}  // namespace
}  // namespace sorvella::test
