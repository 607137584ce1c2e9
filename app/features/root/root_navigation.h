// The current root section (`rootNavigationProvider`), remembered in the settings row, and
// the navigators of the sections and of the top level.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <optional>

#include "core/navigation_key.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

// The navigators that exist now: one per section once it was first shown, and the top-level
// one. QML navigators register here; a section that was never shown has none.
class NavigatorRegistry {
 public:
  static NavigatorRegistry& instance();
  void setSectionNavigator(NavigationKey key, QObject* navigator);
  QObject* sectionNavigator(NavigationKey key) const;
  void setGlobalNavigator(QObject* navigator);
  QObject* globalNavigator() const { return global_; }
  void clear();

 private:
  QHash<int, QPointer<QObject>> sections_;
  QPointer<QObject> global_;
};

class RootNavigation : public platform::Notifier<NavigationKey> {
 public:
  // `home`; from then on every new section's name is written to lastActiveRootSection.
  NavigationKey build(platform::Ref& ref) override;
  // Selects the section, or, when it is the current one, returns its navigator to its first page.
  void selectKey(NavigationKey key);
  // Pushes `page` (a QQmlComponent or a URL) onto the current section's navigator, when it exists.
  void pushView(const QVariant& page, const QVariantMap& properties = {});
  // The same onto the navigator of `key`, when it exists.
  void pushViewOnto(NavigationKey key, const QVariant& page, const QVariantMap& properties = {});
  // Closes every dialog and full-window page of the top-level navigator.
  void popToFirstRoute();
  // Asks the top-level navigator to close its top dialog or page: whether it did; none when
  // there is no top-level navigator.
  std::optional<bool> maybePop();
};

// The QML file of a section's first page (or of "playerView", "albumGrid", "albumView",
// "playlistView"), once
// the module has it; an empty text until then. A text, not a QUrl: Qt 6.4's StackView silently
// ignores url-typed items.
QString pageUrlOf(const QString& key);

inline const auto rootNavigationProvider =
    platform::NotifierProvider<RootNavigation>::keepAlive("rootNavigationProvider");

}  // namespace sorvella
