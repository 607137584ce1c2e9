/*
 * Turns section keys into labels, icon code points and name lists, and a stored name back into a
 * key. The functions keep no state. Labels and name lists both build on nameOf, so a label is the
 * key's own name with a capital, as in "albums" and "Albums".
 */
#include "features/root/navigation_keys.h"

#include <QHash>


namespace sorvella {

QList<NavigationKey> allNavigationKeys() {
  QList<NavigationKey> keys;
  // Relies on `albums` being the first enumerator, `years` the last and no gaps between them; a
  // key declared outside that span would be left out.
  for (int i = static_cast<int>(NavigationKey::albums); i <= static_cast<int>(NavigationKey::years); ++i) {
    keys.append(static_cast<NavigationKey>(i));
  }
  return keys;
}

QString navigationLabel(NavigationKey key) {
  QString name = nameOf(key);
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name;
}

int navigationIcon(NavigationKey key) {
  switch (key) {
    case NavigationKey::albums: return 0xE019;
    case NavigationKey::artists: return 0xEA21;
    case NavigationKey::collections: return 0xE03D;
    case NavigationKey::composers: return 0xF6E0;
    case NavigationKey::equalizer: return 0xE01D;
    case NavigationKey::files: return 0xE2C7;
    case NavigationKey::genres: return 0xE574;
    case NavigationKey::home: return 0xE9B2;
    case NavigationKey::interface: return 0xE730;
    case NavigationKey::labels: return 0xEBBC;
    case NavigationKey::library: return 0xE030;
    case NavigationKey::more: return 0;
    case NavigationKey::search: return 0xE8B6;
    case NavigationKey::settings: return 0xE8B8;
    case NavigationKey::sync: return 0xE627;
    case NavigationKey::tracks: return 0xE405;
    case NavigationKey::works: return 0xEA7D;
    case NavigationKey::years: return 0xE878;
  }
  // Reached only by a value outside the cases above; without a default label, compilers can warn
  // about a new key that has no icon.
  return 0;
}

std::optional<NavigationKey> sectionToRestore(const std::optional<QString>& lastActiveRootSection) {
  if (!lastActiveRootSection) return std::nullopt;
  const auto key = navigationKeyFromName(*lastActiveRootSection);
  // A stored name that matches no key restores nothing, just like a missing one.
  if (!key || *key == NavigationKey::search) return std::nullopt;
  return key;
}

QStringList namesOf(const QList<NavigationKey>& keys) {
  QStringList names;
  for (NavigationKey k : keys) names.append(nameOf(k));
  return names;
}

}  // namespace sorvella
