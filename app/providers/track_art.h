// The cover image of a track or an album. One lookup serves every cover the app shows or hands
// on: a copy in the persistent cover-image cache while it is newer than the audio file, else
// "cover.jpg" or "folder.jpg" beside the file, else the embedded picture. Whatever is found is
// copied into the cache, so a value is always a file of the cache, or none.
//
// From QML, show covers with the `TrackCoverArt { media: CoverArt.media(location, path) }` and
// `AlbumCoverArt { album: someAlbum }` elements, or give any Image the source
// `CoverArt.sizedImage(file)` ("image://cover/..."), which decodes at no more than 1024 x 1024
// and shares decoded covers between views.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "platform/cache/file_cache.h"
#include "platform/reactive/reactive.h"
#include "state/album.h"
#include "state/located_media.h"

namespace sorvella {

class CoverImageCacheManger {
 public:
  CoverImageCacheManger() = delete;

  static inline const QString storeKey = QStringLiteral("coverImages");
  // The image provider that sizedImage's sources name.
  static inline const QString imageProviderId = QStringLiteral("cover");
  static constexpr std::chrono::seconds stalePeriod{3153600000LL};
  static constexpr qint64 maxNrOfCacheObjects = 100000000;
  // A "cover.jpg" or "folder.jpg" larger than this is passed over (and logged), never read.
  static constexpr qint64 maxBesideBytes = 50LL * 1024 * 1024;

  // The process's cover cache, opened at first use: its index through the cover-cache index
  // service, its files in the support directory's "coverImages" folder.
  static platform::FileCache& instance();

  // The image source showing `file` decoded to fit within 1024 x 1024, keeping its aspect ratio
  // and never enlarged. The source changes when the file is rewritten.
  static QUrl sizedImage(const QString& file);
  // Drops what sizedImage decoded of `file`; true when something was dropped.
  static QCoro::Task<bool> evictFile(QString file);
  // `listener` hears of every file whose decoded image is out of date (rewritten in the cache,
  // stale, or evicted) and answers whether it dropped something. It stays for the process's
  // life.
  static void addEvictionListener(std::function<bool(const QString& file)> listener);

  // Tests only: forget the instance so the next use opens it again.
  static void resetForTesting();
};

// The cover of one track's media: the cache file, or none. An error only when the media's
// path cannot be resolved.
class TrackArt : public platform::AsyncNotifier<std::optional<QString>> {
 public:
  explicit TrackArt(LocatedMedia media) : media(std::move(media)) {}
  QCoro::Task<std::optional<QString>> build(platform::Ref& ref) override;

  const LocatedMedia media;
};

inline const auto trackArtProvider =
    platform::AsyncNotifierProviderFamily<TrackArt, LocatedMedia>::autoDispose("trackArtProvider");

// The art of the album's first track; data with no file at once for an album without tracks.
using AlbumArtRef = platform::Ref;
platform::AsyncValue<std::optional<QString>> albumArt(AlbumArtRef& ref, const Album& album);

inline const auto albumArtProvider =
    platform::ProviderFamily<platform::AsyncValue<std::optional<QString>>, Album>::autoDispose(
        "albumArtProvider", &albumArt);

// The cover lookup of one media as a task: awaits trackArtProvider(media) in `container`,
// keeping it alive meanwhile; failures give none.
QCoro::Task<std::optional<QString>> lookUpTrackArt(platform::ProviderContainer& container,
                                                   LocatedMedia media);

// Lets QML watch "trackArtProvider" with a {location, path} map and "albumArtProvider" with an
// Album. Idempotent.
void registerTrackArtForQml();

}  // namespace sorvella
