// The equalizer section, opened from the stored last section: its page waits for an effect no
// player activates, so it shows its title over a spinning busy indicator and nothing else.
#include <gtest/gtest.h>
#include <QImage>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

TEST_F(DesktopTest, EqualizerOpensFromTheStoredSectionAndWaitsForTheEffect) {
  session().writeCatalogue([](platform::Connection& c) {
    AppStatePersistenceCompanion row;
    row.lastActiveRootSection = QStringLiteral("equalizer");
    db::AppStatePersistence::insert(c, row);
  });
  session().start();
  session().waitForWindow();

  // The busy indicator spins: the middle of the page keeps changing and never settles.
  const QRect window = session().windowGeometry();
  const QRect middle(window.x() + window.width() / 2 - 40, window.y() + window.height() / 2 - 80,
                     160, 160);
  const QImage first = session().screenImage().copy(middle);
  EXPECT_TRUE(DesktopSession::poll([&] {
    return DesktopSession::difference(first, session().screenImage().copy(middle)) > 0.01;
  })) << "nothing moves in the page";
  session().screenshot("equalizer");

  const auto stored =
      session().queryCatalogue("SELECT last_active_root_section FROM app_state_persistence");
  ASSERT_FALSE(stored.isEmpty());
  EXPECT_EQ(stored.front().value(0).toString(), "equalizer");
  EXPECT_FALSE(session().programErrors().contains("EqualizerControls.qml"))
      << session().programErrors().toStdString();
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
