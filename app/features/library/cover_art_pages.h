// Opening the cover pages from QML or C++:
//
//   CoverArtPages.openFullScreen(trackId)           // the track's cover over the whole window
//   CoverArtPages.searchArt(artist, album, trackIds) // "Search Cover Art" on the current
//                                                    // section; the chosen image is embedded
//                                                    // into those tracks
//
// `CoverArtFullScreenState` is the full-screen view's lookup: the track, then its cover file.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <optional>

#include <qcoro/qcorotask.h>

#include "platform/reactive/reactive.h"

class QQmlEngine;
class QJSEngine;

namespace sorvella {

class CoverArtPages : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  static CoverArtPages* create(QQmlEngine*, QJSEngine*);

  Q_INVOKABLE void openFullScreen(qint64 trackId);
  Q_INVOKABLE void searchArt(const QString& artist, const QString& album,
                             const QVariantList& trackIds);

  // The pages' QML files, for callers that push them themselves.
  Q_INVOKABLE QString fullScreenPageUrl() const;
  Q_INVOKABLE QString searchPageUrl() const;
};

// Embeds `bytes` as the picture of every track of `trackIds` through the picture writer; bytes
// the writer would refuse are logged and dropped. Failures are logged.
QCoro::Task<void> embedSearchedArt(platform::ProviderContainer& container, QByteArray bytes,
                                   QList<qint64> trackIds);

// Lives as a child of a pushed search page and hands the page's result to the picture writer.
class SearchResultReceiver : public QObject {
  Q_OBJECT
 public:
  SearchResultReceiver(QObject* page, platform::ProviderContainer* container,
                       QList<qint64> trackIds);

 public slots:
  void onFinished(const QVariant& bytes);

 private:
  platform::ProviderContainer* container_;
  QList<qint64> trackIds_;
};

class CoverArtFullScreenState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(qint64 trackId READ trackId WRITE setTrackId NOTIFY trackIdChanged)
  // True while the track or its cover is being looked up.
  Q_PROPERTY(bool lookingUp READ lookingUp NOTIFY changed)
  // The cover file; empty while looking up and when there is none.
  Q_PROPERTY(QString file READ file NOTIFY changed)

 public:
  explicit CoverArtFullScreenState(QObject* parent = nullptr,
                                   platform::ProviderContainer* container = nullptr);

  qint64 trackId() const { return trackId_; }
  void setTrackId(qint64 id);
  bool lookingUp() const { return lookingUp_; }
  QString file() const { return file_; }

 signals:
  void trackIdChanged();
  void changed();

 private:
  void setState(bool lookingUp, QString file);

  platform::ProviderContainer* container_;
  qint64 trackId_ = -1;
  bool lookingUp_ = true;
  QString file_;
  platform::Subscription track_;
  platform::Subscription art_;
};

}  // namespace sorvella
