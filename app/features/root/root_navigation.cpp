/*
 * Keeps the selected section as notifier state and carries out page changes by calling QML
 * navigators by method name. The navigators are looked up in one process-wide registry at the time
 * of each call, so a request for a section without a navigator does nothing. A change of section
 * also flows into the settings row through the listener that build() sets up. Finding the QML file
 * of a page is separate and uses its own cache.
 */
#include "features/root/root_navigation.h"

#include <QDirIterator>

#include "features/root/shell_wiring.h"

namespace sorvella {

NavigatorRegistry& NavigatorRegistry::instance() {
  static NavigatorRegistry registry;
  return registry;
}

void NavigatorRegistry::setSectionNavigator(NavigationKey key, QObject* navigator) {
  // Held through a QPointer, so a navigator that QML has destroyed reads as null without having to
  // unregister. A second registration for a key replaces the first.
  sections_[static_cast<int>(key)] = navigator;
}

QObject* NavigatorRegistry::sectionNavigator(NavigationKey key) const {
  return sections_.value(static_cast<int>(key)).data();
}

void NavigatorRegistry::setGlobalNavigator(QObject* navigator) {
  global_ = navigator;
}

void NavigatorRegistry::clear() {
  sections_.clear();
  global_ = nullptr;
}

NavigationKey RootNavigation::build(platform::Ref& ref) {
  auto* container = &ref.container();
  // The listener outlives this call, so it captures the container's pointer and not `ref`. The
  // name is copied into the update function, which changes one field and hands back the rest of
  // the row as it got it.
  listenSelf([container](const std::optional<NavigationKey>&, const NavigationKey& next) {
    const QString name = nameOf(next);
    shell::updateSettings(*container, [name](AppStatePersistenceData s) {
      s.lastActiveRootSection = name;
      return s;
    });
  });
  return NavigationKey::home;
}

void RootNavigation::selectKey(NavigationKey key) {
  // Selecting the current section leaves the state alone, so nothing is written to the settings;
  // only its page stack goes back to the start.
  if (key == state()) {
    if (QObject* nav = NavigatorRegistry::instance().sectionNavigator(key)) {
      QMetaObject::invokeMethod(nav, "popToFirst");
    }
    return;
  }
  setState(key);
}

void RootNavigation::pushView(const QVariant& page, const QVariantMap& properties) {
  pushViewOnto(state(), page, properties);
}

void RootNavigation::pushViewOnto(NavigationKey key, const QVariant& page,
                                  const QVariantMap& properties) {
  if (QObject* nav = NavigatorRegistry::instance().sectionNavigator(key)) {
    QMetaObject::invokeMethod(nav, "pushPage", Q_ARG(QVariant, page),
                              Q_ARG(QVariant, QVariant(properties)));
  }
}

void RootNavigation::popToFirstRoute() {
  if (QObject* nav = NavigatorRegistry::instance().globalNavigator())
    QMetaObject::invokeMethod(nav, "popToFirst");
}

std::optional<bool> RootNavigation::maybePop() {
  QObject* nav = NavigatorRegistry::instance().globalNavigator();
  if (!nav) return std::nullopt;
  // Stays invalid when the call fails, and toBool() then gives false; "nothing was closed" is thus
  // distinct from the empty result for a missing navigator.
  QVariant popped;
  QMetaObject::invokeMethod(nav, "maybePop", Q_RETURN_ARG(QVariant, popped));
  return popped.toBool();
}

QString pageUrlOf(const QString& key) {
  static const QHash<QString, QString> elements{
      {"albums", "AlbumGrid"},          {"albumGrid", "AlbumGrid"},
      {"collections", "PlaylistsList"}, {"equalizer", "EqualizerControls"},
      {"files", "FileBrowserRootView"}, {"home", "HomeScreen"},
      {"interface", "InterfaceEditor"}, {"library", "LibraryScreen"},
      {"more", "MobileOverflowMenu"},   {"search", "GlobalSearchView"},
      {"settings", "SettingsRoot"},     {"sync", "LibrarySyncScreen"},
      {"tracks", "TracksTable"},        {"works", "WorksList"},
      {"playerView", "PlayerView"},     {"albumView", "AlbumView"},
      {"playlistView", "PlaylistView"}, {"artists", "ArtistsList"},
      {"composers", "ComposersList"},   {"genres", "GenresList"},
      {"labels", "LabelsList"},         {"years", "YearsList"},
  };
  // Keyed by element, not by section, so "albums" and "albumGrid" share one entry.
  static QHash<QString, QString> found;
  const QString element = elements.value(key);
  if (element.isEmpty()) return {};
  if (const auto it = found.constFind(element); it != found.constEnd()) return *it;
  QString url;
  QDirIterator files(QStringLiteral(":/Sorvella/features"), {element + ".qml"}, QDir::Files,
                     QDirIterator::Subdirectories);
  // The iterator gives a path starting with ":/", and the prefix makes it a URL:
  // ":/Sorvella/features/x.qml" becomes "qrc:/Sorvella/features/x.qml".
  if (files.hasNext()) url = QStringLiteral("qrc") + files.next();
  // A miss is not cached, so a later call searches the resources again.
  if (!url.isEmpty()) found.insert(element, url);
  return url;
}

}  // namespace sorvella
