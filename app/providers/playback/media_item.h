// What the play queue hands the player for a track: an entry (the file, an id of its own, and
// the track id as its tag) and the media item that the desktop's media controls show for it.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/tracks_table.h"
#include "platform/audio/audio_types.h"
#include "platform/reactive/reactive.h"
#include "providers/track_art.h"
#include "state/located_media.h"

namespace sorvella {

struct MediaItem {
  // The track id in decimal: the only way back from a player entry to the catalogue.
  QString id;
  QString title;
  QString album;
  QString artist;
  std::optional<QString> genre;
  // A file URI of the cover image; none when the track has none.
  std::optional<QUrl> artUri;
  bool playable = true;

  bool operator==(const MediaItem&) const = default;
};

// The track id of a media item id or entry tag: a strict decimal parse, none otherwise.
std::optional<qint64> parseTrackId(const QString& text);

// Finds the cover image file of a track's media, or none.
using TrackArtLookup = std::function<QCoro::Task<std::optional<QString>>(const LocatedMedia&)>;

// "cover.jpg", else "folder.jpg", in the folder of the file. Embedded pictures need a file of
// their own to be shown by address; they come with the cover-image cache.
QCoro::Task<std::optional<QString>> coverFileBeside(LocatedMedia media);

// The lookup the play queue uses for media items: the track's art from the cover-image cache
// (tests replace it).
inline const auto trackArtLookupProvider = platform::Provider<TrackArtLookup>::keepAlive(
    "trackArtLookupProvider", [](platform::Ref& ref) -> TrackArtLookup {
      platform::ProviderContainer* container = &ref.container();
      return [container](const LocatedMedia& media) { return lookUpTrackArt(*container, media); };
    });

// The media item of a track, its art looked up with `lookup`.
QCoro::Task<MediaItem> trackToMediaItem(Track track, TrackArtLookup lookup);

// An entry for the track's file with a fresh id, tagged with the
// track id, and its media item.
struct QueueEntry {
  platform::AudioEntry entry;
  MediaItem item;
};
QCoro::Task<QueueEntry> trackToAudioSource(Track track, TrackArtLookup lookup);

}  // namespace sorvella
