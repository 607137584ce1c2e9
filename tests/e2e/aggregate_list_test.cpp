// The artists list as a user meets it: the filter field narrows the artists from the first
// letter, and every letter typed goes on into the field while the list follows.
#include <gtest/gtest.h>

#include "platform/persistence/connection.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

TEST_F(DesktopTest, TheArtistsFilterNarrowsFromTheFirstLetterAndKeepsTheTyping) {
  const std::vector<qint64> ids = session().seedLibrary({"bare.flac", "bare.flac", "bare.flac"});
  const QStringList artists{"Alpha Band", "Beta Band", "Alphorn Trio"};
  session().writeCatalogue([&](platform::Connection& c) {
    for (size_t i = 0; i < ids.size(); ++i) {
      c.execute(QStringLiteral("UPDATE tracks SET artist = ?, album = ? WHERE id = ?"),
                {platform::SqlValue(artists[qsizetype(i)]),
                 platform::SqlValue(artists[qsizetype(i)] + " Album"), platform::SqlValue(ids[i])});
    }
  });
  session().startOnSection("artists");
  session().waitForControl("Beta Band");

  session().clickControl("Search", 1, "text");
  session().type("a");
  session().waitForControl("Beta Band");
  session().type("l");
  session().waitForControlGone("Beta Band");
  EXPECT_TRUE(session().controlShows("Alpha Band"));
  const std::optional<AccessibleControl> focused = session().focusedControl();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->name, "Search") << "the focus went to " << focused->name.toStdString();
  session().type("pho");
  session().waitForControlGone("Alpha Band");
  EXPECT_TRUE(session().controlShows("Alphorn Trio"));
  session().screenshot("filtered");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
