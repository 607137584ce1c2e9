/*
 * Runs appMain with services that write their names into one shared list, so a test can compare
 * both which start-up steps ran and in what order. A test first registers the services through
 * install(), then starts appMain with the options that options() builds. The channel registry and
 * the DotEnv values outlive a single appMain call, so they are cleared between tests, and in
 * places between two runs of one test. The remaining tests check how configuration text is parsed
 * and which locale formats numbers and dates.
 */
#include <gtest/gtest.h>
#include <QLocale>
#include <QWindow>

#include "core/dot_env.h"
#include "main.h"
#include "platform/channels/channels.h"
#include "platform/channels/crash_reports.h"
#include "platform/channels/updates.h"
#include "platform/channels/window_service.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace sorvella {
namespace {

struct EntryPointTest : ::testing::Test {
  test::TempDir dir;
  QWindow window;
  // The registered services write here through a raw pointer. TearDown clears the registry while
  // this member still exists.
  QStringList ran;

  struct RecordingWindow : platform::WindowService {
    RecordingWindow(QWindow* w, QStringList* ran, bool fail)
        : WindowService(w), ran_(ran), fail_(fail) {}
    QCoro::Task<void> ensureInitialized() override {
      *ran_ << "window";
      // The throw comes after the entry is recorded, so a failing window service still shows up in
      // ran.
      if (fail_) throw std::runtime_error("window service failed");
      co_return;
    }
    QStringList* ran_;
    bool fail_;
  };
  struct RecordingUpdates : platform::UpdateService {
    explicit RecordingUpdates(QStringList* ran) : UpdateService("1.0.0"), ran_(ran) {}
    QCoro::Task<void> setFeedUrl(QUrl url) override {
      *ran_ << "feed " + url.toString();
      co_await UpdateService::setFeedUrl(url);
    }
    QCoro::Task<void> checkForUpdatesInBackground() override {
      *ran_ << "check";
      co_return;
    }
    QStringList* ran_;
  };

