/*
 * Tests small state records: reading them from JSON, writing them back, their initial values,
 * equality and text form. The JSON readers are strict about missing members and wrong types, and
 * the writers use a fixed key order.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "state/app_state_record.h"
#include "state/last_fm_session_key_response.h"
#include "state/library_sync_state.h"
#include "state/playlist_with_tracks.h"
#include "state/scan_state.h"

using namespace sorvella;

namespace {
QJsonObject object(const char* json) {
  return QJsonDocument::fromJson(json).object();
}
}  // namespace

// Fractions are cut towards zero, so 1234.9 gives 1234 and -5.5 gives -5, not -6. Unknown members
// such as x are skipped, and the output order does not depend on the input.
TEST(LibrarySyncFile, ReadsNumbersTruncatedAndWritesTheKeysInOrder) {
  const auto f = LibrarySyncFile::fromJson(
      object(R"({"path":"a/b.flac","size":1234.9,"last_modified":-5.5,"x":1})"));
  EXPECT_EQ(f.size, 1234);
  EXPECT_EQ(f.path, "a/b.flac");
  EXPECT_EQ(f.lastModified, -5);
  EXPECT_EQ(f.toJson(), R"({"size":1234,"path":"a/b.flac","last_modified":-5})");
  // 9007199254740993 is 2^53 + 1, which a double cannot hold. It survives only if the number is
  // never passed through one.
  const auto big = LibrarySyncFile::fromJson(
      object(R"({"size":9007199254740993,"path":"\"q\"","last_modified":1})"));
  EXPECT_EQ(big.size, 9007199254740993LL);
  EXPECT_EQ(big.toJson(), R"({"size":9007199254740993,"path":"\"q\"","last_modified":1})");
}

// A missing member, a number given as text, a text given as number and a null all fail, rather
// than falling back to a default.
TEST(LibrarySyncFile, AMissingOrMistypedMemberFails) {
  for (const char* json :
       {R"({"size":1,"path":"a"})", R"({"size":"1","path":"a","last_modified":1})",
        R"({"size":1,"path":2,"last_modified":1})",
        R"({"size":null,"path":"a","last_modified":1})"}) {
    EXPECT_THROW(LibrarySyncFile::fromJson(object(json)), JsonTypeError) << json;
  }
}

TEST(LastFMSessionKeyResponse, ReadsTheSessionObject) {
  const auto r =
      LastFMSessionKeyResponse::fromJson(object(R"({"name":"me","key":"k1","subscriber":0})"));
  EXPECT_EQ(r.name, "me");
  EXPECT_EQ(r.key, "k1");
  EXPECT_EQ(r.subscriber, 0);
  EXPECT_EQ(r.toJson(), R"({"name":"me","key":"k1","subscriber":0})");
  EXPECT_THROW(
      LastFMSessionKeyResponse::fromJson(object(R"({"name":"me","key":"k1","subscriber":"0"})")),
      JsonTypeError);
  // The session key is a secret: the text form, which reaches logs, never shows it.
  EXPECT_FALSE(r.toString().contains("k1"));
  EXPECT_TRUE(r.toString().contains("me"));
}

TEST(LibrarySyncState, HasWorkWhenAnyListHoldsAFile) {
  LibrarySyncState s;
  EXPECT_FALSE(s.hasWork());
  // A list that is present but empty is no work, just like an absent one.
  s.filesToDelete = QList<ListedFile>{};
  EXPECT_FALSE(s.hasWork());
  s.filesToSync = QList<LibrarySyncFile>{{1, "a", 2}};
  EXPECT_TRUE(s.hasWork());
  // Taken away again so that the deletion list alone must account for the result below.
  s.filesToSync.reset();
  s.filesToDelete = QList<ListedFile>{ListedFile{}};
  EXPECT_TRUE(s.hasWork());
  EXPECT_TRUE(s.toString().startsWith("LibrarySyncState(host: , countLocal: null"));
  EXPECT_EQ(toString(LibrarySyncPhase::canceled), "LibrarySyncPhase.canceled");
}

TEST(Records, InitialValuesAndEquality) {
  const ScanState scan;
  EXPECT_FALSE(scan.isScanning || scan.scanCanceled);
  EXPECT_EQ(scan.scanTotal, 0);
  ScanState other = scan;
  other.errors << ErrorTrackScanResult{"/a.mp3"};
  EXPECT_NE(scan, other);
  EXPECT_EQ(other.toString(),
            "ScanState(isScanning: false, scanCanceled: false, scanMessage: , errors: "
            "[ErrorTrackScanResult(path: /a.mp3)], scanRemaining: 0, scanTotal: 0)");

  const AppState app;
  EXPECT_FALSE(app.isPlaying);
  EXPECT_TRUE(app.queue.empty());
  EXPECT_FALSE(app.currentTrack || app.playlist || app.lastScrobbledTrackId);

  Track t;
  t.id = 4;
  // The same track twice stays twice in the list, as a playlist may repeat it, but its id appears
  // once in the set.
  const PlaylistWithTracks p = PlaylistWithTracks::of(Playlist{}, {t, t});
  EXPECT_EQ(p.trackIds, QSet<qint64>{4});
  EXPECT_EQ(p.tracks.size(), 2u);
  EXPECT_TRUE(p.toString().contains("trackIds: {4}"));
}
