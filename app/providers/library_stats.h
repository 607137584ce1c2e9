// `libraryStatsProvider`: the summary of the catalogue that the library screen shows: per audio
// format the number of files, their total size and their mean bitrate, the totals, and the
// numbers of albums, artists, genres and labels. Computed from the loaded catalogue and its
// albums (one pass over each, no query of its own), again whenever either changes.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "platform/reactive/reactive.h"

namespace sorvella {

// A map from format to a value that iterates in the order the formats were first added.
template <typename V>
class FormatMap {
 public:
  const QList<QString>& keys() const { return keys_; }
  qsizetype size() const { return keys_.size(); }
  bool contains(const QString& format) const { return values_.contains(format); }
  V value(const QString& format, V fallback = V()) const { return values_.value(format, fallback); }
  // Adds `amount` to the format's value, which starts from V() for a new format.
  void add(const QString& format, V amount) {
    auto it = values_.find(format);
    if (it == values_.end()) {
      keys_.append(format);
      values_.insert(format, amount);
    } else {
      *it += amount;
    }
  }
  void set(const QString& format, V value) {
    if (!values_.contains(format)) keys_.append(format);
    values_.insert(format, value);
  }
  bool operator==(const FormatMap& o) const { return keys_ == o.keys_ && values_ == o.values_; }

 private:
  QList<QString> keys_;
  QHash<QString, V> values_;
};

struct LibraryStats {
  FormatMap<double> bitrateByFormat;  // mean bitrate of each format's tracks
  qint64 countAlbums = 0;
  qint64 countArtists = 0;  // distinct lower-cased artist names over every album's artists
  FormatMap<qint64> countByFormat;
  qint64 countGenres = 0;
  qint64 countLabels = 0;
  qint64 countTracks = 0;
  FormatMap<qint64> sizeByFormat;  // bytes
  double totalBitrate = 0;         // mean over all tracks; 0 without tracks
  qint64 totalCount = 0;
  qint64 totalSize = 0;  // bytes

  bool operator==(const LibraryStats&) const = default;
};

namespace library_stats {
QCoro::Task<LibraryStats> build(platform::Ref& ref);
}

inline const auto libraryStatsProvider = platform::FutureProvider<LibraryStats>::autoDispose(
    "libraryStatsProvider", &library_stats::build);

}  // namespace sorvella
