// `Shell`, the QML face of the root navigation and of the settings the shell shows: the
// current section, the sections offered at the window's width, the collapsed rail, and the
// commands of the rail, the bottom bar, the menu bar and the "More" page.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <optional>

#include "db/tables/app_state_persistence_table.h"
#include "features/root/root_menu_model.h"
#include "platform/reactive/reactive.h"

class QQmlEngine;
class QJSEngine;

namespace sorvella {

class Shell : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString current READ current NOTIFY currentChanged)
  Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentChanged)
  Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
  Q_PROPERTY(bool settingsLoaded READ settingsLoaded NOTIFY settingsChanged)
  Q_PROPERTY(bool collapsed READ collapsed NOTIFY settingsChanged)
  // The sections of the navigation (empty while the settings load).
  Q_PROPERTY(QStringList primaryKeys READ primaryKeys NOTIFY sectionsChanged)
  // As primaryKeys, but defaultAll while the settings load (the rail and the menu bar).
  Q_PROPERTY(QStringList shownKeys READ shownKeys NOTIFY sectionsChanged)
  Q_PROPERTY(QStringList overflowKeys READ overflowKeys NOTIFY sectionsChanged)
  Q_PROPERTY(QStringList allKeys READ allKeys CONSTANT)
  // "light", "dark" or "system" (also while loading and for anything else stored).
  Q_PROPERTY(QString themeMode READ themeMode NOTIFY settingsChanged)
  // How many menus the menu bar has; menuItems(i) gives the entries of one.
  Q_PROPERTY(int menuCount READ menuCount CONSTANT)

 public:
  explicit Shell(platform::ProviderContainer* container = nullptr, QObject* parent = nullptr);
  ~Shell() override;
  static Shell* create(QQmlEngine*, QJSEngine*);

  // Follows the given container (the root one when null).
  void attach(platform::ProviderContainer* container);

  QString current() const;
  int currentIndex() const;
  double windowWidth() const { return windowWidth_; }
  void setWindowWidth(double width);
  bool settingsLoaded() const { return settings_.has_value(); }
  bool collapsed() const { return settings_ && settings_->collapseSidebar == 1; }
  QStringList primaryKeys() const;
  QStringList shownKeys() const;
  QStringList overflowKeys() const;
  QStringList allKeys() const;
  QString themeMode() const;

  Q_INVOKABLE QString label(const QString& key) const;
  Q_INVOKABLE int icon(const QString& key) const;
  Q_INVOKABLE int indexOf(const QString& key) const;
  Q_INVOKABLE void selectKey(const QString& key);
  Q_INVOKABLE void pushView(const QVariant& page, const QVariantMap& properties = {});
  // The navigator (StackView) that `item` lies in, the nearest one above it; null when none.
  Q_INVOKABLE QObject* nearestNavigator(QObject* item) const;
  Q_INVOKABLE bool maybePop();
  Q_INVOKABLE void toggleSidebarCollapse();
  // The bottom bar: the primary section at `index` (home when none), searched afresh for search.
  Q_INVOKABLE void selectNavigationItem(int index);
  Q_INVOKABLE void registerNavigator(const QString& key, QObject* navigator);
  Q_INVOKABLE void registerGlobalNavigator(QObject* navigator);
  // "Find": selects the search section and asks it for a fresh, focused search.
  Q_INVOKABLE void activateSearch();
  // The QML file of a section's first page (or of "playerView", "albumGrid"), once the module
  // has it; an empty URL until then.
  // A text, not a QUrl: Qt 6.4's StackView silently ignores url-typed items.
  Q_INVOKABLE QString pageUrl(const QString& key) const;
  // The menus of the menu bar for the current sections and collapsed flag: the title and the
  // entries (label, shortcut, action, key) of the menu at `index`.
  int menuCount() const { return static_cast<int>(menus_.size()); }
  Q_INVOKABLE QString menuTitle(int index) const;
  Q_INVOKABLE QVariantList menuItems(int index) const;

 signals:
  void currentChanged();
  void windowWidthChanged();
  void settingsChanged();
  void sectionsChanged();
  // "Find": the search section shows a fresh, focused search.
  void searchActivated();
  // The entries of the menu at `index` differ from what menuItems gave before. Only then: the
  // settings row is written at every section switch and window move, and a menu rebuilt under
  // the pointer closes.
  void menuChanged(int index);

 private:
  platform::ProviderContainer* container();
  QList<RootMenu> currentMenus() const;
  void updateMenus();
  platform::ProviderContainer* container_ = nullptr;
  platform::Subscription navigation_;
  platform::Subscription settingsSubscription_;
  std::optional<AppStatePersistenceData> settings_;
  double windowWidth_ = 1024;
  int currentKey_ = -1;
  QList<RootMenu> menus_ = currentMenus();
};

}  // namespace sorvella
