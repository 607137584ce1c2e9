// `CoverArt`: the QML side of covers. Its first use in an engine installs the "cover" image
// provider there; "trackArtProvider" and "albumArtProvider" are registered at start-up.
//
//   TrackCoverArt { media: CoverArt.media(location, storedPath); rounded: true }
//   AlbumCoverArt { album: someAlbum }
//   Image { source: CoverArt.sizedImage(file) }   // any cover file, at most 1024 x 1024
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

class QQmlEngine;
class QJSEngine;

namespace sorvella {

class CoverArt : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // The provider names, read by the cover elements so this singleton (and with it the image
  // provider) exists before they load a cover.
  Q_PROPERTY(QString trackArtProvider READ trackArtProviderName CONSTANT)
  Q_PROPERTY(QString albumArtProvider READ albumArtProviderName CONSTANT)

 public:
  explicit CoverArt(QObject* parent = nullptr) : QObject(parent) {}
  static CoverArt* create(QQmlEngine* engine, QJSEngine* js);

  QString trackArtProviderName() const { return QStringLiteral("trackArtProvider"); }
  QString albumArtProviderName() const { return QStringLiteral("albumArtProvider"); }

  // The argument of "trackArtProvider": a track's stored path with its MediaLocation index.
  Q_INVOKABLE QVariantMap media(int location, const QString& path) const;
  // The decoded-at-1024 source of a cover file; empty for none.
  Q_INVOKABLE QUrl sizedImage(const QString& file) const;
  // The full-screen source of a cover file, decoded to fit within `side` x `side` (at most
  // 8192); empty for none.
  Q_INVOKABLE QUrl fullImage(const QString& file, int side) const;
};

}  // namespace sorvella
