// Serves cover files to QML Images as "image://cover/<base64url of the file path>?v=<mtime>",
// decoded at no more than 1024 pixels a side. Decoded covers are kept in one process-wide
// store shared by every engine, so a grid of tiles decodes each cover once; the modification
// time in the address makes a rewritten file a new image for Qt's own pixmap cache too.
#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>
#include <QUrl>

#include "providers/track_art.h"

namespace sorvella {

class CoverImageProvider : public QQuickImageProvider {
 public:
  static constexpr int maxSide = 1024;
  static inline const QString providerId = CoverImageCacheManger::imageProviderId;

  // The first provider made drops decoded images as the cover cache evicts them.
  CoverImageProvider();

  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

  // The address of `file` (CoverImageCacheManger::sizedImage); an empty URL for an empty path.
  static QUrl urlOf(const QString& file);
  // The file an address (or its id part) names; empty when it names none.
  static QString fileOf(const QString& id);
  // Decodes `file` at each side's min(1024, own length), without keeping the aspect ratio;
  // a null image when it cannot be read or decoded.
  static QImage decodeSized(const QString& file);
  // Drops the decoded image of `file`; true when there was one.
  static bool evict(const QString& file);
  // Adds the provider to `engine` unless it has one already.
  static void installOn(class QQmlEngine* engine);
};

}  // namespace sorvella
