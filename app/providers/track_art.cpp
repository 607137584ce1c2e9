#include "providers/track_art.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSValue>
#include <QMutex>
#include <QMutexLocker>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>
#include <limits>
#include <memory>
#include <vector>

#include <qcoro/qcorofuture.h>

#include "core/log.h"
#include "core/paths.h"
#include "db/track_io.h"
#include "platform/reactive/registry.h"
#include "src/bridge/api/pictures.h"

namespace sorvella {

namespace {

std::unique_ptr<platform::FileCache>& cacheSlot() {
  static std::unique_ptr<platform::FileCache> cache;
  return cache;
}

// A missing file reads as the earliest possible time, so any cached copy is newer.
qint64 modifiedMs(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return std::numeric_limits<qint64>::min();
  return info.lastModified().toMSecsSinceEpoch();
}

// The picture beside the audio files, found and read on a worker: a slow disk never holds up
// the UI.
struct BesideRead {
  QString path;  // the picture taken, or the one that failed
  QByteArray bytes;
  QString error;  // what to log: a picture passed over or failing to read
};

// The first of "cover.jpg" and "folder.jpg" that is a file of a cover's size, read whole;
// nothing read when there is none or it fails (then only the error says so).
BesideRead readBesideCover(const QString& audioPath) {
  const QDir folder = QFileInfo(audioPath).absoluteDir();
  BesideRead out;
  for (const char* name : {"cover.jpg", "folder.jpg"}) {
    const QString beside = folder.filePath(QString::fromLatin1(name));
    const QFileInfo info(beside);
    // A folder of that name is no picture; the next name may still be one.
    if (!info.isFile()) continue;
    // No cover is that large; reading one whole would only cost time and memory.
    if (info.size() > CoverImageCacheManger::maxBesideBytes) {
      if (!out.error.isEmpty()) out.error += u'\n';
      out.error +=
          QStringLiteral("Skipped the cover %1: %2 bytes, over the %3 bytes a cover may have")
              .arg(beside)
              .arg(info.size())
              .arg(CoverImageCacheManger::maxBesideBytes);
      continue;
    }
    out.path = beside;
    QFile file(beside);
    if (!file.open(QIODevice::ReadOnly)) {
      out.error =
          "Cannot take the cover " + beside + ": Cannot read " + beside + ": " + file.errorString();
      return out;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
      out.error =
          "Cannot take the cover " + beside + ": Cannot read " + beside + ": " + file.errorString();
      return out;
    }
    out.bytes = std::move(bytes);
    return out;
  }
  return out;
}

// Listeners are added from whichever thread first makes an image provider.
struct EvictionListeners {
  QMutex mutex;
  std::vector<std::function<bool(const QString&)>> listeners;
};

EvictionListeners& evictionListeners() {
  static EvictionListeners l;
  return l;
}

bool evictDecoded(const QString& file) {
  EvictionListeners& l = evictionListeners();
  QMutexLocker lock(&l.mutex);
  bool dropped = false;
  for (const auto& listener : l.listeners) dropped = listener(file) || dropped;
  return dropped;
}

QCoro::Task<QString> storeInCache(QString key, QByteArray bytes) {
  auto stored = CoverImageCacheManger::instance().putFile(std::move(key), std::move(bytes));
  const QString file = co_await std::move(stored);
  evictDecoded(file);
  co_return file;
}

// The provider behind "albumArtProvider" for QML: the first track's art, or a fixed none.
inline const auto noAlbumArtProvider = platform::FutureProvider<std::optional<QString>>::keepAlive(
    "albumArtProvider",
    [](platform::Ref&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });

}  // namespace

platform::FileCache& CoverImageCacheManger::instance() {
  auto& cache = cacheSlot();
  if (!cache) {
    cache = platform::FileCache::open(
        {storeKey, stalePeriod, maxNrOfCacheObjects, QDir(Paths::supportDir()).filePath(storeKey)});
  }
  return *cache;
}

// The modification time in the source makes a rewritten file a new image for Qt's own pixmap
// cache too.
QUrl CoverImageCacheManger::sizedImage(const QString& file) {
  if (file.isEmpty()) return {};
  const QByteArray encoded =
      file.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  const QFileInfo info(file);
  const QString version =
      info.exists() ? QString::number(info.lastModified().toMSecsSinceEpoch()) : QString();
  return QUrl(QStringLiteral("image://") + imageProviderId + u'/' + QString::fromLatin1(encoded) +
              QStringLiteral("?v=") + version);
}

QCoro::Task<bool> CoverImageCacheManger::evictFile(QString file) {
  co_return evictDecoded(file);
}

void CoverImageCacheManger::addEvictionListener(std::function<bool(const QString& file)> listener) {
  EvictionListeners& l = evictionListeners();
  QMutexLocker lock(&l.mutex);
  l.listeners.push_back(std::move(listener));
}

void CoverImageCacheManger::resetForTesting() {
  cacheSlot().reset();
}

QCoro::Task<std::optional<QString>> TrackArt::build(platform::Ref& ref) {
  const QString audioPath = Paths::resolvedPath(media);
  const QString key = media.path;
  // Every look at the disk runs on a worker: a grid asks for dozens of covers a frame, and a
  // cold or slow disk would hold up each of those frames. The audio file's time is read while
  // the cache is asked, so the lookup waits for no more than it did.
  QFuture<qint64> statting = QtConcurrent::run(&modifiedMs, audioPath);
  std::optional<platform::FileCache::CachedFile> cached;
  try {
    auto lookup = CoverImageCacheManger::instance().getEntryFromCache(key);
    cached = co_await std::move(lookup);
  } catch (...) {
    qCCritical(lcCovers).noquote()
        << withError("Cover cache lookup failed for " + audioPath, std::current_exception());
  }
  const qint64 audioModified = co_await statting;
  if (cached) {
    // Fresh when stored after the audio file was last written; the file itself may be shared
    // with other keys, so its own time says nothing about this entry.
    if (cached->storedAtMs > audioModified) co_return cached->path;
    evictDecoded(cached->path);
  }

  // Nothing watches this cover any more (a tile scrolled past): reading and storing it would
  // only hold up the covers still on screen. The next watch looks it up again.
  if (!ref.mounted()) co_return std::nullopt;

  QFuture<BesideRead> reading = QtConcurrent::run(&readBesideCover, audioPath);
  BesideRead beside = co_await reading;
  if (!beside.error.isEmpty()) qCCritical(lcCovers).noquote() << beside.error;
  if (!beside.bytes.isEmpty()) {
    if (!ref.mounted()) co_return std::nullopt;
    try {
      auto stored = storeInCache(key, std::move(beside.bytes));
      co_return co_await std::move(stored);
    } catch (...) {
      qCCritical(lcCovers).noquote()
          << withError("Cannot take the cover " + beside.path, std::current_exception());
    }
  }

  try {
    auto reading = getPictureFromPath(audioPath);
    const std::optional<QByteArray> picture = co_await std::move(reading);
    if (picture && !picture->isEmpty()) {
      if (!ref.mounted()) co_return std::nullopt;
      auto stored = storeInCache(key, *picture);
      co_return co_await std::move(stored);
    }
  } catch (...) {
    qCCritical(lcCovers).noquote()
        << withError("Cannot take the embedded picture of " + audioPath, std::current_exception());
  }
  co_return std::nullopt;
}

platform::AsyncValue<std::optional<QString>> albumArt(AlbumArtRef& ref, const Album& album) {
  if (album.tracks.size() == 0)
    return platform::AsyncValue<std::optional<QString>>::data(std::nullopt);
  return ref.watch(trackArtProvider(TrackIO::media(*album.tracks.begin())));
}

QCoro::Task<std::optional<QString>> lookUpTrackArt(platform::ProviderContainer& container,
                                                   LocatedMedia media) {
  const auto member = trackArtProvider(media);
  try {
    auto keepAlive = container.listen(member, [](const auto&, const auto&) {});
    auto art = container.readFuture(member);
    co_return co_await std::move(art);
  } catch (...) {
    qCCritical(lcCovers).noquote()
        << withError("No cover for " + media.path, std::current_exception());
  }
  co_return std::nullopt;
}

void registerTrackArtForQml() {
  static const bool registered = [] {
    auto& registry = platform::ProviderRegistry::instance();
    registry.add(
        QStringLiteral("trackArtProvider"),
        [](const QVariant& argument) -> std::shared_ptr<const platform::ProviderBase> {
          // From QML the map may arrive as a script object.
          const QVariantMap map =
              argument.canConvert<QJSValue>() && !argument.canConvert<QVariantMap>()
                  ? argument.value<QJSValue>().toVariant().toMap()
                  : argument.toMap();
          const QString path = map.value(QStringLiteral("path")).toString();
          if (path.isEmpty()) return nullptr;
          const int location = map.value(QStringLiteral("location")).toInt();
          if (location != int(MediaLocation::internal) && location != int(MediaLocation::external))
            return nullptr;
          return trackArtProvider(LocatedMedia{MediaLocation(location), path});
        });
    registry.add(QStringLiteral("albumArtProvider"),
                 [](const QVariant& argument) -> std::shared_ptr<const platform::ProviderBase> {
                   if (!argument.canConvert<Album>()) return nullptr;
                   const Album album = argument.value<Album>();
                   if (album.tracks.size() == 0) {
                     return std::shared_ptr<const platform::ProviderBase>(
                         std::shared_ptr<const platform::ProviderBase>{}, &noAlbumArtProvider);
                   }
                   return trackArtProvider(TrackIO::media(*album.tracks.begin()));
                 });
    return true;
  }();
  (void)registered;
}

}  // namespace sorvella
