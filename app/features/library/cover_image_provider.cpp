#include "features/library/cover_image_provider.h"

#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlEngine>

namespace sorvella {

namespace {

struct Decoded {
  QString version;
  QImage image;
};

// Images are requested from Qt's loader threads: every use of the store holds its lock.
struct DecodedStore {
  QMutex mutex;
  QCache<QString, Decoded> images{256 * 1024};  // cost in KiB
};

DecodedStore& store() {
  static DecodedStore s;
  return s;
}

QString versionOf(const QString& file) {
  const QFileInfo info(file);
  return info.exists() ? QString::number(info.lastModified().toMSecsSinceEpoch()) : QString();
}

}  // namespace

CoverImageProvider::CoverImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {
  static const bool listening = [] {
    CoverImageCacheManger::addEvictionListener(&CoverImageProvider::evict);
    return true;
  }();
  (void)listening;
}

QUrl CoverImageProvider::urlOf(const QString& file) {
  return CoverImageCacheManger::sizedImage(file);
}

QString CoverImageProvider::fileOf(const QString& id) {
  QString encoded = id;
  const QString prefix = QStringLiteral("image://") + providerId + u'/';
  if (encoded.startsWith(prefix)) encoded = encoded.mid(prefix.size());
  const qsizetype query = encoded.indexOf(u'?');
  if (query >= 0) encoded.truncate(query);
  const auto decoded = QByteArray::fromBase64Encoding(
      encoded.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return {};
  return QString::fromUtf8(*decoded);
}

QImage CoverImageProvider::decodeSized(const QString& file) {
  QImageReader reader(file);
  reader.setAutoTransform(true);
  const QSize own = reader.size();
  if (own.isValid()) reader.setScaledSize(QSize(std::min(maxSide, own.width()), std::min(maxSide, own.height())));
  QImage image = reader.read();
  // Formats that cannot report their size before decoding are scaled afterwards.
  if (!image.isNull() && (image.width() > maxSide || image.height() > maxSide)) {
    image = image.scaled(std::min(maxSide, image.width()), std::min(maxSide, image.height()), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
  }
  return image;
}

QImage CoverImageProvider::requestImage(const QString& id, QSize* size, const QSize&) {
  const QString file = fileOf(id);
  QImage image;
  if (!file.isEmpty()) {
    const QString version = versionOf(file);
    {
      QMutexLocker lock(&store().mutex);
      if (const Decoded* hit = store().images.object(file); hit && hit->version == version) image = hit->image;
    }
    if (image.isNull()) {
      image = decodeSized(file);
      if (!image.isNull()) {
        QMutexLocker lock(&store().mutex);
        store().images.insert(file, new Decoded{version, image}, std::max<qsizetype>(1, image.sizeInBytes() / 1024));
      }
    }
  }
  if (size) *size = image.size();
  return image;
}

bool CoverImageProvider::evict(const QString& file) {
  QMutexLocker lock(&store().mutex);
  return store().images.remove(file);
}

void CoverImageProvider::installOn(QQmlEngine* engine) {
  if (engine && !engine->imageProvider(providerId)) engine->addImageProvider(providerId, new CoverImageProvider);
}

}  // namespace sorvella
