// One album: its tracks in album order and the metadata gathered from them.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/index_iterator.h"
#include "core/tagged_properties.h"
#include "core/text_sets.h"
#include "db/tables/tracks_table.h"
#include "state/album_key.h"

namespace sorvella {

// The read-only tracks of an album. The albums of one catalogue load read their tracks in
// place from the block the catalogue's track map holds (the album's positions in it, in album
// order); an album made on its own owns its tracks.
class AlbumTracks {
 public:
  AlbumTracks() = default;
  // The tracks at `positions` (or, when empty, the first `count`) of the storage that `base`
  // points into; `base` keeps that storage alive.
  AlbumTracks(std::shared_ptr<const Track> base, QList<qint32> positions)
      : base_(std::move(base)), positions_(std::move(positions)), count_(positions_.size()) {}
  AlbumTracks(std::shared_ptr<const Track> base, qsizetype count)
      : base_(std::move(base)), count_(count) {}
  static AlbumTracks of(std::vector<Track> tracks);

  qsizetype size() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  const Track& operator[](qsizetype i) const {
    return base_.get()[positions_.isEmpty() ? i : positions_[i]];
  }
  const Track& front() const { return (*this)[0]; }

  const Track& at(qsizetype i) const { return (*this)[i]; }

  using const_iterator = IndexIterator<AlbumTracks, Track>;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, count_}; }
  std::vector<Track> toVector() const { return {begin(), end()}; }

  bool operator==(const AlbumTracks& o) const;
  QString toString() const;

 private:
  std::shared_ptr<const Track> base_;
  QList<qint32> positions_;
  qsizetype count_ = 0;
};

struct Album {
  Q_GADGET
  Q_PROPERTY(QString title MEMBER title CONSTANT)
  Q_PROPERTY(QString keyAlbum READ keyAlbum CONSTANT)
  Q_PROPERTY(QString keyArtist READ keyArtist CONSTANT)
  Q_PROPERTY(qint64 playCount MEMBER playCount CONSTANT)
  Q_PROPERTY(QVariant year READ yearVariant CONSTANT)
  Q_PROPERTY(QVariant rating READ ratingVariant CONSTANT)
  Q_PROPERTY(QStringList allArtists READ allArtistList CONSTANT)
  Q_PROPERTY(QStringList genres READ genreList CONSTANT)
  Q_PROPERTY(QList<qint64> trackIds READ trackIds CONSTANT)
  Q_PROPERTY(int trackCount READ trackCount CONSTANT)

 public:
  AlbumKey key;
  CaseInsensitiveSet albumArtists;
  CaseInsensitiveSet allArtists;
  CaseInsensitiveSet artists;
  QDateTime createdAt;
  CaseInsensitiveSet composers;
  CaseInsensitiveSet genres;
  CaseInsensitiveSet labels;
  QDateTime lastModified;
  CaseInsensitiveSet performers;
  qint64 playCount = 0;
  QString title;
  AlbumTracks tracks;
  CaseInsensitiveSet works;
  TextSet years;
  std::optional<QDateTime> lastPlayed;
  std::optional<QDateTime> favoriteAt;
  std::optional<double> rating;
  std::optional<qint64> year;

  // The album of `tracks` (all tracks of one album key, not empty; throws
  // std::invalid_argument for none). `splitCharacters` empty: tags are not split.
  static Album fromTracks(std::span<const Track> tracks, bool groupByAlbumArtist,
                          const QString& splitCharacters);
  // The same for tracks already in album order, given with their album key, with a shared
  // cache of tag texts.
  static Album fromOrdered(AlbumKey key, AlbumTracks ordered, TagTextCache& cache);
  // A new placeholder: empty key, title and sets, no tracks, both dates now.
  static Album nullAlbum();

  // Whether the lower-cased term is in the key's album text or in a value of `allArtists`,
  // `composers` or `performers`, lower-cased. The empty term matches every album.
  bool matchesTerm(const QString& term) const;
  // More than one distinct `artist` text among the tracks, compared exactly.
  bool isMultiArtist() const;
  bool isMultiComposer() const { return composers.size() > 1; }
  QList<qint64> trackIds() const;

  // The artist sort key: accentInsensitiveSortValue of the first member of `allArtists` (or of
  // the empty text), worked out once when the album is made.
  const QString& artistSortKey() const { return artistSortKey_; }

  bool operator==(const Album& o) const;
  friend size_t qHash(const Album& album, size_t seed = 0) { return album.hash(seed); }
  QString toString() const;

 private:
  QString keyAlbum() const { return key.album; }
  QString keyArtist() const { return key.artist; }
  QVariant yearVariant() const { return year ? QVariant(*year) : QVariant(); }
  QVariant ratingVariant() const { return rating ? QVariant(*rating) : QVariant(); }
  QStringList allArtistList() const { return allArtists.values(); }
  QStringList genreList() const { return genres.values(); }
  int trackCount() const { return int(tracks.size()); }
  void computeArtistSortKey();
  size_t hash(size_t seed) const;

  QString artistSortKey_;
};

}  // namespace sorvella

Q_DECLARE_METATYPE(sorvella::Album)

template <>
struct std::hash<sorvella::Album> {
  size_t operator()(const sorvella::Album& a) const noexcept { return qHash(a); }
};
