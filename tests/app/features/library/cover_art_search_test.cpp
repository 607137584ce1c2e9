/*
 * Drives the cover search from the HTTP client up to the QML page, against two local web servers
 * that play MusicBrainz and the Cover Art Archive. A test registers answers by path, runs a search
 * or download to its end, then checks the outcome, the requests the servers recorded and the
 * captured error log. The client tests build their config directly; the state and page tests get
 * the same config through a provider override in a container. Answers must be registered before
 * the call that needs them, since an unknown path gets a 404.
 */
#include "features/library/cover_art_search.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <memory>

#include "features/library/cover_art_search_state.h"
#include "tests/app/features/library/fake_web_server.h"
#include "tests/harness/log_capture.h"
#include "tests/harness/qml_loader.h"
#include "tests/harness/wait.h"

namespace sorvella {
namespace {

using test::FakeWebServer;

const QByteArray kUserAgent = "Sorvella/9.9 ( tests@example.org )";
const QByteArray kSearchPath = "/ws/2/release-group/";

QByteArray png() {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::green);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Tests register art for rg-first alone, so a client that asked for rg-second would get the
// server's 404.
QByteArray twoReleaseGroups() {
  return R"({"created":"2024","count":2,"release-groups":[{"id":"rg-first","score":100,"title":"Ágætis byrjun"},
            {"id":"rg-second","score":80,"title":"Other"}]})";
}

// Three images, the second without "small"; the first has "1200" and "large", the last only
// "large". Thumbnails point back at this server.
QByteArray imageList(const QUrl& root) {
  // The root has no trailing slash, so r + "/t/1s.jpg" is a whole address. In the pieces below, a
  // quote just before )" belongs to the JSON, while the )" ends the raw string.
  const QByteArray r = root.toString().toUtf8();
  return R"({"images":[
    {"image":")" +
         r + R"(/i/1.jpg","front":true,"back":false,
     "thumbnails":{"small":")" +
         r + R"(/t/1s.jpg","large":")" + r + R"(/t/1l.jpg","1200":")" + r + R"(/t/1x.jpg"}},
    {"image":")" +
         r + R"(/i/2.jpg","front":false,"back":true,"thumbnails":{"large":")" + r + R"(/t/2l.jpg"}},
    {"image":")" +
         r + R"(/i/3.jpg","front":false,"back":false,
     "thumbnails":{"small":")" +
         r + R"(/t/3s.jpg","large":")" + r + R"(/t/3l.jpg"}}],
    "release":")" +
         r + R"(/release/x"})";
}

class CoverArtSearchTest : public ::testing::Test {
 protected:
  // Ten seconds is far more than a local answer takes. Tests with a stalled server pass 300 ms
  // instead, so as not to wait that long.
  CoverArtSearchConfig config(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    return {musicBrainz.root(), coverArtArchive.root(), kUserAgent, timeout};
  }
  CoverSearchOutcome search(const QString& artist, const QString& album,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    // The client is a temporary that lives to the end of the full expression, so it outlasts the
    // wait for its result.
    return test::await(CoverArtSearchClient(config(timeout)).fetchAlbumCovers(artist, album));
  }
  void answerWithCovers() {
    musicBrainz.answer(kSearchPath, {200, twoReleaseGroups()});
    coverArtArchive.answer("/release-group/rg-first", {200, imageList(coverArtArchive.root())});
  }

  // GoogleTest builds a new fixture for each test, so both servers begin without recorded requests
  // and the counts can be compared with absolute numbers.
  FakeWebServer musicBrainz;
  FakeWebServer coverArtArchive;
  test::LogCapture log;
};

// Two covers remain of three images: the second has no "small" and is dropped. The first takes
// "1200" over "large"; the third falls back to "large".
TEST_F(CoverArtSearchTest, TheFirstReleaseGroupsUsableImagesInOrder) {
  answerWithCovers();
  const CoverSearchOutcome outcome = search("sigur rós", "ágætis byrjun");
  EXPECT_TRUE(outcome.message.isEmpty());
  const QString r = coverArtArchive.root().toString();
  ASSERT_EQ(outcome.covers.size(), 2);
  EXPECT_EQ(outcome.covers[0], (AlbumCover{{r + "/t/1s.jpg"}, {r + "/t/1x.jpg"}}));
  EXPECT_EQ(outcome.covers[1], (AlbumCover{{r + "/t/3s.jpg"}, {r + "/t/3l.jpg"}}));
  // A single request means that the search reads just the list and fetches no thumbnail.
  ASSERT_EQ(coverArtArchive.requests().size(), 1);
  EXPECT_EQ(coverArtArchive.requests()[0].target, "/release-group/rg-first");
  // The User-Agent goes to MusicBrainz only.
  ASSERT_EQ(musicBrainz.requests().size(), 1);
  EXPECT_EQ(musicBrainz.requests()[0].headers.value("user-agent"), kUserAgent);
  EXPECT_NE(coverArtArchive.requests()[0].headers.value("user-agent"), kUserAgent);
}

