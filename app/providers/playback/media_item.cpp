/*
 * Turns catalogue tracks into what the player queues. trackToAudioSource resolves the file path,
 * has trackToMediaItem build the item and look up its cover, and tags the audio entry with the
 * item's id; parseTrackId reads such an id back into a number.
 */
#include "providers/playback/media_item.h"

#include <QDir>
#include <QFileInfo>

#include "core/paths.h"
#include "db/track_io.h"

namespace sorvella {

std::optional<qint64> parseTrackId(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  // toLongLong alone would accept surrounding spaces and a plus sign, so this lets through just
  // ASCII digits after an optional minus: "-12" passes, "-", "+5" and " 5" do not. A number too
  // large for 64 bits fails below.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isDigit() && c.unicode() < 128) continue;
    if (i == 0 && c == u'-' && text.size() > 1) continue;
    return std::nullopt;
  }
  bool ok = false;
  const qint64 id = text.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return id;
}

QCoro::Task<std::optional<QString>> coverFileBeside(LocatedMedia media) {
  const QDir folder = QFileInfo(Paths::resolvedPath(media)).absoluteDir();
  for (const char* name : {"cover.jpg", "folder.jpg"}) {
    const QString candidate = folder.filePath(QString::fromLatin1(name));
    if (QFileInfo(candidate).isFile()) co_return candidate;
  }
  co_return std::nullopt;
}

QCoro::Task<MediaItem> trackToMediaItem(Track track, TrackArtLookup lookup) {
  MediaItem item;
  item.id = QString::number(track.id);
  item.title = track.title.text();
  item.album = track.album;
  item.artist = track.artist;
  item.genre = track.genre;
  if (lookup) {
    auto found = lookup(TrackIO::media(track));
    if (const auto file = co_await std::move(found)) item.artUri = QUrl::fromLocalFile(*file);
  }
  co_return item;
}

QCoro::Task<QueueEntry> trackToAudioSource(Track track, TrackArtLookup lookup) {
  // Resolved first, since the next statement moves the track away.
  const QString path = Paths::resolvedPath(TrackIO::media(track));
  auto made = trackToMediaItem(std::move(track), std::move(lookup));
  MediaItem item = co_await std::move(made);
  QueueEntry out{platform::AudioEntry::fromLocalFile(path, item.id), std::move(item)};
  co_return out;
}

}  // namespace sorvella
