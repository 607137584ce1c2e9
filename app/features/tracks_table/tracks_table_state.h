// The state of each tracks-table view (search text, selection, range anchor) and the rows
// it shows: `tracksTableProvider(tableKey)`, `filteredTracksProvider(filter)` and
// `tracksTableSelectedTracksProvider(tableKey)`.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "db/tables/tracks_table.h"
#include "features/tracks_table/tracks_table_key.h"
#include "platform/reactive/reactive.h"
#include "providers/tracks_table/tracks_table_index_provider.h"
#include "providers/tracks_table/tracks_table_rows.h"

namespace sorvella {

struct TracksFilter {
  QString search;  // as typed; empty shows every track

  bool operator==(const TracksFilter&) const = default;
  QString toString() const { return "TracksFilter(search: " + search + ")"; }
  friend size_t qHash(const TracksFilter& f, size_t seed = 0) { return ::qHash(f.search, seed); }
};

}  // namespace sorvella

template <>
struct std::hash<sorvella::TracksFilter> {
  size_t operator()(const sorvella::TracksFilter& f) const noexcept { return qHash(f); }
};

namespace sorvella {

struct TracksTableState {
  TracksFilter filter;
  QList<qint64> selectedIds;  // ascending, no repeats
  TracksTableKey tabelKey;
  // The anchor of Shift-click range selection, kept as the track it was set on: its row is
  // looked up at the click, so a re-sort or a reload never extends from an unrelated row.
  std::optional<qint64> lastSelectedId;

  bool isSelected(qint64 id) const;
  bool operator==(const TracksTableState&) const = default;
  QString toString() const;
};

// Hands tracks to the play queue (`AppState::setTracks` with its defaults): the queue becomes
// them and plays from the first, from its start. Not awaited; tests replace it.
using PlayTracks = std::function<void(const QList<Track>&)>;
extern const platform::Provider<PlayTracks> tracksTablePlayTracksProvider;

class TracksTable : public platform::Notifier<TracksTableState> {
 public:
  explicit TracksTable(TracksTableKey key) : key_(key) {}
  TracksTableState build(platform::Ref& ref) override;

  // A click (the first press of a series) on a row; reads Shift and Ctrl at this moment.
  void onClickTrack(int index);
  // A double click: plays the row and up to 100 rows after it. A position that is not a row
  // (a click racing a reload) is ignored.
  void playFromIndex(int index);
  // Plays up to 100 tracks drawn at random from the rows, repeats dropped.
  void playRandomTracks();
  // Deletes the selected tracks that are among the current rows (audio files, then catalogue
  // rows), then clears the selection. A failure reaches the caller; the selection then stays.
  QCoro::Task<void> performDelete();
  void deselectAll();
  void setSearch(const QString& text);

  // The latest rows of the current filter; empty when the list holds no data.
  TrackRows currentRows();
  // The ids of the selected tracks that are among the current rows, ascending: what the
  // user sees selected. A track that a reload has taken out of the rows stays in the
  // selection but is never acted on.
  QList<qint64> visibleSelectedIds();

 private:
  TracksTableKey key_;
};

inline const auto tracksTableProvider =
    platform::NotifierProviderFamily<TracksTable, TracksTableKey>::autoDispose(
        "tracksTableProvider");

QList<Track> buildSelectedTracks(platform::Ref& ref, const TracksTableKey& key);

// The rows for a search text, in table order; shared by every view showing that text. Rows of
// an index patched from the last one keep their order unless a changed track changed a value
// the sort orders by; then they are sorted again on a worker.
class FilteredTracks : public platform::AsyncNotifier<TrackRows> {
 public:
  explicit FilteredTracks(TracksFilter filter) : filter_(std::move(filter)) {}
  QCoro::Task<TrackRows> build(platform::Ref& ref) override;

 private:
  struct Made {
    TrackRows rows;
    QList<TrackTableColumnSort> sort;
  };
  TracksFilter filter_;
  std::optional<Made> made_;
};
inline const auto filteredTracksProvider =
    platform::AsyncNotifierProviderFamily<FilteredTracks, TracksFilter>::autoDispose(
        "filteredTracksProvider");

// The selected tracks of a table, in ascending id order; ids without a catalogue track skipped.
inline const auto tracksTableSelectedTracksProvider =
    platform::ProviderFamily<QList<Track>, TracksTableKey>::autoDispose(
        "tracksTableSelectedTracksProvider", buildSelectedTracks);

}  // namespace sorvella