  void install(bool windowFails = false) {
    platform::registerWindowService(std::make_shared<RecordingWindow>(&window, &ran, windowFails));
    platform::registerUpdateService(std::make_shared<RecordingUpdates>(&ran));
    platform::registerCrashReporter(
        std::make_shared<platform::CrashReporter>(dir.filePath("reports")));
  }
  EntryPointOptions options(const QString& env) {
    EntryPointOptions o;
    o.envAssetPath = env;
    // The coroutine reads `this` from the lambda object, so the lambda must live until the
    // coroutine has finished.
    o.initTagBridge = [this]() -> QCoro::Task<void> {
      ran << "tagging";
      co_return;
    };
    o.initUiBinding = [this]() -> QCoro::Task<void> {
      ran << "ui";
      co_return;
    };
    // An empty URL is still handed to setFeedUrl, which is why the full run expects "feed " with
    // nothing after the space.
    o.updateFeedUrl = QUrl();
    o.appRunner = [this] { ran << "app"; };
    return o;
  }
  void TearDown() override {
    DotEnv::reset();
    platform::ChannelRegistry::instance().clear();
  }
};

TEST_F(EntryPointTest, RunsTheStepsInOrderThenTheApp) {
  install();
  const QString env = dir.writeFile(
      ".env", "LAST_FM_API_KEY=key\n# a comment\nLAST_FM_SHARED_SECRET = \"secret\"\n");
  test::await(appMain(options(env)));
  EXPECT_EQ(ran, QStringList({"tagging", "ui", "window", "feed ", "check", "app"}));
  EXPECT_EQ(DotEnv::value("LAST_FM_API_KEY"), "key");
  EXPECT_EQ(DotEnv::value("LAST_FM_SHARED_SECRET"), "secret");
  EXPECT_EQ(DotEnv::value("MISSING"), std::nullopt);
  EXPECT_TRUE(platform::crashReporter().started());
}

TEST_F(EntryPointTest, AMissingOrEmptyConfigurationAssetStopsStartUp) {
  install();
  const struct {
    const char* name;
    QString path;
  } cases[] = {{"missing", dir.filePath("absent.env")},
               {"empty", dir.writeFile("empty.env", "")},
               {"blank", dir.writeFile("blank.env", "\n  \n")}};
  for (const auto& c : cases) {
    ran.clear();
    EXPECT_THROW(test::await(appMain(options(c.path))), DotEnvError) << c.name;
    // The configuration is read after the tag bridge and the UI binding but before the window
    // service, so exactly these two entries remain.
    EXPECT_EQ(ran, QStringList({"tagging", "ui"})) << c.name;
    EXPECT_FALSE(DotEnv::isInitialized());
  }
}

TEST_F(EntryPointTest, AFailingStepStopsBeforeTheApp) {
  // Keys with empty values still count as configuration: start-up gets past loading and reaches
  // the window step.
  const QString env = dir.writeFile(".env", "LAST_FM_API_KEY=\nLAST_FM_SHARED_SECRET=\n");
  {
    install(true);
    EXPECT_THROW(test::await(appMain(options(env))), std::runtime_error);
    EXPECT_EQ(ran, QStringList({"tagging", "ui", "window"}));
  }
  {
    ran.clear();
    install();
    auto o = options(env);
    o.initTagBridge = []() -> QCoro::Task<void> {
      throw std::runtime_error("no libquillon");
      // The unreachable co_return makes this lambda a coroutine, so the exception travels through
      // the task to whoever awaits it.
      co_return;
    };
    EXPECT_THROW(test::await(appMain(o)), std::runtime_error);
    EXPECT_TRUE(ran.isEmpty());
  }
  {
    // A service the runner did not register.
    ran.clear();
    // Without this the update service registered by the block above would still be found and
    // nothing would be missing.
    platform::ChannelRegistry::instance().clear();
    platform::registerWindowService(std::make_shared<RecordingWindow>(&window, &ran, false));
    EXPECT_THROW(test::await(appMain(options(env))), platform::MissingChannelError);
    EXPECT_EQ(ran, QStringList({"tagging", "ui", "window"}));
  }
  {
    // An update feed that is not HTTPS.
    ran.clear();
    install();
    auto o = options(env);
    o.updateFeedUrl = QUrl("http://example.invalid/appcast.xml");
    EXPECT_THROW(test::await(appMain(o)), std::invalid_argument);
    EXPECT_FALSE(ran.contains("app"));
  }
}

TEST(DotEnvTest, ParsesKeyValueLines) {
  const auto values =
      parseDotEnv("A=1\r\nexport B = two words \n'C'=x\nD='quoted'\nnot a pair\n=nokey\nE=a=b\n");
  EXPECT_EQ(values.value("A"), "1");
  EXPECT_EQ(values.value("B"), "two words");
  EXPECT_EQ(values.value("D"), "quoted");
  EXPECT_EQ(values.value("E"), "a=b");
  EXPECT_FALSE(values.contains("not a pair"));
  // Seven lines give five entries, since "not a pair" and "=nokey" are dropped. "E=a=b" is split
  // at its first equals sign.
  EXPECT_EQ(values.size(), 5);
}

TEST(DotEnvTest, ReadingBeforeLoadingFails) {
  DotEnv::reset();
  EXPECT_THROW(DotEnv::value("LAST_FM_API_KEY"), std::logic_error);
}

}  // namespace
}  // namespace sorvella

namespace sorvella {
namespace {

TEST(AppLocale, NumbersAndDatesAreFormattedInUnitedStatesEnglish) {
  // Starting from German, which would write 1.234.567,5, shows that applyAppLocale really replaces
  // the default.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  applyAppLocale();
  // A default-constructed QLocale takes the default of this moment, so the default can be put back
  // before the checks run.
  const QLocale locale;
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(locale.name(), "en_US");
  EXPECT_EQ(locale.toString(1234567.5, 'f', 1), "1,234,567.5");
  EXPECT_EQ(locale.toString(QDate(2024, 3, 4), "MMM d, yyyy"), "Mar 4, 2024");
}

}  // namespace
}  // namespace sorvella
