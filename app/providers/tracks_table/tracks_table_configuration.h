// The tracks table's configuration: the shown columns with their flex widths, left to right,
// and the sort keys. One value for every tracks-table view; stored in the settings row as
// compact JSON. The edits are pure functions that return the next configuration.
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <stdexcept>

#include "core/sort_mode.h"

namespace sorvella {

enum class TrackTableColumn {
  filename,
  artist,
  album,
  title,
  discNumber,
  trackNumber,
  format,
  genre,
  label,
  year,
  rating,
  lastModified,
  mostPlayed,
  comment,
  bitrate,
  sampleRate,
  duration,
};

inline constexpr int kTrackTableColumnCount = 17;

// Every column, in declaration order.
const std::array<TrackTableColumn, kTrackTableColumnCount>& allTrackTableColumns();
// The name of a column in the stored form ("discNumber").
QString trackTableColumnName(TrackTableColumn column);
std::optional<TrackTableColumn> trackTableColumnFromName(QStringView name);

struct TrackTableColumnWidth {
  TrackTableColumn column = TrackTableColumn::artist;
  qint64 width = 0;  // a flex weight, not pixels

  bool operator==(const TrackTableColumnWidth&) const = default;
  QString toString() const;
  // Hashes are hidden friends, so they never hide the global qHash overloads in this namespace.
  friend size_t qHash(const TrackTableColumnWidth& c, size_t seed = 0) {
    return qHashMulti(seed, int(c.column), c.width);
  }
};

struct TrackTableColumnSort {
  TrackTableColumn column = TrackTableColumn::artist;
  SortMode mode = SortMode::asc;

  bool operator==(const TrackTableColumnSort&) const = default;
  QString toString() const;
  friend size_t qHash(const TrackTableColumnSort& s, size_t seed = 0) {
    return qHashMulti(seed, int(s.column), int(s.mode));
  }
};

// A stored configuration that cannot be used: not JSON, the wrong shape, or contents that the
// edits could never have produced (a column twice, a width below 1).
class TracksTableConfigurationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TracksTableConfiguration {
 public:
  // The largest width a stored configuration may hold; far above anything the edits make,
  // and small enough that sums of 17 of them stay exact.
  static constexpr qint64 kMaxStoredWidth = 1'000'000'000;
  // The width of a column shown again through the chooser.
  static constexpr qint64 kShownColumnWidth = 2000;
  // No column is resized below this many pixels' worth of width.
  static constexpr double kMinColumnPixels = 30.0;

  TracksTableConfiguration() = default;
  TracksTableConfiguration(QList<TrackTableColumnWidth> columns, QList<TrackTableColumnSort> sort)
      : columns_(std::move(columns)), sort_(std::move(sort)) {}

  static const TracksTableConfiguration& defaultConfiguration();

  const QList<TrackTableColumnWidth>& columns() const { return columns_; }
  const QList<TrackTableColumnSort>& sort() const { return sort_; }
  qint64 totalWidth() const;
  // Position of a shown column, or -1.
  int indexOf(TrackTableColumn column) const;
  // The sort key of a column, when it is one.
  std::optional<TrackTableColumnSort> sortOf(TrackTableColumn column) const;

  // Builds a configuration from a decoded stored object. Throws TracksTableConfigurationError
  // when a member is missing or of the wrong type, or a column or mode name is unknown.
  // Widths are JSON numbers whose integer part (toward zero) is taken; other members are
  // ignored. Contents are not checked here (see fromStoredText).
  static TracksTableConfiguration fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  // The stored form:
  // {"columns":[{"column":"artist","width":5000},...],"sort":[{"column":"artist","mode":"asc"}]}
  QString toJsonText() const;

  // The configuration a stored text stands for: the default when it has no columns. Throws
  // TracksTableConfigurationError when the text is not a JSON object of the stored shape, or
  // when it holds a column twice (among the columns, or among the sort keys) or a width
  // outside 1..kMaxStoredWidth.
  static TracksTableConfiguration fromStoredText(const QString& text);

  // ---- the edits; each returns the next configuration (equal to this one when nothing changes)

  // Moves a separator: `index` is the column on its left, `tableWidth` the laid-out width of
  // the table in pixels, `dx` one drag update in pixels. The flex units move from the right
  // column to the left one (or back), keeping both at least kMinColumnPixels wide.
  TracksTableConfiguration resized(int index, double tableWidth, double dx) const;
  // Hides a shown column (never the last one), or appends a hidden one at kShownColumnWidth.
  TracksTableConfiguration toggled(TrackTableColumn column) const;
  // Moves `dragged` to the position `target` has; nothing when either is hidden.
  TracksTableConfiguration dropped(TrackTableColumn dragged, TrackTableColumn target) const;
  // A click on a column's header; `extend` is whether Shift was held.
  TracksTableConfiguration sortedBy(TrackTableColumn column, bool extend) const;

  bool operator==(const TracksTableConfiguration&) const = default;
  QString toString() const;
  friend size_t qHash(const TracksTableConfiguration& c, size_t seed = 0) {
    return qHashMulti(seed, qHashRange(c.columns_.begin(), c.columns_.end()),
                      qHashRange(c.sort_.begin(), c.sort_.end()));
  }

 private:
  QList<TrackTableColumnWidth> columns_;
  QList<TrackTableColumnSort> sort_;
};

}  // namespace sorvella

Q_DECLARE_METATYPE(sorvella::TracksTableConfiguration)
