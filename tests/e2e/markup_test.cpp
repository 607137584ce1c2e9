// Texts from outside are shown as they are, never as rich text: a FLAC whose every tag is a
// heading, a link and a picture from a web server, in a library folder and a collection whose
// names are markup too, is walked through every view that shows them. No request reaches the
// server, and each text shows literally.
#include <gtest/gtest.h>
#include <taglib/flacfile.h>
#include <taglib/xiphcomment.h>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

#include "db/playlists_store.h"
#include "db/tables/app_state_persistence_table.h"
#include "db/tables/library_locations_table.h"
#include "tests/e2e/desktop_session.h"
#include "tests/harness/tone_flac.h"

namespace sorvella::e2e {
namespace {

// An address of this test alone: nothing else listens there, so any request is the program's.
const QHostAddress kAddress(QStringLiteral("127.0.0.6"));

// Records every connection made to it and the first line each sends, with the view shown then.
class RecordingServer {
 public:
  RecordingServer() {
    if (!server_.listen(kAddress, 0)) throw std::runtime_error("cannot listen on 127.0.0.6");
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { take(); });
  }
  QString root() const { return QStringLiteral("http://127.0.0.6:%1").arg(server_.serverPort()); }
  // What comes from now on was asked for by `view`, the one just opened.
  void setView(const QString& view) {
    view_ = view;
    drain();
  }
  // Takes what is pending (connections the event loop has not yet handed over).
  void drain() {
    DesktopSession::poll([] { return false; }, std::chrono::milliseconds(300));
    take();
  }
  const QStringList& requests() const { return requests_; }

 private:
  void take() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      socket->waitForReadyRead(1000);
      requests_ << view_ + ": " + QString::fromUtf8(socket->readLine().trimmed());
      socket->abort();
      socket->deleteLater();
    }
  }

  QTcpServer server_;
  QString view_ = QStringLiteral("start");
  QStringList requests_;
};

// A heading holding a link, and a picture: what a rich-text view would render and fetch.
QString markup(const QString& root, const QString& word) {
  return QStringLiteral("<h1><a href=\"%1/click\">%2</a></h1><img src=\"%1/%3.png\">")
      .arg(root, word, word.toLower());
}

class MarkupTest : public DesktopTest {
 protected:
  QString m(const QString& word) const { return markup(server.root(), word); }
  // Every text of `words` shows literally in the current view.
  void expectShown(const QString& view, const QStringList& words) {
    SCOPED_TRACE(view.toStdString());
    const qsizetype before = server.requests().size();
    server.setView(view);
    for (const QString& word : words) session().waitForControlContaining(m(word));
    QStringList shown;
    for (const AccessibleControl& c :
         session().controls([&](const QString& name) { return name.contains(server.root()); }))
      shown << c.name.mid(c.name.indexOf(u'>', c.name.indexOf("click")) + 1).section(u'<', 0, 0);
    std::printf("%s shows %s\n", qPrintable(view), qPrintable(shown.join(u' ')));
    session().screenshot(view);
    server.drain();
    EXPECT_EQ(server.requests().size(), before) << server.requests().join("\n").toStdString();
  }

  RecordingServer server;
};

