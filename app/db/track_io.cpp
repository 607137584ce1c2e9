/*
 * Turns the tags read from a listed file into a catalogue row, or into an error result naming the
 * file. loadFromListedFile awaits readListedFile, passes the answer to resultOf and logs any
 * failure. A batch takes the same steps apart: readListedFiles, then resultOf for each file, then
 * logFailure for each failure handed back. Exceptions from the native read travel inside the
 * answer, and those from building the row are caught in resultOf.
 */
#include "db/track_io.h"

#include <limits>
#include <stdexcept>

#include "core/log.h"
#include "core/paths.h"
#include "src/bridge/api/tagging.h"

namespace sorvella {
namespace {

using platform::ColumnValue;

// An absent value gives a column that is present and null, which the companion keeps apart from a
// column not given.
template <typename T>
ColumnValue<qint64> integer(const std::optional<T>& value) {
  if (!value) return ColumnValue<qint64>::null();
  return ColumnValue<qint64>(static_cast<qint64>(*value));
}

ColumnValue<QString> text(const std::optional<QString>& value) {
  return ColumnValue<QString>::of(value);
}

// Unsigned 64-bit values beyond the signed range are held at its top.
qint64 clamped(quint64 value) {
  // Without this test the cast would make such a value negative.
  return value > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                             : qint64(value);
}

// The text after the last dot of the path's last segment, letter case as written.
QString extensionOf(const QString& path) {
  const QString name = path.mid(path.lastIndexOf('/') + 1);
  const qsizetype dot = name.lastIndexOf('.');
  // Cutting off the folders first keeps a dot in a folder's name from counting. Position 0 is
  // refused along with -1, so ".flac" has no extension, while "a.tar.gz" gives "gz".
  if (dot <= 0) throw std::invalid_argument(("no file extension in " + path).toStdString());
  return name.mid(dot + 1);
}

// In UTC: a local date-time costs a time-zone lookup per file, which a scan of many thousand
// files feels, and the modification time is only stored (as seconds) and compared as an
// instant.
QDateTime utcTimeOf(quint64 seconds) {
  const qint64 s = clamped(seconds);
  // The largest number of seconds that can be multiplied by 1000 without signed overflow. Anything
  // above becomes an invalid date-time and so reaches the throw below.
  constexpr qint64 kMaxSeconds = std::numeric_limits<qint64>::max() / 1000;
  const QDateTime time =
      s <= kMaxSeconds ? QDateTime::fromMSecsSinceEpoch(s * 1000, Qt::UTC) : QDateTime();
  if (!time.isValid())
    throw std::out_of_range(
        ("modification time out of range: " + QString::number(seconds)).toStdString());
  return time;
}

}  // namespace

LocatedMedia TrackIO::media(const Track& track) {
  return LocatedMedia{track.location, track.path};
}

AlbumKey TrackIO::toAlbumKey(const Track& track, bool groupByAlbumArtist) {
  QString artist;
  // Only the value 1 marks a compilation; an unset flag does not. Leaving the artist empty keeps a
  // compilation's tracks under one key, however many artists it has.
  if (track.flagCompilation != 1) {
    artist = groupByAlbumArtist && track.albumArtist ? *track.albumArtist : track.artist.text();
  }
  return AlbumKey{track.album.toLower(), artist.toLower()};
}

// Id, play count, rating, last-played, favourite and creation times are left absent, so nothing
// read from the file sets them.
TracksCompanion TrackIO::companionFor(const TagReadResponse& read, const QString& absolutePath,
                                      const LocatedMedia& media) {
  const Tag& tag = read.tag;
  const Properties& p = read.properties;
  TracksCompanion c;
  // Album, artist and title may not be null in the table, so a missing tag becomes an empty text.
  c.album = tag.album.value_or(QString());
  c.albumArtist = text(tag.albumArtist);
  c.artist = tag.artist.value_or(QString());
  c.bitrate = qint64(p.bitrate);
  c.comment = text(tag.comment);
  c.composer = text(tag.composer);
  c.discNumber = integer(tag.diskNumber);
  c.discNumberTotal = integer(tag.diskNumberTotal);
  c.duration = double(clamped(p.duration));
  c.format = extensionOf(absolutePath);
  c.flagCompilation = integer(tag.flagCompilation);
  c.genre = text(tag.genre);
  // The first label present wins, even an empty one; a fallback counts only when those before it
  // are absent.
  c.label = text(tag.label            ? tag.label
                 : tag.labelFallback1 ? tag.labelFallback1
                                      : tag.labelFallback2);
  c.lastModified = utcTimeOf(p.modified);
  c.location = media.location;
  c.lyrics = text(tag.lyrics);
  c.movement = text(tag.movement);
  c.movementNumber = integer(tag.movementNumber);
  c.movementNumberTotal = integer(tag.movementNumberTotal);
  // The stored path comes from the listing; `absolutePath` serves only for the format.
  c.path = Paths::relativePath(LocatedMedia{media.location, media.path});
  c.performer = text(tag.performer);
  c.sampleRate = qint64(p.sampleRate);
  c.size = clamped(p.size);
  c.title = tag.title.value_or(QString());
  c.trackNumber = integer(tag.trackNumber);
  c.trackNumberTotal = integer(tag.trackNumberTotal);
  c.work = text(tag.work);
  c.year = integer(tag.year);
  return c;
}

// `file` is taken by value so that it lives in the coroutine's frame across the await.
QCoro::Task<TrackScanResult> TrackIO::loadFromListedFile(ListedFile file) {
  auto reading = readListedFile(file);
  const TagAnswer answer = co_await std::move(reading);
  std::exception_ptr failure;
  TrackScanResult result = resultOf(file, answer, failure);
  if (failure) logFailure(file, failure);
  co_return result;
}

QCoro::Task<TrackIO::TagAnswer> TrackIO::readListedFile(ListedFile file) {
  const QString path = file.file;
  TagAnswer answer;
  try {
    auto reading = readTag(path);
    answer.read = co_await std::move(reading);
  } catch (...) {
    answer.failure = std::current_exception();
  }
  co_return std::move(answer);
}

// Not a coroutine itself: the paths are copied before the task is returned, so `files` need only
// outlive the call.
QCoro::Task<std::vector<TrackIO::TagAnswer>> TrackIO::readListedFiles(
    const QList<ListedFile>& files) {
  QStringList paths;
  paths.reserve(files.size());
  for (const ListedFile& file : files) paths.append(file.file);
  return readTags(std::move(paths));
}

TrackScanResult TrackIO::resultOf(const ListedFile& file, const TagAnswer& answer,
                                  std::exception_ptr& failure) {
  // Overwritten on each call, so one variable can serve many files. An answer with neither failure
  // nor read gives an error result and leaves this null, which keeps it out of the log.
  failure = answer.failure;
  if (failure || !answer.read) return ErrorTrackScanResult{file.file};
  try {
    return SuccessTrackScanResult{companionFor(*answer.read, file.file, file.media)};
  } catch (...) {
    failure = std::current_exception();
  }
  return ErrorTrackScanResult{file.file};
}

void TrackIO::logFailure(const ListedFile& file, std::exception_ptr failure) {
  qCCritical(lcTagging).noquote() << withError("Cannot read the tags of " + file.file, failure);
}

}  // namespace sorvella
