#include "state/albums_filter.h"

#include <QStringList>
#include <array>

namespace sorvella {

namespace {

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

template <typename T>
size_t optionalHash(const std::optional<T>& v) {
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

std::optional<MusicSortField> musicSortFieldFromName(const QString& name) {
  for (const auto& [f, n] : kFields) {
    if (name == QLatin1String(n)) return f;
  }
  return std::nullopt;
}

size_t AlbumsFilter::hash(size_t seed) const {
  return qHashMulti(seed, optionalHash(artists), optionalHash(composer), optionalHash(genres),
                    optionalHash(label), optionalHash(match), optionalHash(performer),
                    optionalHash(limit), int(sortOrder), int(sortField), optionalHash(work),
                    optionalHash(year));
}

QString AlbumsFilter::toString() const {
  QStringList f;
  f << "artists: " + text(artists) << "composer: " + text(composer) << "genres: " + text(genres)
    << "label: " + text(label) << "match: " + text(match) << "performer: " + text(performer)
    << "limit: " + text(limit) << "sortOrder: " + sorvella::toString(sortOrder)
    << "sortField: " + sorvella::toString(sortField)
    << "work: " + (work ? work->toString() : QStringLiteral("null")) << "year: " + text(year);
  return "AlbumsFilter(" + f.join(QStringLiteral(", ")) + ")";
}

}  // namespace sorvella