TEST_F(MarkupTest, TagsFolderAndCollectionNamesShowAsTheyAreAndFetchNothing) {
  // A file name holds no "/": no closing tags, and a picture of a relative address.
  const QString folderMarkup = QStringLiteral("<h1>FOLDER<img src=folder.png>");
  const QString folder = session().home() + "/" + folderMarkup;
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + "/markup.flac";
  test::writeToneFlac(file, 30);
  {
    TagLib::FLAC::File flac(QFile::encodeName(file).constData());
    ASSERT_TRUE(flac.isValid());
    TagLib::Ogg::XiphComment* tag = flac.xiphComment(true);
    for (const char* key : {"TITLE", "ALBUM", "ARTIST", "ALBUMARTIST", "COMPOSER", "GENRE", "WORK",
                            "LABEL", "COMMENT", "LYRICS", "MOVEMENTNAME", "PERFORMER"}) {
      tag->addField(key, TagLib::String(m(key).toStdString(), TagLib::String::UTF8));
    }
    tag->addField("DATE", "1999");
    ASSERT_TRUE(flac.save());
  }
  // Not audio: a scan error under a name of markup.
  const QString broken = folder + "/<h1>BROKEN<img src=broken.png>.flac";
  {
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not audio");
  }
  const QString collection = m("COLLECTION");
  session().writeCatalogue([&](platform::Connection& c) {
    LibraryLocationsCompanion location;
    location.path = folder;
    db::LibraryLocations::insert(c, location);
    db::insertPlaylist(c, collection);
  });
  AppStatePersistenceCompanion settings = DesktopSession::lightWindow(QSize(1280, 800));
  settings.lastActiveRootSection = QStringLiteral("albums");
  // Whole values: split at the default characters ("/", ">", …) they would show as pieces.
  settings.splitTags = qint64(0);
  session().seedSettings(settings);
  session().start();
  session().waitForWindow();

  expectShown("albums", {"ALBUM"});
  session().clickControl(m("ALBUM"), 1, "push button");
  expectShown("album-page", {"ALBUM", "ALBUMARTIST", "ARTIST", "COMPOSER", "PERFORMER", "GENRE",
                             "LABEL", "WORK", "TITLE"});
  session().clickControl("Back");

  session().clickControl("Tracks", 1, "push button");
  expectShown("tracks", {"TITLE", "ALBUMARTIST", "ALBUM"});

  // The track menu's collections, and the track put in the collection from there.
  session().clickAt(session().waitForControlContaining(m("TITLE")), 3);
  session().hoverControl("Collections", "menu item");
  session().waitForControl(collection, kLongWait, "menu item");
  expectShown("track-menu", {"COLLECTION"});
  session().clickControl(collection, 1, "menu item");
  // The next press on the row would only close the menu while it is still on its way out.
  session().waitForControlGone(collection);
  ASSERT_TRUE(DesktopSession::poll([&] {
    return !session().queryCatalogue("SELECT track_id FROM playlists_tracks").isEmpty();
  }));

  // Played: the player bar, then the now-playing view.
  session().clickAt(session().waitForControlContaining(m("TITLE")), 3);
  session().clickControl("Play", 1, "menu item");
  session().waitForControl("Pause", kLongWait, "push button");
  expectShown("player-bar", {"TITLE"});
  // The bar opens the page where it holds no control: above the title, in the text column.
  const QRect bar = session().waitForControl("Now Playing", kLongWait, "push button");
  int titleX = bar.center().x();
  for (const AccessibleControl& c :
       session().controls([&](const QString& name) { return name.contains(m("TITLE")); }))
    if (c.extents.top() >= bar.top()) titleX = c.extents.center().x();
  session().click(titleX, bar.top() + 4);
  session().waitForControl("Clear Queue");
  expectShown("now-playing", {"TITLE"});
  session().key("Escape");

  // The tag editor, on the row.
  session().clickControl("Tracks", 1, "push button");
  session().clickAt(session().waitForControlContaining(m("TITLE")));
  session().clickControl("Edit tags");
  session().waitForControl("Title", kLongWait, "text");
  expectShown("tag-editor", {});
  session().clickControl("Back");

  // Each list, and the page its value opens.
  struct Aggregate {
    const char* section;
    const char* word;
    QStringList opened;
  };
  for (const Aggregate& a :
       {Aggregate{"Artists", "ARTIST", {"ALBUM"}}, Aggregate{"Composers", "COMPOSER", {"ALBUM"}},
        Aggregate{"Genres", "GENRE", {"ALBUM"}}, Aggregate{"Labels", "LABEL", {"ALBUM"}},
        Aggregate{"Works", "WORK", {"TITLE"}}}) {
    const QString view = QString::fromLatin1(a.section).toLower();
    session().clickControl(a.section, 1, "push button");
    expectShown(view, {a.word});
    session().clickControl(m(a.word));
    expectShown(view + "-opened", a.opened);
    session().clickControl("Back");
  }

  session().clickControl("Collections", 1, "push button");
  expectShown("collections", {"COLLECTION"});
  session().clickControl(collection);
  expectShown("collection-page", {"COLLECTION", "TITLE"});
  session().clickControl("Back");

  session().key("ctrl+f");
  session().clickControl("Search", 1, "text");
  session().type("TITLE");
  expectShown("search", {"TITLE"});

  session().clickControl("Library", 1, "push button");
  server.setView("library");
  session().waitForControlContaining(folderMarkup);
  session().waitForControlContaining(broken + " and others");
  session().screenshot("library");
  server.drain();

  EXPECT_TRUE(server.requests().isEmpty()) << server.requests().join("\n").toStdString();
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
