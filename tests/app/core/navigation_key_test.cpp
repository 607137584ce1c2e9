#include <gtest/gtest.h>

#include "core/navigation_key.h"

using namespace sorvella;
using namespace sorvella::navigation_keys;
using K = NavigationKey;

TEST(NavigationKey, NamesMatchExactly) {
  EXPECT_EQ(nameOf(K::interface), "interface");
  EXPECT_EQ(navigationKeyFromName("tracks"), K::tracks);
  EXPECT_FALSE(navigationKeyFromName("Tracks"));
  EXPECT_FALSE(navigationKeyFromName(" tracks"));
  EXPECT_EQ(toString(K::home), "NavigationKey.home");
}

TEST(NavigationKey, DefaultOrderLeavesOutTheSectionsWithoutNavigation) {
  const QList<K> all = defaultAll();
  EXPECT_EQ(all, (QList<K>{K::home, K::collections, K::albums, K::search, K::artists, K::composers,
                           K::genres, K::interface, K::labels, K::library, K::settings, K::tracks,
                           K::works, K::years}));
  for (K k : {K::more, K::files, K::equalizer, K::sync}) EXPECT_FALSE(all.contains(k));
}

TEST(NavigationKey, KeysFromStringKeepsNamedPiecesInOrder) {
  struct Case {
    QString text;
    QList<K> keys;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"tracks,,albums", {K::tracks, K::albums}},
      {"tracks, albums", {K::tracks}},
      {"home,home", {K::home, K::home}},
      {"bogus,Home,sync", {K::sync}},
  };
  for (const Case& c : cases) EXPECT_EQ(keysFromString(c.text), c.keys) << c.text.toStdString();
}

TEST(NavigationKey, KeysToStringRoundTripsTextsOfKnownNames) {
  for (const QString& text :
       {QString("home,collections,albums"), QString("files,more,equalizer"), QString("works")}) {
    EXPECT_EQ(keysToString(keysFromString(text)), text);
  }
  EXPECT_EQ(keysToString({}), "");
}
