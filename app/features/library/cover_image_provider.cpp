#include "features/library/cover_image_provider.h"

#include <QAtomicInt>
#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QRunnable>
#include <QThread>
#include <algorithm>
#include <cmath>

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

const QString fullKey = QStringLiteral("&full=");

int fullSideOf(int side) {
  return side <= 0 ? CoverImageProvider::maxFullSide
                   : std::clamp(side, CoverImageProvider::maxSide, CoverImageProvider::maxFullSide);
}

QImage decodeFitting(const QString& file, int side) {
  QImageReader reader(file);
  reader.setAutoTransform(true);
  const QSize own = reader.size();
  if (own.isValid()) reader.setScaledSize(CoverImageProvider::fittedSize(own, side));
  QImage image = reader.read();
  // Formats that cannot report their size before decoding are scaled afterwards.
  if (!image.isNull() && (image.width() > side || image.height() > side)) {
    image = image.scaled(CoverImageProvider::fittedSize(image.size(), side), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
  }
  return image;
}

// One request, decoded on the provider's pool; the loader deletes it once it has finished.
class CoverImageResponse : public QQuickImageResponse, public QRunnable {
 public:
  explicit CoverImageResponse(QString id) : id_(std::move(id)) { setAutoDelete(false); }

  void run() override {
    // A request cancelled while it waited (its tile scrolled away) is not decoded, so the
    // covers in view do not queue behind covers nobody sees.
    if (!cancelled_.loadRelaxed()) image_ = CoverImageProvider::imageOf(id_);
    // Finished is announced on the thread that asked, through its event loop: whoever asked
    // connects only once the request has returned, and a quick decode must not finish first.
    QMetaObject::invokeMethod(
        this, [this] { emit finished(); }, Qt::QueuedConnection);
  }
  void cancel() override { cancelled_.storeRelaxed(1); }
  QQuickTextureFactory* textureFactory() const override {
    return QQuickTextureFactory::textureFactoryForImage(image_);
  }
  // A cover that cannot be decoded is an error of the Image (status Error), not an empty image.
  QString errorString() const override {
    return image_.isNull()
               ? QStringLiteral("Cannot decode the cover ") + CoverImageProvider::fileOf(id_)
               : QString();
  }

 private:
  const QString id_;
  QImage image_;
  QAtomicInt cancelled_;
};

}  // namespace

CoverImageProvider::CoverImageProvider() {
  static const bool listening = [] {
    CoverImageCacheManger::addEvictionListener(&CoverImageProvider::evict);
    return true;
  }();
  (void)listening;
  // Enough to decode a screenful of covers side by side, few enough to leave the UI its core.
  pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
}

CoverImageProvider::~CoverImageProvider() {
  pool_.waitForDone();
}

QQuickImageResponse* CoverImageProvider::requestImageResponse(const QString& id, const QSize&) {
  auto* response = new CoverImageResponse(id);
  pool_.start(response);
  return response;
}

QUrl CoverImageProvider::fullUrlOf(const QString& file, int side) {
  const QUrl sized = urlOf(file);
  return sized.isEmpty() ? sized
                         : QUrl(sized.toString() + fullKey + QString::number(fullSideOf(side)));
}

QSize CoverImageProvider::fittedSize(QSize own, int side) {
  if (own.width() <= side && own.height() <= side) return own;
  const double scale = std::min(double(side) / own.width(), double(side) / own.height());
  return {std::max(1, int(std::lround(own.width() * scale))),
          std::max(1, int(std::lround(own.height() * scale)))};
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
  return decodeFitting(file, maxSide);
}

QImage CoverImageProvider::decodeFull(const QString& file, int side) {
  side = fullSideOf(side);
  QImage image = decodeFitting(file, side);
  // A header that reads but a picture that does not decode at this size is most often one past
  // Qt's allocation limit: each try asks for a quarter less, the last for the grids' size.
  while (image.isNull() && side > maxSide && QImageReader(file).size().isValid()) {
    side = std::max(maxSide, side * 3 / 4);
    image = decodeFitting(file, side);
  }
  return image;
}

QImage CoverImageProvider::imageOf(const QString& id) {
  const QString file = fileOf(id);
  if (file.isEmpty()) return {};
  // Full-screen images are used once and are large: they stay out of the shared store.
  if (const qsizetype full = id.lastIndexOf(fullKey); full >= 0)
    return decodeFull(file, id.mid(full + fullKey.size()).toInt());
  const QString version = versionOf(file);
  {
    QMutexLocker lock(&store().mutex);
    if (const Decoded* hit = store().images.object(file); hit && hit->version == version)
      return hit->image;
  }
  QImage image = decodeSized(file);
  if (!image.isNull()) {
    QMutexLocker lock(&store().mutex);
    store().images.insert(file, new Decoded{version, image},
                          std::max<qsizetype>(1, image.sizeInBytes() / 1024));
  }
  return image;
}

bool CoverImageProvider::evict(const QString& file) {
  QMutexLocker lock(&store().mutex);
  return store().images.remove(file);
}

void CoverImageProvider::installOn(QQmlEngine* engine) {
  if (engine && !engine->imageProvider(providerId))
    engine->addImageProvider(providerId, new CoverImageProvider);
}

}  // namespace sorvella