// In "simon & garfunkel" the & first gets a backslash for the search syntax, then both are
// percent-encoded to %5C%26; a raw & would end the query parameter. Parentheses, * and ! get the
// backslash but are not encoded themselves, as in %5C(not%5C).
TEST_F(CoverArtSearchTest, QueriesArePercentEncodedWithTheSyntaxEscapedAndEmptyClausesLeftOut) {
  struct Case {
    QString artist, album;
    QByteArray query;
  };
  const QList<Case> cases{
      // Plain texts: the same bytes as ever.
      {"sigur ros", "agaetis byrjun", "artist:sigur%20ros%20AND%20release:agaetis%20byrjun"},
      {"björk", "début", "artist:bj%C3%B6rk%20AND%20release:d%C3%A9but"},
      {"it's (not) *me*!", "~", "artist:it's%20%5C(not%5C)%20%5C*me%5C*%5C!%20AND%20release:%5C~"},
      {"simon & garfunkel", "bookends",
       "artist:simon%20%5C%26%20garfunkel%20AND%20release:bookends"},
      {"ac/dc", "back: in \"black\"",
       "artist:ac%5C%2Fdc%20AND%20release:back%5C%3A%20in%20%5C%22black%5C%22"},
      // A compilation has no artist: no empty clause.
      {"", "now 42", "release:now%2042"},
      {"  ", "now 42", "release:now%2042"},
      {"someone", "", "artist:someone"},
  };
  musicBrainz.answer(kSearchPath, {404, "{}"});
  for (const Case& c : cases) {
    search(c.artist, c.album);
    ASSERT_FALSE(musicBrainz.requests().isEmpty());
    EXPECT_EQ(musicBrainz.requests().last().target, kSearchPath + "?query=" + c.query + "&fmt=json")
        << c.artist.toStdString() << " / " << c.album.toStdString();
  }
  // Nothing to search for: nothing is sent.
  const qsizetype sent = musicBrainz.requests().size();
  // The message is the same as for a 404, so the unchanged request count is what shows that
  // nothing was sent.
  EXPECT_EQ(search("", " ").message, kAlbumNotFound);
  EXPECT_EQ(musicBrainz.requests().size(), sent);
}

