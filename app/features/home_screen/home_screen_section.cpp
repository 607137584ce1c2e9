/*
 * Describes the home screen's sections through one constant table and turns the stored choice of
 * sections into entries and back. Texts and names are looked up by enum value, while switches
 * decide what a section shows and how its albums are sorted. Reading a stored text filters out
 * what it can't use, then fills up with the sections it lacks, so an editor can offer the whole
 * set. The last part picks the leading tracks of a track section from the catalogue and tells
 * whether a changed track would alter that pick.
 */
#include "features/home_screen/home_screen_section.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/log.h"

namespace sorvella::home_screen {

namespace {

// One table row per section. The name is also the key in the stored text: after renaming it,
// parseSections drops stored entries under the old name and appends the section again as disabled.
struct SectionInfo {
  const char* name;
  const char* header;
  const char* description;
  const char* emptyText;
};

// In declaration order.
constexpr std::array<SectionInfo, 10> kSections{{
    {"recentlyAdded", "Recently Added", "albums most recently added to your collection",
     "Recently added albums will appear here."},
    {"recentlyPlayed", "Recently Played", "albums you've most recently played",
     "Recently played albums will appear here."},
    {"recentlyReleased", "Recently Released", "your most recently released albums",
     "Recently released albums will appear here."},
    {"recentlyUpdated", "Recently Updated", "albums you've most recently edited or created",
     "Recently updated albums will appear here."},
    {"mostPlayed", "Most Played", "your most played albums",
     "Your most played albums will appear here."},
    {"leastPlayed", "Least Played", "your least played albums",
     "Your least played albums will appear here."},
    {"topRated", "Top Rated", "your top rated albums", "Top rated albums will appear here."},
    {"collections", "Collections", "your collections", "Your collections will appear here."},
    {"latestTracks", "Latest Tracks", "your latest tracks", "Your tracks will appear here."},
    {"mostPlayedTracks", "Most Played Tracks", "your most played tracks",
     "Your tracks will appear here."},
}};

// Indexes without a bounds check, so the table needs a row for each enum value, in the same order.
// topRated, for example, has value 6 and takes the seventh row.
const SectionInfo& info(HomeScreenSection s) {
  return kSections[size_t(s)];
}

constexpr int kAlbumStripLimit = 30;

}  // namespace

QList<HomeScreenSection> allSections() {
  QList<HomeScreenSection> out;
  for (size_t i = 0; i < kSections.size(); ++i) out.append(HomeScreenSection(i));
  return out;
}

QString nameOf(HomeScreenSection section) {
  return QString::fromLatin1(info(section).name);
}

// An exact, case-sensitive match, so "toprated" gives nothing.
std::optional<HomeScreenSection> sectionFromName(const QString& name) {
  for (size_t i = 0; i < kSections.size(); ++i) {
    if (name == QLatin1String(kSections[i].name)) return HomeScreenSection(i);
  }
  return std::nullopt;
}

// A space goes before each capital except at the start: "topRated" gives "Top Rated". Neighbouring
// capitals are split too, so "aBC" gives "A B C".
QString titleCase(const QString& name) {
  QString out;
  out.reserve(name.size() + 4);
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    if (i > 0 && c.isUpper()) out += u' ';
    out += i == 0 || c.isUpper() ? c.toUpper() : c;
  }
  return out;
}

QString header(HomeScreenSection section) {
  return QString::fromLatin1(info(section).header);
}

QString description(HomeScreenSection section) {
  return QString::fromLatin1(info(section).description);
}

QString emptyText(HomeScreenSection section) {
  return QString::fromLatin1(info(section).emptyText);
}

HomeScreenSectionBody bodyOf(HomeScreenSection section) {
  switch (section) {
    case HomeScreenSection::collections:
      return HomeScreenSectionBody::collections;
    case HomeScreenSection::latestTracks:
    case HomeScreenSection::mostPlayedTracks:
      return HomeScreenSectionBody::tracks;
    // A section added to the enum lands here as an album strip, yet albumFilter gives it no filter
    // until it gets a case there, so the two switches must be extended together.
    default:
      return HomeScreenSectionBody::albums;
  }
}

