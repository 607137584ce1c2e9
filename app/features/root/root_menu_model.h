// The menu bar as data: the menus, their items, shortcuts (Cmd of the Mac is Ctrl here) and
// the action each item runs.
#pragma once

#include <QList>
#include <QString>

#include "core/navigation_key.h"

namespace sorvella {

struct RootMenuItem {
  QString label;
  QString shortcut;  // a QKeySequence text, or empty
  QString action;    // about, feedback, checkForUpdates, quit, settings, go, back, toggleSidebar, find
  QString key;       // the section of a "go" item
  bool operator==(const RootMenuItem&) const = default;
};

struct RootMenu {
  QString title;
  QList<RootMenuItem> items;
  bool operator==(const RootMenu&) const = default;
};

// "Sorvella", "Go" (the first nine sections, Ctrl+1 to Ctrl+9, then "Back"), "View" and "Search".
QList<RootMenu> rootMenus(bool collapsed, const QList<NavigationKey>& sections);

}  // namespace sorvella
