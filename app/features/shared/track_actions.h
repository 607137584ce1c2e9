// The track action menu: one menu of actions on a group of tracks (play, queue, rate, go to
// their album, artist, label or genre, add them to or take them out of collections, reveal
// their files), opened from every track row of
// the program. `buildAlbumMenuItems` makes the entries; `TrackActions` is the state behind
// TrackActionsMenu.qml, which captures the tracks when the menu opens and runs the chosen entry.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <span>

#include <qcoro/qcorotask.h>

#include "db/tables/tracks_table.h"
#include "platform/reactive/reactive.h"
#include "providers/playlists.h"

namespace sorvella {

enum class TrackAction {
  play,
  shuffle,
  playNext,
  playLast,
  rating,
  collections,
  goToAlbum,
  goToArtist,
  goToLabel,
  goToGenre,
  reveal,
};

// "play", "shuffle", "playNext", ...
QString nameOf(TrackAction action);

struct TrackActionEntry {
  TrackAction action;
  QString label;  // empty for the rating entry, whose label is the rating control
  int icon = 0;   // a code point of the symbols font
  bool filledIcon = false;
  // The album grid that a "Go to" entry opens: its title and criteria.
  QVariantMap page;

  bool operator==(const TrackActionEntry&) const = default;
};

struct TrackMenuOptions {
  // The characters at which the tracks' artists and genres are split; none splits nothing.
  std::optional<QString> splitCharacters;
  // Whether the album page exists to go to.
  bool albumPage = true;
};

// The entries for `tracks`, in menu order; none for no tracks.
QList<TrackActionEntry> buildAlbumMenuItems(std::span<const Track> tracks,
                                            const TrackMenuOptions& options);

// One collection of the "Collections" submenu: marked when it holds at least one of the tracks.
struct CollectionChoice {
  qint64 id = 0;
  QString title;
  bool marked = false;

  bool operator==(const CollectionChoice&) const = default;
};

// The submenu's collections in the order of `collections` (by title).
QList<CollectionChoice> collectionChoices(const PlaylistsMap& collections,
                                          std::span<const Track> tracks);

// The stars a rating control shows for `tracks`: the mean of their stars (unrated counting 0),
// rounded down; 0 for none.
int shownRating(std::span<const Track> tracks);
// What a click on star `star` stores for `tracks`: no rating when every one of them already
// has `star` stars, else `star`. (Clearing on the shown mean would wipe tracks rated 5 and 2,
// shown as 3, when the user means "set 3".)
std::optional<int> ratingAfterClick(std::span<const Track> tracks, int star);

// Shows files in the desktop's file manager, all in one request ("Reveal in finder"); tests
// replace it.
using RevealFiles = std::function<QCoro::Task<void>(QStringList)>;
extern const platform::Provider<RevealFiles> trackRevealProvider;

// The state of one track action menu. Give it the ids of the tracks, in the order they play;
// `build` (when the menu opens) takes the tracks as they are then, and every later call acts
// on those.
class TrackActions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList trackIds READ trackIds WRITE setTrackIds NOTIFY trackIdsChanged)
  // Per entry: action (its name), label, icon, filled.
  Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
  // The collections of the "Collections" submenu, per collection: id, title, marked.
  Q_PROPERTY(QVariantList collections READ collections NOTIFY entriesChanged)
  // The stars the rating entry shows for the built tracks.
  Q_PROPERTY(int rating READ rating NOTIFY entriesChanged)
  Q_PROPERTY(int trackCount READ trackCount NOTIFY entriesChanged)
  // Whether the collections' marks follow the collections; `build` starts it, the menu ends it
  // when it closes.
  Q_PROPERTY(bool watching READ watching WRITE setWatching NOTIFY watchingChanged)

 public:
  explicit TrackActions(QObject* parent = nullptr);
  // Follows `container` (the root container when null).
  explicit TrackActions(platform::ProviderContainer* container, QObject* parent = nullptr);
  ~TrackActions() override;

  QVariantList trackIds() const { return trackIds_; }
  void setTrackIds(const QVariantList& ids);
  QVariantList entries() const;
  QVariantList collections() const;
  const QList<CollectionChoice>& builtCollections() const { return collections_; }
  int rating() const { return shownRating(tracks_); }
  int trackCount() const { return int(tracks_.size()); }
  const QList<TrackActionEntry>& builtEntries() const { return entries_; }
  const std::vector<Track>& builtTracks() const { return tracks_; }
  bool watching() const { return watching_; }
  void setWatching(bool watching);

  // Takes the tracks of `trackIds` from the catalogue (ids it does not hold are left out) and
  // makes the entries for them.
  Q_INVOKABLE void build();
  // Runs the entry of that action name on the built tracks; failures reach the global error
  // handling.
  Q_INVOKABLE void trigger(const QString& action);
  // A click on star `star` of the rating entry.
  Q_INVOKABLE void rate(int star);
  // "Create new collection": a collection of the built tracks, whose page then opens in the
  // section that is current once the dialogs and full-window pages are closed.
  Q_INVOKABLE void createCollection();
  // A collection entry: removes the tracks from a marked collection, adds them to another.
  Q_INVOKABLE void chooseCollection(qint64 id);

  // The same, awaitable.
  QCoro::Task<void> run(TrackAction action);
  QCoro::Task<void> rateTracks(int star);
  QCoro::Task<qint64> createCollectionOfTracks();
  QCoro::Task<void> toggleCollection(qint64 id);

 signals:
  void trackIdsChanged();
  void entriesChanged();
  void watchingChanged();

 private:
  QCoro::Task<void> goToAlbum(qint64 trackId);
  void showCollections(const platform::AsyncValue<PlaylistsMap>& value);

  platform::ProviderContainer* container_ = nullptr;
  QVariantList trackIds_;
  std::vector<Track> tracks_;
  QList<TrackActionEntry> entries_;
  QList<CollectionChoice> collections_;
  platform::Subscription collectionsSub_;
  bool watching_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sorvella
