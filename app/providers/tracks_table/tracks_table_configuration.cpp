/*
 * Turns the layout of a tracks table (its shown columns, their relative widths and its sort keys)
 * into stored JSON text and back, and computes the layout that follows a drag, a header click or a
 * column toggle. Stored text is parsed first, then checked element by element by the require
 * helpers, then checked for repeated columns; whatever does not fit ends in one exception type.
 * The edits never change the object they are called on: they copy a list, alter the copy and build
 * a new configuration, or return an equal one when the edit does not apply.
 */
#include "providers/tracks_table/tracks_table_configuration.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>
#include <cmath>

namespace sorvella {

namespace {

// Indexed by the enum's value, so the order here must match the declaration order of
// TrackTableColumn. These texts are also what gets stored: after renaming one, configurations
// saved under the old name are refused as an unknown column.
constexpr std::array<const char*, kTrackTableColumnCount> kColumnNames = {
    "filename",   "artist",  "album",   "title",      "discNumber", "trackNumber",
    "format",     "genre",   "label",   "year",       "rating",     "lastModified",
    "mostPlayed", "comment", "bitrate", "sampleRate", "duration",
};

// Being noreturn, it lets the helpers below use a value straight after the check that calls it.
[[noreturn]] void fail(const QString& what) {
  throw TracksTableConfigurationError(("Stored tracks-table configuration: " + what).toStdString());
}

QJsonArray requireArray(const QJsonObject& json, const char* member) {
  const QJsonValue v = json.value(QLatin1String(member));
  // A member that is present but null is not undefined, so it is reported by the next check as not
  // being an array.
  if (v.isUndefined()) fail(QStringLiteral("member \"%1\" is missing").arg(member));
  if (!v.isArray()) fail(QStringLiteral("member \"%1\" is not an array").arg(member));
  return v.toArray();
}

QJsonObject requireObject(const QJsonValue& v, const char* member) {
  if (!v.isObject()) fail(QStringLiteral("an element of \"%1\" is not an object").arg(member));
  return v.toObject();
}

TrackTableColumn requireColumn(const QJsonObject& element) {
  const QJsonValue v = element.value(QLatin1String("column"));
  if (!v.isString()) fail(QStringLiteral("an element has no \"column\" text"));
  auto column = trackTableColumnFromName(v.toString());
  if (!column) fail(QStringLiteral("unknown column \"%1\"").arg(v.toString()));
  return *column;
}

// The integer part of a stored width, toward zero; out-of-range values are refused here so
// that no conversion of a huge or non-finite number to an integer ever happens.
qint64 requireWidth(const QJsonObject& element) {
  const QJsonValue v = element.value(QLatin1String("width"));
  if (!v.isDouble()) fail(QStringLiteral("an element has no numeric \"width\""));
  // The fraction goes before the range check: 0.9 becomes 0 and is refused, while 1000000000.5
  // becomes 1000000000 and still passes.
  const double d = std::trunc(v.toDouble());
  if (!std::isfinite(d) || d < 1.0 || d > double(TracksTableConfiguration::kMaxStoredWidth)) {
    fail(QStringLiteral("width %1 is out of range").arg(v.toDouble()));
  }
  return qint64(d);
}

SortMode requireMode(const QJsonObject& element) {
  const QJsonValue v = element.value(QLatin1String("mode"));
  if (!v.isString()) fail(QStringLiteral("a sort element has no \"mode\" text"));
  const auto mode = sortModeFromName(v.toString());
  if (!mode) fail(QStringLiteral("unknown sort mode \"%1\"").arg(v.toString()));
  return *mode;
}

}  // namespace

const std::array<TrackTableColumn, kTrackTableColumnCount>& allTrackTableColumns() {
  static const auto all = [] {
    std::array<TrackTableColumn, kTrackTableColumnCount> a{};
    // Relies on the enumerators running from 0 without gaps or explicit values.
    for (int i = 0; i < kTrackTableColumnCount; ++i) a[size_t(i)] = TrackTableColumn(i);
    return a;
  }();
  return all;
}

QString trackTableColumnName(TrackTableColumn column) {
  return QString::fromLatin1(kColumnNames[size_t(column)]);
}

// The match is exact and case-sensitive; an unknown name gives nullopt, and requireColumn turns
// that into an error.
std::optional<TrackTableColumn> trackTableColumnFromName(QStringView name) {
  for (int i = 0; i < kTrackTableColumnCount; ++i) {
    if (name == QLatin1String(kColumnNames[size_t(i)])) return TrackTableColumn(i);
  }
  return std::nullopt;
}

QString TrackTableColumnWidth::toString() const {
  return "TrackTableColumnWidth(column: TrackTableColumn." + trackTableColumnName(column) +
         ", width: " + QString::number(width) + ")";
}

QString TrackTableColumnSort::toString() const {
  return "TrackTableColumnSort(column: TrackTableColumn." + trackTableColumnName(column) +
         ", mode: " + sorvella::toString(mode) + ")";
}

const TracksTableConfiguration& TracksTableConfiguration::defaultConfiguration() {
  // The weights add up to 21000, so title takes 8000/21000 of the width, about 38%.
  static const TracksTableConfiguration config({{TrackTableColumn::artist, 5000},
                                                {TrackTableColumn::album, 5000},
                                                {TrackTableColumn::title, 8000},
                                                {TrackTableColumn::duration, 1000},
                                                {TrackTableColumn::format, 1000},
                                                {TrackTableColumn::bitrate, 1000}},
                                               {{TrackTableColumn::artist, SortMode::asc}});
  return config;
}

qint64 TracksTableConfiguration::totalWidth() const {
  // 17 columns at the largest stored width make 17,000,000,000, more than 32 bits hold, hence the
  // 64-bit sum.
  qint64 sum = 0;
  for (const auto& c : columns_) sum += c.width;
  return sum;
}

int TracksTableConfiguration::indexOf(TrackTableColumn column) const {
  for (int i = 0; i < columns_.size(); ++i) {
    if (columns_[i].column == column) return i;
  }
  return -1;
}

std::optional<TrackTableColumnSort> TracksTableConfiguration::sortOf(
    TrackTableColumn column) const {
  for (const auto& s : sort_) {
    if (s.column == column) return s;
  }
  return std::nullopt;
}

// The order of both arrays is kept: columns run left to right, and sort keys keep their sequence.
// Repeated columns and an empty column list get through here; fromStoredText deals with them.
TracksTableConfiguration TracksTableConfiguration::fromJson(const QJsonObject& json) {
  const QJsonArray columnsJson = requireArray(json, "columns");
  const QJsonArray sortJson = requireArray(json, "sort");
  QList<TrackTableColumnWidth> columns;
  columns.reserve(columnsJson.size());
  for (const QJsonValue& v : columnsJson) {
    const QJsonObject element = requireObject(v, "columns");
    const TrackTableColumn column = requireColumn(element);
    columns.append({column, requireWidth(element)});
  }
  QList<TrackTableColumnSort> sort;
  sort.reserve(sortJson.size());
  for (const QJsonValue& v : sortJson) {
    const QJsonObject element = requireObject(v, "sort");
    const TrackTableColumn column = requireColumn(element);
    sort.append({column, requireMode(element)});
  }
  return TracksTableConfiguration(std::move(columns), std::move(sort));
}

QJsonObject TracksTableConfiguration::toJson() const {
  QJsonArray columns;
  for (const auto& c : columns_) {
    columns.append(QJsonObject{{"column", trackTableColumnName(c.column)}, {"width", c.width}});
  }
  QJsonArray sort;
  for (const auto& s : sort_) {
    sort.append(QJsonObject{{"column", trackTableColumnName(s.column)}, {"mode", nameOf(s.mode)}});
  }
  return QJsonObject{{"columns", columns}, {"sort", sort}};
}

// Written by hand: the member order is part of the stored form, and every text in it is a
// fixed ASCII name that needs no escaping.
QString TracksTableConfiguration::toJsonText() const {
  QString out = QStringLiteral("{\"columns\":[");
  for (int i = 0; i < columns_.size(); ++i) {
    if (i > 0) out += u',';
    out += "{\"column\":\"" + trackTableColumnName(columns_[i].column) +
           "\",\"width\":" + QString::number(columns_[i].width) + u'}';
  }
  out += QStringLiteral("],\"sort\":[");
  for (int i = 0; i < sort_.size(); ++i) {
    if (i > 0) out += u',';
    out += "{\"column\":\"" + trackTableColumnName(sort_[i].column) + "\",\"mode\":\"" +
           nameOf(sort_[i].mode) + "\"}";
  }
  out += QStringLiteral("]}");
  return out;
}

TracksTableConfiguration TracksTableConfiguration::fromStoredText(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) fail("not JSON: " + error.errorString());
  if (!doc.isObject()) fail(QStringLiteral("not a JSON object"));
  TracksTableConfiguration config = fromJson(doc.object());
  // The default replaces the whole configuration, so sort keys stored beside an empty column list
  // are dropped too, without being checked for repeats.
  if (config.columns_.isEmpty()) return defaultConfiguration();

