// The C++ halves of the home screen: what the page shows (busy, the empty-library invitation or
// the sections), "Play Random Album", and the bodies of the album strips and track lists.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

#include "features/home_screen/home_screen_section.h"
#include "platform/reactive/reactive.h"
#include "state/album.h"

namespace sorvella {

class HomeScreenState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "loading" until the settings row and whether the catalogue holds tracks are known, then
  // "noLibrary" or "sections".
  Q_PROPERTY(QString status READ status NOTIFY statusChanged)
  // The enabled sections in stored order, each {name, title, body, emptyText}; body is
  // "albums", "collections" or "tracks".
  Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
  // The invitation shows the scan instead while one runs.
  Q_PROPERTY(bool scanning READ scanning NOTIFY scanChanged)
  Q_PROPERTY(QString scanMessage READ scanMessage NOTIFY scanChanged)

 public:
  explicit HomeScreenState(QObject* parent = nullptr,
                           platform::ProviderContainer* container = nullptr);

  QString status() const;
  QVariantList sections() const { return sections_; }
  bool scanning() const { return scan_.first; }
  QString scanMessage() const { return scan_.second; }

  // Plays one album of the catalogue drawn at random; nothing when there is none.
  Q_INVOKABLE void playRandomAlbum();
  // The filter of a section's album strip in the album grid's form; empty for other sections.
  Q_INVOKABLE QVariantMap albumFilter(const QString& section) const;

 signals:
  void statusChanged();
  void sectionsChanged();
  void scanChanged();

 private:
  void showSections(const std::optional<QString>& stored);

  platform::ProviderContainer* container_ = nullptr;
  platform::Subscription settingsSub_;
  platform::Subscription anyTracksSub_;
  platform::Subscription scanSub_;
  std::pair<bool, QString> scan_;
  bool settingsLoaded_ = false;
  std::optional<bool> anyTracks_;
  std::optional<std::optional<QString>> shownText_;
  home_screen::SectionsReader sectionsReader_;
  QVariantList sections_;
};

// An album strip: the albums of its section's filter. Rows of albums that stay in the strip
// keep their delegates (a counted play changes an album's value, or moves it, or brings one
// album in).
class HomeAlbumSectionModel : public QAbstractListModel, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY albumsChanged)
  Q_PROPERTY(int count READ count NOTIFY albumsChanged)

 public:
  enum Role { AlbumRole = Qt::UserRole + 1 };

  explicit HomeAlbumSectionModel(QObject* parent = nullptr,
                                 platform::ProviderContainer* container = nullptr);
  void classBegin() override {}
  void componentComplete() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  QString section() const { return section_; }
  void setSection(const QString& name);
  bool loaded() const { return loaded_; }
  int count() const { return int(albums_.size()); }
  // How many rows were made, the first ones included: each makes a tile (benchmarks, tests).
  int rowsMade() const { return rowsMade_; }

 signals:
  void sectionChanged();
  void albumsChanged();

 private:
  void attach();
  void show(const QList<Album>& albums);

  QString section_;
  bool complete_ = false;
  bool loaded_ = false;
  int rowsMade_ = 0;
  QList<Album> albums_;
  platform::ProviderContainer* container_ = nullptr;
  platform::Subscription albumsSub_;
};

// A track list: the ids of its first ten tracks. Picked again only when a track may have
// changed its place in the order (a counted play does not move any under "latest"), and off
// the UI thread for a big catalogue.
class HomeTracksSectionModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)
  Q_PROPERTY(QVariantList trackIds READ trackIds NOTIFY trackIdsChanged)

 public:
  explicit HomeTracksSectionModel(QObject* parent = nullptr,
                                  platform::ProviderContainer* container = nullptr);
  void classBegin() override {}
  void componentComplete() override;

  QString section() const { return section_; }
  void setSection(const QString& name);
  QVariantList trackIds() const;
  const QList<qint64>& ids() const { return ids_; }
  // Whether a pick is under way (benchmarks).
  bool picking() const { return picking_; }

 signals:
  void sectionChanged();
  void trackIdsChanged();

 private:
  void attach();
  void pick(const TrackMap& tracks);
  void show(const QList<qint64>& ids);

  QString section_;
  bool complete_ = false;
  std::optional<HomeScreenTracksSectionSortOrder> order_;
  // The tracks the shown ids were picked from, and the number of the latest pick.
  std::optional<TrackMap> pickedFrom_;
  int picks_ = 0;
  bool picking_ = false;
  QList<qint64> ids_;
  platform::ProviderContainer* container_ = nullptr;
  platform::Subscription tracksSub_;
};

}  // namespace sorvella
