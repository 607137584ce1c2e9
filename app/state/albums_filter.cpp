/*
 * Converts album filters between their typed form, a variant map and text, and hashes them.
 * Reading goes through mapOf and three small typed readers, which turn a missing or null entry
 * into an absent condition. Writing leaves absent conditions out, so they come back as absent.
 * Sort fields use one name table in both directions.
 */
#include "state/albums_filter.h"

#include <QJSValue>
#include <QStringList>
#include <array>

namespace sorvella {

namespace {

// Each name is paired with its field, so the order of the enum does not matter here. A field
// without an entry gets an empty name and cannot be found by name.
constexpr std::array<std::pair<MusicSortField, const char*>, 9> kFields{{
    {MusicSortField::album, "album"},
    {MusicSortField::artist, "artist"},
    {MusicSortField::lastAdded, "lastAdded"},
    {MusicSortField::lastModified, "lastModified"},
    {MusicSortField::lastPlayed, "lastPlayed"},
    {MusicSortField::mostPlayed, "mostPlayed"},
    {MusicSortField::rating, "rating"},
    {MusicSortField::title, "title"},
    {MusicSortField::year, "year"},
}};

QString text(const std::optional<QString>& v) {
  return v ? *v : QStringLiteral("null");
}
QString text(const std::optional<qint64>& v) {
  return v ? QString::number(*v) : QStringLiteral("null");
}
QString text(const std::optional<TextSet>& v) {
  return v ? v->toString() : QStringLiteral("null");
}

// An absent value hashes to 0 and a present one with the fixed seed 1; the caller's seed enters
// when hash() combines the results.
template <typename T>
size_t optionalHash(const std::optional<T>& v) {
  // Qt's overloads for plain values; a qHash of this namespace seen earlier would hide them.
  using ::qHash;
  return v ? qHash(*v, 1) : 0;
}

}  // namespace

QString nameOf(MusicSortField field) {
  for (const auto& [f, name] : kFields) {
    if (f == field) return QLatin1String(name);
  }
  return {};
}

QString toString(MusicSortField field) {
  return QStringLiteral("MusicSortField.") + nameOf(field);
}

// The comparison is exact: "year" is found, "Year" gives none.
std::optional<MusicSortField> musicSortFieldFromName(const QString& name) {
  for (const auto& [f, n] : kFields) {
    if (name == QLatin1String(n)) return f;
  }
  return std::nullopt;
}

size_t AlbumsFilter::hash(size_t seed) const {
  // Adding 1 to `without` keeps its first kind, albumArtists with value 0, apart from an absent
  // one, which counts as 0.
  return qHashMulti(seed, optionalHash(artists), optionalHash(composer), optionalHash(genres),
                    optionalHash(label), optionalHash(match), optionalHash(performer),
                    optionalHash(limit), int(sortOrder), int(sortField), optionalHash(work),
                    optionalHash(year), without ? int(*without) + 1 : 0);
}

QString AlbumsFilter::toString() const {
  QStringList f;
  // The free toString functions need their namespace spelt out, because the member toString hides
  // them inside this method.
  f << "artists: " + text(artists) << "composer: " + text(composer) << "genres: " + text(genres)
    << "label: " + text(label) << "match: " + text(match) << "performer: " + text(performer)
    << "limit: " + text(limit) << "sortOrder: " + sorvella::toString(sortOrder)
    << "sortField: " + sorvella::toString(sortField)
    << "work: " + (work ? work->toString() : QStringLiteral("null")) << "year: " + text(year)
    << "without: " + (without ? sorvella::toString(*without) : QStringLiteral("null"));
  return "AlbumsFilter(" + f.join(QStringLiteral(", ")) + ")";
}

namespace {

// A script object arrives wrapped in a QJSValue and is unwrapped first. A value that is no map
// yields an empty one, which leaves the conditions absent.
QVariantMap mapOf(const QVariant& value) {
  if (value.canConvert<QJSValue>()) return value.value<QJSValue>().toVariant().toMap();
  return value.toMap();
}

// An empty text is kept as a present condition; only a missing or null entry counts as absent.
std::optional<QString> textAt(const QVariantMap& map, const char* key) {
  const QVariant v = map.value(QLatin1String(key));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

// An empty list still makes a present set, unlike a missing entry. A single text such as "Jazz" is
// read as a list of one.
std::optional<TextSet> setAt(const QVariantMap& map, const char* key) {
  const QVariant v = map.value(QLatin1String(key));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return TextSet::of(v.toStringList());
}

// Text that holds a number is accepted: "12" gives 12, whereas "abc" fails to convert and gives
// none.
std::optional<qint64> numberAt(const QVariantMap& map, const char* key) {
  const QVariant v = map.value(QLatin1String(key));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  return ok ? std::optional(n) : std::nullopt;
}

}  // namespace

AlbumsFilter albumsFilterFromVariant(const QVariant& value) {
  const QVariantMap map = mapOf(value);
  AlbumsFilter f;
  f.artists = setAt(map, "artists");
  f.composer = textAt(map, "composer");
  f.genres = setAt(map, "genres");
  f.label = textAt(map, "label");
  f.match = textAt(map, "match");
  f.performer = textAt(map, "performer");
  f.limit = numberAt(map, "limit");
  // An unknown sort name is ignored, so the filter keeps the default it was constructed with. The
  // same goes for the sort field below.
  if (const auto order = textAt(map, "sortOrder"))
    if (const auto mode = sortModeFromName(*order)) f.sortOrder = *mode;
  if (const auto field = textAt(map, "sortField"))
    if (const auto named = musicSortFieldFromName(*field)) f.sortField = *named;
  const QVariant work = map.value(QStringLiteral("work"));
  // The exact type is required as well, since canConvert alone also accepts types that merely
  // convert. Other values are tried as a map.
  if (work.canConvert<ClassicalWork>() && work.metaType() == QMetaType::fromType<ClassicalWork>()) {
    f.work = work.value<ClassicalWork>();
  } else if (const QVariantMap w = mapOf(work); !w.isEmpty()) {
    // One key is enough: a map with only "composer" gives a work whose `work` text is empty.
    f.work = ClassicalWork{w.value(QStringLiteral("composer")).toString(),
                           w.value(QStringLiteral("work")).toString()};
  }
  f.year = numberAt(map, "year");
  // An unknown name leaves `without` absent.
  if (const auto kind = textAt(map, "without")) f.without = aggregateExtractorFromName(*kind);
  return f;
}

QVariantMap albumsFilterToVariant(const AlbumsFilter& f) {
  QVariantMap map;
  if (f.artists) map.insert(QStringLiteral("artists"), f.artists->values());
  if (f.composer) map.insert(QStringLiteral("composer"), *f.composer);
  if (f.genres) map.insert(QStringLiteral("genres"), f.genres->values());
  if (f.label) map.insert(QStringLiteral("label"), *f.label);
  if (f.match) map.insert(QStringLiteral("match"), *f.match);
  if (f.performer) map.insert(QStringLiteral("performer"), *f.performer);
  if (f.limit) map.insert(QStringLiteral("limit"), *f.limit);
  // The sort settings are not optional, so they are written for every filter, by name.
  map.insert(QStringLiteral("sortOrder"), nameOf(f.sortOrder));
  map.insert(QStringLiteral("sortField"), nameOf(f.sortField));
  // Written as a nested map, the form that the map branch of albumsFilterFromVariant reads. Both
  // keys are present even when their texts are empty, so such a work is not taken for an absent
  // one.
  if (f.work)
    map.insert(QStringLiteral("work"), QVariantMap{{QStringLiteral("composer"), f.work->composer},
                                                   {QStringLiteral("work"), f.work->work}});
  if (f.year) map.insert(QStringLiteral("year"), *f.year);
  if (f.without) map.insert(QStringLiteral("without"), nameOf(*f.without));
  return map;
}

}  // namespace sorvella
