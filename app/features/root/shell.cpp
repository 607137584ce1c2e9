/*
 * Gives QML one object for the current section, the section lists, theme, menus and navigation
 * commands. Two subscriptions, to the navigation provider and to the settings row, feed cached
 * values, and signals tell QML when to read them again. Commands travel the other way, through the
 * root navigation notifier or the shell functions, and their results come back over those
 * subscriptions. Section lists depend on both the settings row and the window width, so either can
 * cause the menus to be rebuilt.
 */
#include "features/root/shell.h"

#include <QDirIterator>
#include <QHash>
#include <QQmlEngine>
#include <QQuickItem>
#include <utility>

#include "features/root/navigation_keys.h"
#include "features/root/root_navigation.h"
#include "features/root/shell_wiring.h"
#include "platform/reactive/qml_container.h"
#include "providers/app_state_persistence.h"
#include "providers/global_search.h"

namespace sorvella {

Shell::Shell(platform::ProviderContainer* container, QObject* parent) : QObject(parent) {
  attach(platform::containerForQml(container));
}

Shell::~Shell() = default;

// One per engine, following the root container of its time.
Shell* Shell::create(QQmlEngine*, QJSEngine*) {
  auto* shell = new Shell(platform::containerForQml());
  // No C++ owner keeps the object, so the engine is given the right to delete it.
  QQmlEngine::setObjectOwnership(shell, QQmlEngine::JavaScriptOwnership);
  return shell;
}

void Shell::attach(platform::ProviderContainer* c) {
  // Attaching the same container twice adds no second listener, and null leaves existing
  // subscriptions in place.
  if (!c || c == container_) return;
  container_ = c;
  navigation_ = c->listen(
      rootNavigationProvider,
      [this](const auto&, const NavigationKey& next) {
        currentKey_ = static_cast<int>(next);
        emit currentChanged();
      },
      true);
  settingsSubscription_ =
      shell::watchSettings(*c, [this](const std::optional<AppStatePersistenceData>& row) {
        // The old row is kept for the comparison below, while settings_ is replaced before any
        // signal so that handlers read the new values.
        const auto before = settings_;
        settings_ = row;
        emit settingsChanged();
        // Sections count as changed when a row appears, when it is missing, or when its
        // rootSections differ. The menus are checked for every row, since updateMenus reports only
        // real differences.
        if (!before || !row || before->rootSections != row->rootSections) emit sectionsChanged();
        updateMenus();
      });
}

// Tries to attach again on each call while there is no container, so a Shell made before the root
// container still begins to work. Commands go through here before they use container_.
platform::ProviderContainer* Shell::container() {
  if (!container_) attach(platform::containerForQml());
  return container_;
}

QString Shell::current() const {
  // A negative key means no section is known yet and reads as home, here and in currentIndex().
  return currentKey_ < 0 ? QStringLiteral("home") : nameOf(static_cast<NavigationKey>(currentKey_));
}

int Shell::currentIndex() const {
  return currentKey_ < 0 ? static_cast<int>(NavigationKey::home) : currentKey_;
}

void Shell::setWindowWidth(double width) {
  if (width == windowWidth_) return;
  // Only crossing 600 signals new sections: 599 to 600 does, 700 to 900 does not.
  const bool crossed = (width >= 600) != (windowWidth_ >= 600);
  windowWidth_ = width;
  emit windowWidthChanged();
  if (crossed) {
    emit sectionsChanged();
    updateMenus();
  }
}

QStringList Shell::primaryKeys() const {
  // Empty until the row is loaded, unlike shownKeys(), which falls back to the default sections so
  // that the menus have entries from the start.
  if (!settings_) return {};
  return namesOf(primaryKeysOf(*settings_, windowWidth_));
}

QStringList Shell::shownKeys() const {
  if (!settings_) return namesOf(navigation_keys::defaultAll());
  return namesOf(primaryKeysOf(*settings_, windowWidth_));
}

QStringList Shell::overflowKeys() const {
  if (!settings_) return {};
  return namesOf(overflowKeysOf(*settings_, windowWidth_));
}

QStringList Shell::allKeys() const {
  return namesOf(allNavigationKeys());
}

QString Shell::themeMode() const {
  const QString theme =
      settings_ && settings_->theme ? *settings_->theme : QStringLiteral("system");
  // An unknown stored theme is treated as "system", like a missing one.
  return theme == u"dark" || theme == u"light" ? theme : QStringLiteral("system");
}

QString Shell::label(const QString& key) const {
  const auto k = navigationKeyFromName(key);
  return k ? navigationLabel(*k) : QString();
}

int Shell::icon(const QString& key) const {
  const auto k = navigationKeyFromName(key);
  return k ? navigationIcon(*k) : 0;
}

int Shell::indexOf(const QString& key) const {
  const auto k = navigationKeyFromName(key);
  return k ? static_cast<int>(*k) : -1;
}

void Shell::selectKey(const QString& key) {
  const auto k = navigationKeyFromName(key);
  if (!k || !container()) return;
  container_->notifier(rootNavigationProvider).selectKey(*k);
}

void Shell::pushView(const QVariant& page, const QVariantMap& properties) {
  if (!container()) return;
  container_->notifier(rootNavigationProvider).pushView(page, properties);
}

QObject* Shell::nearestNavigator(QObject* item) const {
  auto* quick = qobject_cast<QQuickItem*>(item);
  // Starts at the parent, so a stack view passed in gets the one around it and not itself.
  for (QQuickItem* p = quick ? quick->parentItem() : nullptr; p; p = p->parentItem()) {
    if (p->inherits("QQuickStackView")) return p;
  }
  return nullptr;
}

bool Shell::maybePop() {
  if (!container()) return false;
  return container_->notifier(rootNavigationProvider).maybePop().value_or(false);
}

void Shell::toggleSidebarCollapse() {
  if (container()) shell::toggleSidebarCollapse(*container_);
}

void Shell::selectNavigationItem(int index) {
  // The index is a position in the primary keys, not an enum value. With home, search and tracks,
  // 1 activates search and 7 falls back to home; before the settings are loaded the list is empty
  // and every index means home.
  const QStringList keys = primaryKeys();
  const QString key = index >= 0 && index < keys.size() ? keys[index] : QStringLiteral("home");
  if (key == u"search") {
    activateSearch();
  } else {
    selectKey(key);
  }
}

void Shell::activateSearch() {
  // A fresh query before the section shows, so a search page built by this very selection
  // starts from all types and an empty text too.
  if (container()) {
    container_->invalidate(globalSearchQueryProvider);
    container_->invalidate(globalSearchProvider);
  }
  // Needed because selectKey returns a navigator to its first page only when its section is
  // already current; coming from another section would otherwise show the search page last left
  // open.
  if (QObject* nav = NavigatorRegistry::instance().sectionNavigator(NavigationKey::search)) {
    QMetaObject::invokeMethod(nav, "popToFirst");
  }
  selectKey(QStringLiteral("search"));
  // Comes last, so handlers run after the query was reset and the section was selected.
  emit searchActivated();
}

QString Shell::pageUrl(const QString& key) const {
  return pageUrlOf(key);
}

void Shell::registerNavigator(const QString& key, QObject* navigator) {
  // A name that matches no key is ignored.
  if (const auto k = navigationKeyFromName(key))
    NavigatorRegistry::instance().setSectionNavigator(*k, navigator);
}

void Shell::registerGlobalNavigator(QObject* navigator) {
  NavigatorRegistry::instance().setGlobalNavigator(navigator);
}

QList<RootMenu> Shell::currentMenus() const {
  QList<NavigationKey> sections;
  for (const QString& name : shownKeys()) {
    if (const auto k = navigationKeyFromName(name)) sections.append(*k);
  }
  return rootMenus(collapsed(), sections);
}

void Shell::updateMenus() {
  const QList<RootMenu> next = currentMenus();
  // The new menus are in place before the first signal, so a handler calling menuItems() gets
  // current data. Collapsing the sidebar alters just the View menu's label, so only menuChanged(2)
  // is emitted.
  const QList<RootMenu> before = std::exchange(menus_, next);
  for (qsizetype i = 0; i < next.size(); ++i) {
    if (i >= before.size() || before[i] != next[i]) emit menuChanged(static_cast<int>(i));
  }
}

QString Shell::menuTitle(int index) const {
  return index >= 0 && index < menus_.size() ? menus_[index].title : QString();
}

QVariantList Shell::menuItems(int index) const {
  QVariantList items;
  // An index out of range gives an empty list, as menuTitle() gives an empty text.
  if (index < 0 || index >= menus_.size()) return items;
  for (const RootMenuItem& item : menus_[index].items) {
    items.append(QVariantMap{{"label", item.label},
                             {"shortcut", item.shortcut},
                             {"action", item.action},
                             {"key", item.key}});
  }
  return items;
}

}  // namespace sorvella