std::optional<AlbumsFilter> albumFilter(HomeScreenSection section) {
  const auto sorted = [](MusicSortField field, SortMode order) {
    AlbumsFilter f;
    f.sortField = field;
    f.sortOrder = order;
    f.limit = kAlbumStripLimit;
    return f;
  };
  switch (section) {
    case HomeScreenSection::recentlyAdded:
      return sorted(MusicSortField::lastAdded, SortMode::desc);
    case HomeScreenSection::recentlyPlayed:
      return sorted(MusicSortField::lastPlayed, SortMode::desc);
    case HomeScreenSection::recentlyReleased:
      return sorted(MusicSortField::year, SortMode::desc);
    case HomeScreenSection::recentlyUpdated:
      return sorted(MusicSortField::lastModified, SortMode::desc);
    case HomeScreenSection::mostPlayed:
      return sorted(MusicSortField::mostPlayed, SortMode::desc);
    case HomeScreenSection::leastPlayed:
      // The same sort field as mostPlayed, in ascending order.
      return sorted(MusicSortField::mostPlayed, SortMode::asc);
    case HomeScreenSection::topRated:
      return sorted(MusicSortField::rating, SortMode::desc);
    default:
      return std::nullopt;
  }
}

std::optional<HomeScreenTracksSectionSortOrder> tracksOrder(HomeScreenSection section) {
  if (section == HomeScreenSection::latestTracks) return HomeScreenTracksSectionSortOrder::latest;
  if (section == HomeScreenSection::mostPlayedTracks)
    return HomeScreenTracksSectionSortOrder::mostPlayed;
  return std::nullopt;
}

QList<HomeScreenSectionEntry> defaultSections() {
  QList<HomeScreenSectionEntry> out;
  for (HomeScreenSection s : allSections()) {
    // Relies on the album strips being declared before collections. The remaining sections are
    // added by hand below, because the track lists start disabled.
    if (s == HomeScreenSection::collections) break;
    out.append({true, s});
  }
  out.append({true, HomeScreenSection::collections});
  // The track lists stand here in the reverse of their declaration order; parseSections appends
  // them the other way round when a stored text lacks both.
  out.append({false, HomeScreenSection::mostPlayedTracks});
  out.append({false, HomeScreenSection::latestTracks});
  return out;
}

// For "topRated|true,foo|true,mostPlayed" the first item becomes an enabled entry, "foo" is
// skipped as unknown, and "mostPlayed" is reported as malformed. The nine sections without an
// entry then follow as disabled, mostPlayed among them.
ParsedSections parseSections(const std::optional<QString>& text) {
  ParsedSections parsed;
  if (!text) {
    parsed.entries = defaultSections();
    return parsed;
  }
  QList<HomeScreenSectionEntry>& entries = parsed.entries;
  for (const QString& item : text->split(u',')) {
    const QStringList parts = item.split(u'|');
    // An empty item, such as a trailing comma leaves, has one part and is malformed too.
    if (parts.size() != 2) {
      parsed.malformed.append(item);
      continue;
    }
    const auto section = sectionFromName(parts[0]);
    if (!section) continue;
    const HomeScreenSectionEntry entry{parts[1] == u"true", *section};
    if (!entries.contains(entry)) entries.append(entry);
  }
  // Returns at once because the defaults already list the ten sections. The malformed items stay
  // in the result, so the caller can still log them.
  if (entries.isEmpty()) {
    entries = defaultSections();
    return parsed;
  }
  // Appending the missing sections makes one that is newer than the stored text appear in the
  // editor, switched off, instead of being lost.
  for (HomeScreenSection s : allSections()) {
    const bool present =
        std::any_of(entries.begin(), entries.end(),
                    [s](const HomeScreenSectionEntry& e) { return e.section == s; });
    if (!present) entries.append({false, s});
  }
  return parsed;
}

