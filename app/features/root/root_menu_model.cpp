/*
 * Builds the whole menu bar anew on each call from the sidebar state and the sections given,
 * keeping nothing in between. Callers can therefore compare two results to see which menus
 * changed.
 */
#include "features/root/root_menu_model.h"

#include <QKeySequence>

#include "features/root/navigation_keys.h"

namespace sorvella {

QList<RootMenu> rootMenus(bool collapsed, const QList<NavigationKey>& sections) {
  // The platform's own Quit key; Ctrl+Q where the platform names none.
  QString quit = QKeySequence(QKeySequence::Quit).toString();
  if (quit.isEmpty()) quit = QStringLiteral("Ctrl+Q");
  RootMenu app{QStringLiteral("Sorvella"),
               {{"About", {}, "about", {}},
                {"Send feedback...", {}, "feedback", {}},
                {"Check for updates...", {}, "checkForUpdates", {}},
                {"Quit", quit, "quit", {}},
                {"Settings", "Ctrl+,", "settings", {}}}};
  RootMenu go{QStringLiteral("Go"), {}};
  // The limit of nine keeps each shortcut to a single digit: index 0 gets Ctrl+1 and index 8 gets
  // Ctrl+9, while a tenth section gets no item.
  for (qsizetype i = 0; i < sections.size() && i < 9; ++i) {
    go.items.append({navigationLabel(sections[i]), QStringLiteral("Ctrl+%1").arg(i + 1), "go", nameOf(sections[i])});
  }
  go.items.append({"Back", "Ctrl+[", "back", {}});
  RootMenu view{QStringLiteral("View"),
                {{collapsed ? "Expand Sidebar" : "Collapse Sidebar", "Ctrl+\\", "toggleSidebar", {}}}};
  RootMenu search{QStringLiteral("Search"), {{"Find", "Ctrl+F", "find", {}}}};
  return {app, go, view, search};
}

}  // namespace sorvella