// An HTTP error gives kAlbumNotFound from the search and kNoArtFound from the image list, and
// neither is logged. A search answer without groups gives kErrorFetchingArt, also unlogged. A
// malformed body gives that same message but must leave an error in the log.
TEST_F(CoverArtSearchTest, AnswersThatFindNothingShowTheirMessage) {
  struct Case {
    const char* name;
    FakeWebServer::Answer search;
    FakeWebServer::Answer list;
    QString message;
    bool logged;
  };
  const QList<Case> cases{
      {"search404", {404, "{}"}, {}, kAlbumNotFound, false},
      {"search503", {503, "busy"}, {}, kAlbumNotFound, false},
      {"noGroups", {200, R"({"count":0})"}, {}, kErrorFetchingArt, false},
      {"emptyGroups", {200, R"({"release-groups":[]})"}, {}, kErrorFetchingArt, false},
      {"list404", {200, twoReleaseGroups()}, {404, "nothing"}, kNoArtFound, false},
      {"list503", {200, twoReleaseGroups()}, {503, "busy"}, kNoArtFound, false},
      // Bodies of the wrong shape end the search with a message, not a busy indicator for ever.
      {"searchNotJson", {200, "<html>maintenance</html>"}, {}, kErrorFetchingArt, true},
      {"groupsNotAList", {200, R"({"release-groups":{"id":"x"}})"}, {}, kErrorFetchingArt, true},
      {"idNotAText", {200, R"({"release-groups":[{"id":7}]})"}, {}, kErrorFetchingArt, true},
      {"listNotJson", {200, twoReleaseGroups()}, {200, "not json"}, kErrorFetchingArt, true},
      {"thumbnailsNotAnObject",
       {200, twoReleaseGroups()},
       {200, R"({"images":[{"image":"x","front":true,"back":false,"thumbnails":"none"}]})"},
       kErrorFetchingArt,
       true},
      {"frontNotABool",
       {200, twoReleaseGroups()},
       {200,
        R"({"images":[{"image":"x","front":"yes","back":false,"thumbnails":{"small":"http://a/s","large":"http://a/l"}}]})"},
       kErrorFetchingArt,
       true},
  };
  for (const Case& c : cases) {
    // Errors left by the previous case would make an unlogged case fail.
    log.clear();
    musicBrainz.answer(kSearchPath, c.search);
    coverArtArchive.answer("/release-group/rg-first", c.list);
    const CoverSearchOutcome outcome = search("a", "b");
    EXPECT_EQ(outcome.message, c.message) << c.name;
    EXPECT_TRUE(outcome.covers.isEmpty()) << c.name;
    EXPECT_EQ(!log.errors().isEmpty(), c.logged)
        << c.name << ": " << log.errors().join('\n').toStdString();
  }
}

TEST_F(CoverArtSearchTest, TransportFailuresShowErrorFetchingArt) {
  // A stall: the request gives up after its time-out.
  musicBrainz.answer(kSearchPath, {200, {}, {}, true});
  // The server reads the request and keeps the connection open, so it takes the client's own
  // time-out to end the wait.
  EXPECT_EQ(search("a", "b", std::chrono::milliseconds(300)).message, kErrorFetchingArt);
  EXPECT_FALSE(log.errors().isEmpty());

  // Nobody listens.
  log.clear();
  CoverArtSearchConfig closed = config();
  closed.musicBrainzRoot = QUrl("http://127.0.0.1:1");
  EXPECT_EQ(test::await(CoverArtSearchClient(closed).fetchAlbumCovers("a", "b")).message,
            kErrorFetchingArt);
  EXPECT_FALSE(log.errors().isEmpty());
}

// The first image has a file: address for its small picture and the second an ftp: address for its
// large one; one such address is enough to drop an image. The third gives the single cover, whose
// large address /moved then serves the redirect checks.
TEST_F(CoverArtSearchTest, OnlyWebAddressesAreFollowed) {
  const QString r = coverArtArchive.root().toString();
  musicBrainz.answer(kSearchPath, {200, twoReleaseGroups()});
  coverArtArchive.answer(
      "/release-group/rg-first",
      {200, R"({"images":[
        {"image":"x","front":true,"back":false,"thumbnails":{"small":"file:///etc/passwd","large":")" +
                r.toUtf8() + R"(/l"}},
        {"image":"x","front":true,"back":false,"thumbnails":{"small":")" +
                r.toUtf8() +
                R"(/s","large":"ftp://example.org/l"}},
        {"image":"x","front":true,"back":false,"thumbnails":{"small":")" +
                r.toUtf8() + R"(/s","large":")" + r.toUtf8() + R"(/moved"}}]})"});
  const CoverSearchOutcome outcome = search("a", "b");
  ASSERT_EQ(outcome.covers.size(), 1);

  // A redirect to a web address is followed; one elsewhere is not.
  const CoverArtSearchClient client(config());
  coverArtArchive.answer("/moved", {302, {}, {{"Location", (r + "/image.png").toUtf8()}}});
  coverArtArchive.answer("/image.png", {200, png()});
  // The 302 itself has an empty body, so getting the PNG shows that the redirect was followed to
  // its end.
  EXPECT_EQ(test::await(client.download(outcome.covers[0])), png());
  coverArtArchive.answer("/moved", {302, {}, {{"Location", "file:///etc/hostname"}}});
  log.clear();
  EXPECT_EQ(test::await(client.download(outcome.covers[0])), std::nullopt);
  EXPECT_FALSE(log.errors().isEmpty());
}

TEST_F(CoverArtSearchTest, ADownloadThatIsNoImageIsNotReturned) {
  const QString r = coverArtArchive.root().toString();
  // Nothing is registered for /s, so a successful download has to come from the large address.
  const AlbumCover cover{{r + "/s"}, {r + "/large"}};
  const CoverArtSearchClient client(config(std::chrono::milliseconds(300)));
  struct Case {
    const char* name;
    FakeWebServer::Answer answer;
    bool returned;
  };
  // "notFound" carries a valid PNG, so its status is what rules it out; "captivePortal" and
  // "empty" have status 200 and fail on their content.
  for (const Case& c :
       {Case{"image", {200, png()}, true},
        Case{"captivePortal", {200, "<html><body>Sign in to the Wi-Fi</body></html>"}, false},
        Case{"empty", {200, {}}, false}, Case{"notFound", {404, png()}, false},
        Case{"stall", {200, {}, {}, true}, false}}) {
    log.clear();
    coverArtArchive.answer("/large", c.answer);
    const auto bytes = test::await(client.download(cover));
    EXPECT_EQ(bytes.has_value(), c.returned) << c.name;
    // One flag serves both checks: a returned image leaves the log empty, and a refused one must
    // log an error.
    EXPECT_EQ(log.errors().isEmpty(), c.returned) << c.name;
  }
}