  std::array<bool, kTrackTableColumnCount> seen{};
  for (const auto& c : config.columns_) {
    // exchange marks the column and returns the earlier mark, so the second occurrence is the one
    // that fails.
    if (std::exchange(seen[size_t(c.column)], true)) {
      fail("column \"" + trackTableColumnName(c.column) + "\" is shown twice");
    }
  }
  // Cleared because a column may be both shown and a sort key; only a repeat within one list is an
  // error.
  seen = {};
  for (const auto& s : config.sort_) {
    if (std::exchange(seen[size_t(s.column)], true)) {
      fail("column \"" + trackTableColumnName(s.column) + "\" is a sort key twice");
    }
  }
  return config;
}

TracksTableConfiguration TracksTableConfiguration::resized(int index, double tableWidth,
                                                           double dx) const {
  // A table that is not laid out (width 0) or a non-number moves nothing.
  if (!(tableWidth > 0.0) || !std::isfinite(tableWidth) || !std::isfinite(dx)) return *this;
  // The last column has no right neighbour to trade width with.
  if (index < 0 || index + 1 >= columns_.size()) return *this;
  // Flex units per pixel. With a total of 21000 on a table 1050 pixels wide, r is 20: a drag of
  // 10.4 pixels gives a delta of 208, and the floor of 30 pixels is 600 units.
  const double r = double(totalWidth()) / tableWidth;
  const double delta = std::trunc(dx * r);
  const double floor = r * kMinColumnPixels;
  // What one column gains the other loses, so the total, and with it the scale r, stays the same:
  // 5000 and 5000 become 5208 and 4792. A step that would take either below the floor is refused
  // whole, not shortened to fit.
  const double newLeft = double(columns_[index].width) + delta;
  const double newRight = double(columns_[index + 1].width) - delta;
  // Both columns keep the floor; that also bounds delta by the widths, so the conversions
  // below are exact.
  if (!std::isfinite(delta) || newRight < floor || newLeft < floor) return *this;
  if (delta == 0.0) return *this;
  QList<TrackTableColumnWidth> columns = columns_;
  columns[index].width = qint64(newLeft);
  columns[index + 1].width = qint64(newRight);
  return TracksTableConfiguration(std::move(columns), sort_);
}

