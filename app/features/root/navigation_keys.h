// What the shell adds to the root sections: labels, icons and the sections offered at a width.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/navigation_key.h"

namespace sorvella {

// Every key, in declaration order (the order of the section navigators).
QList<NavigationKey> allNavigationKeys();
// The name with its first character upper-cased ("Home").
QString navigationLabel(NavigationKey key);
// The key's glyph in the outlined symbol font; 0 for `more`, which uses the three-dot icon.
int navigationIcon(NavigationKey key);

// The section to restore at start: the stored name when it names a key other than `search`.
std::optional<NavigationKey> sectionToRestore(const std::optional<QString>& lastActiveRootSection);

QStringList namesOf(const QList<NavigationKey>& keys);

}  // namespace sorvella
