// The sections of the home screen, which of them are shown in which order, and the stored text
// of that choice (settings column home_screen_sections): "name|true,name|false,...".
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "state/albums_filter.h"
#include "state/tracks_state.h"

namespace sorvella {

// Declaration order is the order in which sections missing from a stored text are appended.
enum class HomeScreenSection {
  recentlyAdded,
  recentlyPlayed,
  recentlyReleased,
  recentlyUpdated,
  mostPlayed,
  leastPlayed,
  topRated,
  collections,
  latestTracks,
  mostPlayedTracks,
};

enum class HomeScreenTracksSectionSortOrder { latest, mostPlayed };

// What a section shows under its header.
enum class HomeScreenSectionBody { albums, collections, tracks };

struct HomeScreenSectionEntry {
  bool enabled = false;
  HomeScreenSection section = HomeScreenSection::recentlyAdded;
  bool operator==(const HomeScreenSectionEntry&) const = default;
};

namespace home_screen {

QList<HomeScreenSection> allSections();
QString nameOf(HomeScreenSection section);  // "recentlyAdded"
std::optional<HomeScreenSection> sectionFromName(const QString& name);

// A name in title case, words split before each capital letter: "mostPlayedTracks" gives
// "Most Played Tracks".
QString titleCase(const QString& name);
QString header(HomeScreenSection section);       // "Recently Added"
QString description(HomeScreenSection section);  // "albums most recently added to your collection"
QString emptyText(HomeScreenSection section);    // "Recently added albums will appear here."
HomeScreenSectionBody bodyOf(HomeScreenSection section);
// The filter of an album strip: its sort, at most 30 albums; none for the other sections.
std::optional<AlbumsFilter> albumFilter(HomeScreenSection section);
std::optional<HomeScreenTracksSectionSortOrder> tracksOrder(HomeScreenSection section);

// The eight strips enabled in declaration order, then the two track lists disabled.
QList<HomeScreenSectionEntry> defaultSections();

struct ParsedSections {
  QList<HomeScreenSectionEntry> entries;
  // Items that do not split into a name and a flag at exactly one "|".
  QStringList malformed;
};
// Reads a stored text: none gives the defaults. Malformed items and unknown names are dropped,
// a flag other than "true" disables, repeats of an entry go; nothing left gives the defaults;
// sections without an entry follow, disabled, in declaration order.
ParsedSections parseSections(const std::optional<QString>& text);
// Reads the stored text as parseSections does, for one reader (a page, an editor) that reads the
// column again at every settings change: it logs the malformed items of a text the first time
// it meets that text, not at every reading.
class SectionsReader {
 public:
  QList<HomeScreenSectionEntry> sectionsFromString(const std::optional<QString>& text);

 private:
  QSet<QString> reported_;
};
QString sectionsToString(const QList<HomeScreenSectionEntry>& entries);

// The ids of the first `limit` tracks of a track section: `latest` newest first by creation
// time; `mostPlayed` only tracks played at least once, most played first. Equal keys: the
// higher id first. Picked in one pass without sorting the catalogue.
QList<qint64> sectionTrackIds(const TrackMap& tracks, HomeScreenTracksSectionSortOrder order,
                              int limit = 10);
// Whether two values of one track take the same place in that order (so the list stays).
bool keepsPlaceInOrder(const Track& before, const Track& after,
                       HomeScreenTracksSectionSortOrder order);

}  // namespace home_screen
}  // namespace sorvella