// The sort keys are passed on untouched, so a hidden column can remain a sort key.
TracksTableConfiguration TracksTableConfiguration::toggled(TrackTableColumn column) const {
  const int at = indexOf(column);
  QList<TrackTableColumnWidth> columns = columns_;
  if (at >= 0) {
    // The last column stays: a configuration stored without columns would be read back as the
    // default.
    if (columns.size() == 1) return *this;
    columns.removeAt(at);
  } else {
    columns.append({column, kShownColumnWidth});
  }
  return TracksTableConfiguration(std::move(columns), sort_);
}

TracksTableConfiguration TracksTableConfiguration::dropped(TrackTableColumn dragged,
                                                           TrackTableColumn target) const {
  const int a = indexOf(dragged);
  const int b = indexOf(target);
  if (a < 0 || b < 0 || a == b) return *this;
  QList<TrackTableColumnWidth> columns = columns_;
  const TrackTableColumnWidth entry = columns.takeAt(a);
  // b was found before the removal, so the entry ends up at the target's old position: after the
  // target when dragged right, before it when dragged left. In artist, album, title, dropping
  // artist on title gives album, title, artist; dropping title on artist gives title, artist,
  // album. b is at most the shortened list's size, which insert accepts as appending.
  columns.insert(b, entry);
  return TracksTableConfiguration(std::move(columns), sort_);
}

// With keys artist asc, album asc, a plain click on album leaves album desc alone; with extend it
// gives artist asc, album desc. An extended click on title, not yet a key, adds title asc at the
// end.
TracksTableConfiguration TracksTableConfiguration::sortedBy(TrackTableColumn column,
                                                            bool extend) const {
  int at = -1;
  for (int i = 0; i < sort_.size(); ++i) {
    if (sort_[i].column == column) {
      at = i;
      break;
    }
  }
  auto flipped = [](SortMode m) { return m == SortMode::asc ? SortMode::desc : SortMode::asc; };
  QList<TrackTableColumnSort> sort;
  if (!extend) {
    sort.append({column, at < 0 ? SortMode::asc : flipped(sort_[at].mode)});
  } else if (at < 0) {
    sort = sort_;
    sort.append({column, SortMode::asc});
  } else {
    sort = sort_;
    // Flipped where it stands, so the key keeps its rank among the others.
    sort[at].mode = flipped(sort[at].mode);
  }
  return TracksTableConfiguration(columns_, std::move(sort));
}

// Not the stored form: fromStoredText refuses this text as not being JSON.
QString TracksTableConfiguration::toString() const {
  QStringList columns;
  for (const auto& c : columns_) columns << c.toString();
  QStringList sort;
  for (const auto& s : sort_) sort << s.toString();
  return "TracksTableConfiguration(columns: [" + columns.join(", ") + "], sort: [" +
         sort.join(", ") + "])";
}

}  // namespace sorvella