class CoverArtSearchStateTest : public CoverArtSearchTest {
 protected:
  void SetUp() override {
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::overrideWithValue(coverArtSearchConfigProvider, config())});
  }
  // Being a member of the derived fixture, it is destroyed before the servers and the log in the
  // base.
  std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(CoverArtSearchStateTest, SearchesThenHandsOnTheTappedCoverOnce) {
  answerWithCovers();
  coverArtArchive.answer("/t/1x.jpg", {200, png(), {}, false});
  CoverArtSearchState state(nullptr, container.get());
  state.setProperty("artist", "sigur rós");
  state.setProperty("album", "ágætis byrjun");
  state.start();
  // start() raises the flag before it returns, so no event loop turn is needed here.
  EXPECT_TRUE(state.loading());
  test::waitUntil([&] { return !state.loading(); });
  ASSERT_EQ(state.covers().size(), 2);
  EXPECT_TRUE(state.message().isEmpty());

  QSignalSpy picked(&state, &CoverArtSearchState::picked);
  state.pickCover(0);
  EXPECT_TRUE(state.loading());
  state.pickCover(1);  // ignored while the first download runs
  test::waitForSignal(picked);
  // Waits until the state is idle, so the count below would include a second signal from the
  // ignored tap.
  test::waitUntil([&] { return !state.loading(); });
  EXPECT_EQ(picked.size(), 1);
  EXPECT_EQ(picked[0][0].toByteArray(), png());
  // Had the second tap been taken, the last request would be for /t/3l.jpg.
  EXPECT_EQ(coverArtArchive.requests().last().target, "/t/1x.jpg");
}

TEST_F(CoverArtSearchStateTest, APageClosedWhileSearchingChangesNothing) {
  musicBrainz.answer(kSearchPath, {200, {}, {}, true});
  auto state = std::make_unique<CoverArtSearchState>(nullptr, container.get());
  state->setProperty("album", "anything");
  state->start();
  // Once the request has arrived, the state is sure to be destroyed with a search in flight.
  test::waitUntil([&] { return musicBrainz.requests().size() == 1; });
  state.reset();
  // Lets events still queued after the destruction run, so that a late reaction to the dead state
  // would show up here.
  test::drainEvents();
  EXPECT_TRUE(log.errors().isEmpty());
}

TEST_F(CoverArtSearchStateTest, ThePageShowsTilesOrItsMessage) {
  // The page creates its state from QML, where the test cannot pass a container, so the test's own
  // is made the root.
  platform::ProviderContainer::setRoot(container.get());
  answerWithCovers();
  {
    test::QmlLoader loader;
    QObject* page = loader.create(R"(import Sorvella
      CoverArtSearchView { artist: "sigur rós"; album: "ágætis byrjun" })");
    ASSERT_TRUE(page) << loader.errors().toStdString();
    QObject* grid = test::findByName(page, "coverArtSearchGrid");
    ASSERT_TRUE(grid);
    test::waitUntil([&] { return grid->property("count").toInt() == 2; });
    EXPECT_FALSE(test::findByName(page, "coverArtSearchMessage")->property("visible").toBool());
  }
  musicBrainz.answer(kSearchPath, {404, "{}"});
  {
    test::QmlLoader loader;
    QObject* page = loader.create(R"(import Sorvella
      CoverArtSearchView { artist: ""; album: "now 42" })");
    ASSERT_TRUE(page) << loader.errors().toStdString();
    QObject* message = test::findByName(page, "coverArtSearchMessage");
    test::waitUntil([&] { return message->property("visible").toBool(); });
    EXPECT_EQ(message->property("text").toString(), kAlbumNotFound);
  }
  // The fixture owns the container and is about to destroy it, so the root pointer is cleared
  // first.
  platform::ProviderContainer::setRoot(nullptr);
}

}  // namespace
}  // namespace sorvella
