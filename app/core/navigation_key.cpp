/*
 * Translates section keys to their stored names and back, singly or as a comma-separated list.
 * Both directions search the one table below, so a key written by nameOf reads back as the same
 * key.
 */
#include "core/navigation_key.h"

#include <array>

namespace sorvella {

namespace {
struct Named {
  NavigationKey key;
  const char16_t* name;
};
// A new key needs a row here, or nameOf returns an empty text for it and reading cannot find it.
// Keep the count equal to the rows: a surplus entry would hold a null name, which equals an empty
// text.
constexpr std::array<Named, 18> kNames{{
    {NavigationKey::albums, u"albums"},
    {NavigationKey::artists, u"artists"},
    {NavigationKey::collections, u"collections"},
    {NavigationKey::composers, u"composers"},
    {NavigationKey::equalizer, u"equalizer"},
    {NavigationKey::files, u"files"},
    {NavigationKey::genres, u"genres"},
    {NavigationKey::home, u"home"},
    {NavigationKey::interface, u"interface"},
    {NavigationKey::labels, u"labels"},
    {NavigationKey::library, u"library"},
    {NavigationKey::more, u"more"},
    {NavigationKey::search, u"search"},
    {NavigationKey::settings, u"settings"},
    {NavigationKey::sync, u"sync"},
    {NavigationKey::tracks, u"tracks"},
    {NavigationKey::works, u"works"},
    {NavigationKey::years, u"years"},
}};
}  // namespace

QString nameOf(NavigationKey key) {
  for (const Named& n : kNames) {
    if (n.key == key) return QString::fromUtf16(n.name);
  }
  return {};
}

std::optional<NavigationKey> navigationKeyFromName(const QString& name) {
  for (const Named& n : kNames) {
    if (name == QStringView(n.name)) return n.key;
  }
  return std::nullopt;
}

QString toString(NavigationKey key) {
  return QStringLiteral("NavigationKey.") + nameOf(key);
}

namespace navigation_keys {

QList<NavigationKey> defaultAll() {
  using K = NavigationKey;
  // Equal to the navigation's default order, so moving an entry moves the section.
  return {K::home,      K::collections, K::albums,    K::search, K::artists,
          K::composers, K::genres,      K::interface, K::labels, K::library,
          K::settings,  K::tracks,      K::works,     K::years};
}

QString keysToString(const QList<NavigationKey>& keys) {
  QStringList names;
  names.reserve(keys.size());
  for (NavigationKey k : keys) names << nameOf(k);
  return names.join(u',');
}

QList<NavigationKey> keysFromString(const QString& text) {
  QList<NavigationKey> keys;
  // Splitting an empty text would yield one empty piece, which matches no name.
  if (text.isEmpty()) return keys;
  // The pieces are views into the text and are compared untrimmed: "home, tracks,home" gives home
  // twice and drops " tracks".
  for (QStringView piece : QStringView(text).split(u',')) {
    for (const Named& n : kNames) {
      if (piece == QStringView(n.name)) {
        keys << n.key;
        break;
      }
    }
  }
  return keys;
}

}  // namespace navigation_keys
}  // namespace sorvella
