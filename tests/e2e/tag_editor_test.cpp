// Editing a tag as a user does: a row selected in the tracks table, "Edit tags", a new title
// typed into its field, and the program closed at once. The edit reaches the file and the
// catalogue although the writing queue had not flushed yet when the window closed.
#include <gtest/gtest.h>

#include <QFile>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

TEST_F(DesktopTest, ATitleTypedInTheTagEditorReachesTheFileAlsoWhenTheProgramQuitsAtOnce) {
  const std::vector<qint64> ids = session().seedLibrary({"tagged.flac"});
  AppStatePersistenceCompanion settings;
  settings.lastActiveRootSection = QStringLiteral("tracks");
  session().seedSettings(settings);
  const auto stored = [&](const char* column) {
    const auto rows = session().queryCatalogue(
        QStringLiteral("SELECT %1 FROM tracks WHERE id = ?").arg(column), {ids.front()});
    return rows.isEmpty() ? QVariant() : rows.front().value(0);
  };
  const QString path = stored("path").toString();
  const QString before = stored("title").toString();
  ASSERT_FALSE(before.isEmpty());
  session().start();
  session().waitForWindow();

  session().clickAt(session().waitForControlContaining(before));
  session().clickControl("Edit tags");
  // The tracks table under the editor has a "Title" column header too, still shown while the
  // editor slides in.
  session().clickControl("Title", 1, "text");
  session().key("ctrl+a");
  session().type("Renamed by hand");
  session().screenshot("typed");
  // Closed well within the three seconds the queue waits for more keys.
  EXPECT_EQ(session().quit(), 0);

  EXPECT_EQ(stored("title").toString(), "Renamed by hand");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.contains("TITLE=Renamed by hand")) << "the file does not hold the new title";
}

}  // namespace
}  // namespace sorvella::e2e