QList<HomeScreenSectionEntry> SectionsReader::sectionsFromString(
    const std::optional<QString>& text) {
  ParsedSections parsed = parseSections(text);
  if (!parsed.malformed.isEmpty()) {
    // Reading *text is fine here: an absent text returns the defaults early, with no malformed
    // items. The whole text is the key, so a different text with the same bad item is logged
    // again.
    if (!reported_.contains(*text)) {
      reported_.insert(*text);
      QStringList quoted;
      for (const QString& item : parsed.malformed) quoted << u'"' + item + u'"';
      qCCritical(lcSettings).noquote()
          << QStringLiteral("Home screen sections: ignoring malformed items %1 of \"%2\"")
                 .arg(quoted.join(QStringLiteral(", ")), *text);
    }
  }
  return std::move(parsed.entries);
}

// The inverse of parseSections. Nothing is escaped, so a section name must not contain "," or "|".
QString sectionsToString(const QList<HomeScreenSectionEntry>& entries) {
  QStringList items;
  items.reserve(entries.size());
  for (const HomeScreenSectionEntry& e : entries)
    items << nameOf(e.section) + u'|' +
                 (e.enabled ? QStringLiteral("true") : QStringLiteral("false"));
  return items.join(u',');
}

// Comparing the sort key is enough, since ties are broken by the id, which is the same for two
// values of one track. The rule that leaves out unplayed tracks also depends on the play count
// alone.
bool keepsPlaceInOrder(const Track& a, const Track& b, HomeScreenTracksSectionSortOrder order) {
  return order == HomeScreenTracksSectionSortOrder::latest ? a.createdAt == b.createdAt
                                                           : a.playCount == b.playCount;
}

QList<qint64> sectionTrackIds(const TrackMap& tracks, HomeScreenTracksSectionSortOrder order,
                              int limit) {
  // Also keeps the code below from reading the front of an empty heap, or reserving a huge size
  // for a negative limit.
  if (limit <= 0) return {};
  // A heap of the best `limit` tracks seen so far with the weakest on top, so each track
  // costs one comparison unless it displaces that one.
  std::vector<const Track*> best;
  best.reserve(size_t(limit) + 1);
  // Orders two tracks, better one first. The heap functions keep the greatest element at the
  // front, which under this order is the one that comes last, the weakest. With limit 2 and play
  // counts 5, 3, 9, the heap holds 5 and 3 with 3 in front; 9 beats 3 and replaces it, and the
  // final sort gives 9, 5.
  const auto comesFirst = [order](const Track* a, const Track* b) {
    if (order == HomeScreenTracksSectionSortOrder::latest) {
      if (a->createdAt != b->createdAt) return b->createdAt < a->createdAt;
    } else if (a->playCount != b->playCount) {
      return a->playCount > b->playCount;
    }
    return a->id > b->id;
  };
  for (const Track& track : tracks) {
    if (order == HomeScreenTracksSectionSortOrder::mostPlayed && track.playCount <= 0) continue;
    if (int(best.size()) < limit) {
      best.push_back(&track);
      std::push_heap(best.begin(), best.end(), comesFirst);
    } else if (comesFirst(&track, best.front())) {
      // Moves the weakest track to the back, where the new one overwrites it before the heap is
      // restored, so the size stays at the limit.
      std::pop_heap(best.begin(), best.end(), comesFirst);
      best.back() = &track;
      std::push_heap(best.begin(), best.end(), comesFirst);
    }
  }
  // A heap is only partly ordered, so the picked tracks still need sorting.
  std::sort(best.begin(), best.end(), comesFirst);
  QList<qint64> ids;
  ids.reserve(qsizetype(best.size()));
  for (const Track* t : best) ids.append(t->id);
  return ids;
}

}  // namespace sorvella::home_screen
