// The root sections of the window, stored by name.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace sorvella {

// Declaration order is the order of the section navigators in the content stack; nothing
// stores a key by its position.
enum class NavigationKey {
  albums,
  artists,
  collections,
  composers,
  equalizer,
  files,
  genres,
  home,
  interface,
  labels,
  library,
  more,
  search,
  settings,
  sync,
  tracks,
  works,
  years,
};

// The stored name: the value's name exactly ("home", "tracks").
QString nameOf(NavigationKey key);
// The key with exactly that name (letter case counts, no trimming), or none.
std::optional<NavigationKey> navigationKeyFromName(const QString& name);
QString toString(NavigationKey key);  // "NavigationKey.home"

namespace navigation_keys {

// A new list of the sections offered in the navigation, in their default order; `more`,
// `files`, `equalizer` and `sync` are not among them.
QList<NavigationKey> defaultAll();
// The names joined by ",".
QString keysToString(const QList<NavigationKey>& keys);
// The keys named by the pieces between commas, in order, repeats kept; other pieces dropped.
QList<NavigationKey> keysFromString(const QString& text);

}  // namespace navigation_keys
}  // namespace sorvella
