// The global search: the query (`globalSearchQueryProvider`: the text and the chosen result
// types) and its results over the loaded catalogue (`globalSearchProvider`): albums, artists,
// composers, labels and tracks. The texts searched are folded (lower case, accents removed)
// once per catalogue in `globalSearchIndexProvider`, so a keystroke costs one capped pass.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "platform/reactive/reactive.h"
#include "providers/aggregates.h"
#include "state/album.h"
#include "state/tracks_state.h"

namespace sorvella {

enum class GlobalSearchResultType { albums, artists, composers, labels, tracks };
inline constexpr int kGlobalSearchResultTypeCount = 5;

// "albums", "artists", ...
QString nameOf(GlobalSearchResultType type);
std::optional<GlobalSearchResultType> globalSearchResultTypeFromName(const QString& name);

struct GlobalSearchQueryState {
  QSet<GlobalSearchResultType> resultTypes;  // empty: all five
  QString search;                            // as typed

  bool operator==(const GlobalSearchQueryState&) const = default;
  QString toString() const;
};

class GlobalSearchQuery : public platform::Notifier<GlobalSearchQueryState> {
 public:
  GlobalSearchQueryState build(platform::Ref& ref) override;
  // Sets a new query; a field left out keeps its value.
  void updateQuery(std::optional<QSet<GlobalSearchResultType>> resultTypes = std::nullopt,
                   std::optional<QString> search = std::nullopt);
};

struct GlobalSearchResults {
  QList<Album> albums;
  QStringList artists;
  QStringList composers;
  QStringList labels;
  QList<Track> tracks;

  static const GlobalSearchResults& empty();
  bool isEmpty() const;
  bool operator==(const GlobalSearchResults&) const = default;
  QString toString() const;
};

// How many results each searched type gives: 40 shared among the types searched, rounded up.
int globalSearchLimit(int searchedTypes);

// The folded texts of one catalogue.
class GlobalSearchIndex {
 public:
  GlobalSearchIndex(AlbumMap albums, TrackMap tracks, const AggregateCounts& artists,
                    const AggregateCounts& composers, const AggregateCounts& labels);

  // Where the results of a query lie: places in the index's album and track maps, and names.
  struct Matches {
    std::vector<qsizetype> albums;
    QStringList artists;
    QStringList composers;
    QStringList labels;
    std::vector<qsizetype> tracks;
  };
  // The matches of `query` (not blank), each type capped at its limit, in catalogue order.
  Matches match(const GlobalSearchQueryState& query) const;
  // The results of those matches with the values of `albums` and `tracks`: later values of the
  // catalogue this index was made of, whose searched texts are the same (a play or a rating
  // changed only what the index does not search). Maps of another load give the index's own.
  GlobalSearchResults resultsOf(const Matches& matches, const AlbumMap& albums,
                                const TrackMap& tracks) const;
  // The results of `query` with the index's own values.
  GlobalSearchResults search(const GlobalSearchQueryState& query) const;

  // The form both sides of a match take: lower case, accents removed.
  static QString fold(const QString& text);

 private:
  struct Names {
    QStringList values;
    std::vector<QString> folded;
  };
  static Names namesOf(const AggregateCounts& counts);
  static QStringList matchingNames(const Names& names, const QString& term, int limit);

  AlbumMap albums_;
  TrackMap tracks_;
  // Per album, in map order: its title, artists, composers and performers.
  std::vector<std::vector<QString>> albumTexts_;
  std::vector<QString> trackTitles_;  // in track-map order
  Names artists_;
  Names composers_;
  Names labels_;
};

QCoro::Task<std::shared_ptr<const GlobalSearchIndex>> buildGlobalSearchIndex(platform::Ref& ref);

inline const auto globalSearchQueryProvider =
    platform::NotifierProvider<GlobalSearchQuery>::keepAlive("globalSearchQueryProvider");

inline const auto globalSearchIndexProvider =
    platform::FutureProvider<std::shared_ptr<const GlobalSearchIndex>>::autoDispose(
        "globalSearchIndexProvider", &buildGlobalSearchIndex);

// The results hand out the catalogue's values as they are now: a play or a rating, which the
// index does not search, takes the matches found before and gives them their current values.
class GlobalSearch : public platform::AsyncNotifier<GlobalSearchResults> {
 public:
  QCoro::Task<GlobalSearchResults> build(platform::Ref& ref) override;

 private:
  struct Found {
    std::shared_ptr<const GlobalSearchIndex> index;
    GlobalSearchQueryState query;
    GlobalSearchIndex::Matches matches;
  };
  std::optional<Found> found_;
};

inline const auto globalSearchProvider =
    platform::AsyncNotifierProvider<GlobalSearch>::autoDispose("globalSearchProvider");

}  // namespace sorvella
