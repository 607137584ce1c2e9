/*
 * Gives QML the source addresses and provider arguments for covers, leaving the loading itself to
 * the image provider.
 */
#include "features/library/cover_art.h"

#include <QQmlEngine>

#include "features/library/cover_image_provider.h"
#include "providers/track_art.h"  // CoverImageCacheManger

namespace sorvella {

CoverArt* CoverArt::create(QQmlEngine* engine, QJSEngine*) {
  // Installed before QML receives the singleton, so an address taken from it already has its
  // provider in the engine.
  CoverImageProvider::installOn(engine);
  return new CoverArt;
}

QVariantMap CoverArt::media(int location, const QString& path) const {
  return {{QStringLiteral("location"), location}, {QStringLiteral("path"), path}};
}

QUrl CoverArt::sizedImage(const QString& file) const {
  return CoverImageCacheManger::sizedImage(file);
}

QUrl CoverArt::fullImage(const QString& file, int side) const {
  return CoverImageProvider::fullUrlOf(file, side);
}

}  // namespace sorvella
