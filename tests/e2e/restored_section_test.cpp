// The section the program was left on comes back at the next start with its content: the
// application is made for it while the catalogue loads, and shows the catalogue's rows once
// the load is in.
#include <gtest/gtest.h>

#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

struct RestoredSection {
  const char* name;
  const char* section;
  const char* shown;  // the start of a control's accessible name that only the section shows
};

class RestoredSectionTest : public DesktopTest,
                            public ::testing::WithParamInterface<RestoredSection> {};

TEST_P(RestoredSectionTest, ShowsItsContentOnceTheCatalogueIsIn) {
  session().seedLibrary({"tagged.flac", "bare.flac"});
  session().startOnSection(QString::fromLatin1(GetParam().section));
  session().waitForControlContaining(QString::fromLatin1(GetParam().shown));
  session().screenshot("restored");
  // The application is the one on screen: its navigation is there, and the busy indicator gone.
  EXPECT_TRUE(session().controlShows("Tracks"));
  EXPECT_EQ(session().storedSetting("last_active_root_section").toString(),
            QString::fromLatin1(GetParam().section));
  EXPECT_EQ(session().quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Startup, RestoredSectionTest,
                         ::testing::Values(RestoredSection{"Tracks", "tracks", "01 tagged"},
                                           RestoredSection{"Albums", "albums", "Seeded Album"},
                                           RestoredSection{"Artists", "artists", "Seeded Artist"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvella::e2e
