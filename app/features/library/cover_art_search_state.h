// The state of the cover-art search page: the covers found, whether it is busy, and the message
// shown over the grid. The search starts once the page has set its texts (`start`); a tap on a
// tile downloads that cover's large image and hands the bytes on through `picked`. Nothing
// changes once the page has gone.
//
//   CoverArtSearchState { id: search; artist: page.artist; album: page.album
//                         Component.onCompleted: start()
//                         onPicked: (bytes) => page.finish(bytes) }
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QByteArray>
#include <QObject>
#include <QVariantList>
#include <memory>

#include "features/library/cover_art_search.h"

namespace sorvella {

namespace platform {
class ProviderContainer;
}

class CoverArtSearchState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString artist MEMBER artist_ NOTIFY textsChanged)
  Q_PROPERTY(QString album MEMBER album_ NOTIFY textsChanged)
  // Each cover as {small, large}: the addresses of its thumbnails.
  Q_PROPERTY(QVariantList covers READ covers NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)

 public:
  explicit CoverArtSearchState(QObject* parent = nullptr,
                               platform::ProviderContainer* container = nullptr);
  ~CoverArtSearchState() override;

  QVariantList covers() const;
  bool loading() const { return loading_; }
  QString message() const { return message_; }

  // The search; not awaited by the page.
  Q_INVOKABLE void start();
  // Downloads the cover at `index`; ignored while busy.
  Q_INVOKABLE void pickCover(int index);

 signals:
  void textsChanged();
  void changed();
  // The downloaded image of the tapped cover; the page closes with it.
  void picked(const QByteArray& bytes);

 private:
  QCoro::Task<void> fetchAlbumCovers();
  QCoro::Task<void> download(AlbumCover cover);
  CoverArtSearchClient client() const;

  platform::ProviderContainer* container_;
  QString artist_, album_;
  QList<AlbumCover> covers_;
  bool loading_ = false;
  QString message_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sorvella
