// `AlbumViewState`: the C++ half of the album page. Given the album it was opened with, it
// looks the album up again by its key, so every row, position and action follows the album as
// the catalogue holds it now; it keeps the checkbox selection, the related albums and the
// texts of the head block, the footer and the figures.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/album_view/album_view_rows_model.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

class AlbumViewState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  // The album the page was opened with; only its key is used.
  Q_PROPERTY(QVariant album READ album WRITE setAlbum NOTIFY albumChanged)
  // The catalogue holds the album now (false while it loads and once it has gone).
  Q_PROPERTY(bool found READ found NOTIFY albumChanged)
  // The album as found.
  Q_PROPERTY(QVariant current READ current NOTIFY albumChanged)
  Q_PROPERTY(QString title READ title NOTIFY albumChanged)
  Q_PROPERTY(int trackCount READ trackCount NOTIFY albumChanged)
  Q_PROPERTY(QVariantList trackIds READ trackIds NOTIFY albumChanged)
  // The first track's cover key (CoverArt.media's form); empty without tracks.
  Q_PROPERTY(QVariantMap firstTrackMedia READ firstTrackMedia NOTIFY albumChanged)
  Q_PROPERTY(QVariant firstTrackId READ firstTrackId NOTIFY albumChanged)
  // The header's links: album artists and track artists that are not album artists, sorted.
  Q_PROPERTY(QStringList albumArtists READ albumArtists NOTIFY albumChanged)
  Q_PROPERTY(QStringList artists READ artists NOTIFY albumChanged)
  // The footer's blocks, per block: extractor, caption, values.
  Q_PROPERTY(QVariantList footerBlocks READ footerBlocks NOTIFY albumChanged)
  // The album's figures, per figure: title, value.
  Q_PROPERTY(QVariantList figures READ figures NOTIFY albumChanged)
  Q_PROPERTY(QVariantList relatedAlbums READ relatedAlbums NOTIFY relatedChanged)
  Q_PROPERTY(QObject* rows READ rows CONSTANT)
  // The number of selected tracks among the album's tracks.
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
  // The ids the page's actions work on: the selected tracks in album order, else all.
  Q_PROPERTY(QVariantList tracksForAction READ tracksForActionIds NOTIFY selectionChanged)
  // `collapse_works` is 1 in the settings row.
  Q_PROPERTY(bool collapseWorks READ collapseWorks NOTIFY worksChanged)
  // The works are shown collapsed: the setting is on and the album has works.
  Q_PROPERTY(bool worksCollapsed READ worksCollapsed NOTIFY worksChanged)

 public:
  explicit AlbumViewState(QObject* parent = nullptr);
  // Follows `container` (the root container when null).
  explicit AlbumViewState(platform::ProviderContainer* container, QObject* parent = nullptr);
  ~AlbumViewState() override;

  void classBegin() override {}
  void componentComplete() override;

  QVariant album() const { return given_; }
  void setAlbum(const QVariant& album);
  bool found() const { return album_.has_value(); }
  QVariant current() const { return album_ ? QVariant::fromValue(*album_) : QVariant(); }
  QString title() const { return album_ ? album_->title : QString(); }
  int trackCount() const { return album_ ? int(album_->tracks.size()) : 0; }
  QVariantList trackIds() const;
  QVariantMap firstTrackMedia() const;
  QVariant firstTrackId() const;
  QStringList albumArtists() const;
  QStringList artists() const;
  QVariantList footerBlocks() const;
  QVariantList figures() const;
  QVariantList relatedAlbums() const;
  QObject* rows() { return &rows_; }
  AlbumViewRowsModel& rowModel() { return rows_; }
  int selectedCount() const;
  QVariantList tracksForActionIds() const;
  std::vector<Track> tracksForAction() const;
  bool collapseWorks() const { return collapseWorks_ == 1; }
  bool worksCollapsed() const;
  const AlbumViewSelection& selection() const { return selection_; }
  const QList<Album>& related() const { return related_; }

  // A click on a track's checkbox; reads Shift at this moment.
  Q_INVOKABLE void toggleTrackSelection(qint64 trackId);
  // A press on the page that no control takes.
  Q_INVOKABLE void clearSelection();
  // "Play" and "Shuffle": the whole album, whatever is selected.
  Q_INVOKABLE void play();
  Q_INVOKABLE void shuffle();
  // A click on a track row: the whole album, from that track.
  Q_INVOKABLE void playFromTrack(qint64 trackId);
  // A click on a work heading: the work's tracks, from the first.
  Q_INVOKABLE void playWork(const QString& work);
  // The chevron of a work heading: collapses or expands the works of every album page.
  Q_INVOKABLE void toggleWorkCollapse();
  // The album grid filter of one value of a tag kind (an AggregateExtractor name).
  Q_INVOKABLE QVariantMap linkFilter(const QString& extractor, const QString& value) const;

  QCoro::Task<void> toggleWorkCollapseAwaited();

 signals:
  void albumChanged();
  void relatedChanged();
  void selectionChanged();
  void worksChanged();

 private:
  void watch();
  void setFound(std::optional<Album> album);
  void updateRelated();
  void rebuildRows();
  void setTracks(std::vector<Track> tracks, int index);

  platform::ProviderContainer* container_ = nullptr;
  bool complete_ = false;
  QVariant given_;
  std::optional<AlbumKey> key_;
  std::optional<Album> album_;
  std::optional<AlbumMap> albums_;
  QList<Album> related_;
  AlbumViewSelection selection_;
  qint64 collapseWorks_ = 0;
  AlbumViewRowsModel rows_;
  platform::Subscription albumSub_;
  platform::Subscription albumsSub_;
  platform::Subscription settingsSub_;
};

}  // namespace sorvella
