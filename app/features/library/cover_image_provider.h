// Serves cover files to QML Images as "image://cover/<base64url of the file path>?v=<mtime>",
// decoded to fit within 1024 x 1024 with the aspect ratio kept (the views crop where they draw
// a square), or, with "&full=<side>" appended, within side x side for the full-screen cover (the
// view asks for twice the screen's longest side; at most 8192). A picture too large to decode at
// the size asked (Qt refuses images over its allocation limit) is decoded smaller, down to the
// grids' 1024: what a grid can show, the full-screen view shows too.
// Decoding runs on a pool of threads, so the covers of a grid decode side by side. Decoded
// 1024 covers are kept in one process-wide store shared by every engine, so each is decoded
// once; the modification time in the address makes a rewritten file a new image for Qt's own
// pixmap cache too.
#pragma once

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include "providers/track_art.h"

namespace sorvella {

class CoverImageProvider : public QQuickAsyncImageProvider {
 public:
  static constexpr int maxSide = 1024;
  static constexpr int maxFullSide = 8192;
  static inline const QString providerId = CoverImageCacheManger::imageProviderId;

  // The first provider made drops decoded images as the cover cache evicts them.
  CoverImageProvider();
  ~CoverImageProvider() override;

  QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

  // The address of `file` (CoverImageCacheManger::sizedImage); an empty URL for an empty path.
  static QUrl urlOf(const QString& file);
  // The address of `file` decoded for the full-screen view, to fit within `side` x `side`
  // (taken into maxSide..maxFullSide; maxFullSide when not positive); an empty URL for an empty
  // path.
  static QUrl fullUrlOf(const QString& file, int side = maxFullSide);
  // The file an address (or its id part) names; empty when it names none.
  static QString fileOf(const QString& id);
  // The image an address (or its id part) names, decoded as the address asks; a null image when
  // the file cannot be read or decoded. Safe on any thread.
  static QImage imageOf(const QString& id);
  // Decodes `file` to fit within maxSide x maxSide keeping the aspect ratio, never enlarging;
  // a null image when it cannot be read or decoded.
  static QImage decodeSized(const QString& file);
  // The same within `side` x `side`, or smaller where that size cannot be decoded (never below
  // maxSide).
  static QImage decodeFull(const QString& file, int side = maxFullSide);
  // The size an image of `own` size is decoded at to fit within `side` x `side`.
  static QSize fittedSize(QSize own, int side);
  // Drops the decoded image of `file`; true when there was one.
  static bool evict(const QString& file);
  // Adds the provider to `engine` unless it has one already.
  static void installOn(class QQmlEngine* engine);

 private:
  QThreadPool pool_;
};

}  // namespace sorvella
