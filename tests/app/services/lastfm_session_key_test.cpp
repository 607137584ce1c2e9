/*
 * Each test puts a provider container over a real database file and a fake credential store, then
 * checks which of the two ends up holding the session key. Reading lastFmSessionKeyProvider is
 * what moves a key from the settings row into the store, so a test fills the row and sets the
 * store's failure flags before that read. Every start() shares the fixture's database and store,
 * so a second container behaves like the next run of the app. Call settle() before looking at the
 * column, because row writes can land after the key is already available.
 */
#include <gtest/gtest.h>

#include "db/db_provider.h"
#include "providers/app_state_persistence.h"
#include "services/credential_store.h"
#include "services/lastfm_session_key.h"
#include "tests/app/services/fake_credential_store.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

using namespace sorvella;
using namespace sorvella::platform;
using sorvella::test::await;
using sorvella::test::FakeCredentialStore;

namespace {

const QString kOldKey = QStringLiteral("ROWKEY-5e0a");

class SessionKeyTest : public ::testing::Test {
 protected:
  SessionKeyTest()
      : db(std::make_shared<Db>(dir.filePath("db.sqlite"))),
        store(std::make_shared<FakeCredentialStore>()) {}

  // A settings row as an older version left it, holding the key in its column.
  void rowWithKey(const std::optional<QString>& key) {
    // The key is optional so that a row without one can be stored as well.
    await(db->run([key](Connection& c) {
      AppStatePersistenceCompanion row;
      row.lastFmSessionKey = ColumnValue<QString>::of(key);
      db::AppStatePersistence::insert(c, row);
    }));
  }
  std::optional<QString> storedColumn() {
    // Reads the file rather than the notifier's copy. at(0) needs a row to exist by then, also in
    // tests that never call rowWithKey.
    return await(db->run(
        [](Connection& c) { return db::AppStatePersistence::all(c).at(0).lastFmSessionKey; }));
  }
  std::unique_ptr<ProviderContainer> start() {
    return std::make_unique<ProviderContainer>(std::vector<Override>{
        overrideWithValue(dbProvider, db),
        overrideWithValue(credentialStoreProvider, std::shared_ptr<CredentialStore>(store))});
  }
  // Waits until the settings notifier's writes have reached the file.
  void settle(ProviderContainer& c) {
    sorvella::test::drainEvents();
    await(c.readFuture(appStatePersistenceProvider));
    sorvella::test::drainEvents();
  }

  // Declared before db because members are built in this order and db takes its path from it; db
  // is also released first.
  sorvella::test::TempDir dir;
  std::shared_ptr<Db> db;
  std::shared_ptr<FakeCredentialStore> store;
};

}  // namespace

TEST_F(SessionKeyTest, KeyInTheStoreIsGivenAndTheRowIsLeftAlone) {
  store->entry = QStringLiteral("STOREKEY");
  rowWithKey(kOldKey);
  auto c = start();
  EXPECT_EQ(await(c->readFuture(lastFmSessionKeyProvider)), QStringLiteral("STOREKEY"));
  settle(*c);
  EXPECT_EQ(store->writes, 0);
  EXPECT_EQ(storedColumn(), kOldKey);
}

TEST_F(SessionKeyTest, KeyInTheRowMovesIntoTheStoreAndTheColumnIsCleared) {
  rowWithKey(kOldKey);
  auto c = start();
  EXPECT_EQ(await(c->readFuture(lastFmSessionKeyProvider)), kOldKey);
  EXPECT_EQ(store->entry, kOldKey);
  // The key is handed out before the cleared column is sure to show, so wait for the notifier
  // first. hasData() guards value() while it is still loading.
  sorvella::test::waitUntil([&] {
    auto v = c->read(appStatePersistenceProvider);
    return v.hasData() && !v.value()->lastFmSessionKey;
  });
  settle(*c);
  EXPECT_EQ(storedColumn(), std::nullopt);

  // The next start finds the key in the store only.
  c.reset();
  auto again = start();
  EXPECT_EQ(await(again->readFuture(lastFmSessionKeyProvider)), kOldKey);
  // Still the single write of the first start: the second container had nothing left to move.
  EXPECT_EQ(store->writes, 1);
}

TEST_F(SessionKeyTest, FailedMoveLeavesTheColumnAsItWas) {
  rowWithKey(kOldKey);
  store->failWrites = true;
  auto c = start();
  // The key is still used from the row for this run.
  EXPECT_EQ(await(c->readFuture(lastFmSessionKeyProvider)), kOldKey);
  settle(*c);
  EXPECT_EQ(store->entry, std::nullopt);
  // The column is cleared only once the store has taken the key. Clearing it after a failed write
  // would lose the only copy.
  EXPECT_EQ(c->read(appStatePersistenceProvider).value()->lastFmSessionKey, kOldKey);
  EXPECT_EQ(storedColumn(), kOldKey);

  // Signing out then removes it from the row too, so it cannot come back at the next start.
  await(clearLastFmSessionKey(*c));
  EXPECT_EQ(await(c->readFuture(lastFmSessionKeyProvider)), std::nullopt);
  settle(*c);
  EXPECT_EQ(storedColumn(), std::nullopt);
}

TEST_F(SessionKeyTest, UnreadableStoreCountsAsNoKeyAndMovesNothing) {
  rowWithKey(kOldKey);
  store->failReads = true;
  auto c = start();
  EXPECT_EQ(await(c->readFuture(lastFmSessionKeyProvider)), std::nullopt);
  settle(*c);
  // A failed read is not treated as an empty store, which would have set off the move.
  EXPECT_EQ(store->writes, 0);
  EXPECT_EQ(storedColumn(), kOldKey);
}

TEST_F(SessionKeyTest, NoKeyAnywhere) {
  rowWithKey(std::nullopt);
  auto c = start();
  EXPECT_EQ(await(c->readFuture(lastFmSessionKeyProvider)), std::nullopt);
  EXPECT_EQ(store->writes, 0);
}

TEST_F(SessionKeyTest, SaveAndClearReadTheStoreAgain) {
  auto c = start();
  EXPECT_EQ(await(c->readFuture(lastFmSessionKeyProvider)), std::nullopt);
  await(saveLastFmSessionKey(*c, QStringLiteral("NEWKEY")));
  EXPECT_EQ(c->read(lastFmSessionKeyProvider).value(), QStringLiteral("NEWKEY"));
  EXPECT_EQ(store->entry, QStringLiteral("NEWKEY"));

  await(clearLastFmSessionKey(*c));
  // The value is itself optional: hasData() with an empty value means loaded without a key, not
  // still loading.
  ASSERT_TRUE(c->read(lastFmSessionKeyProvider).hasData());
  EXPECT_FALSE(c->read(lastFmSessionKeyProvider).value()->has_value());
  EXPECT_EQ(store->entry, std::nullopt);
  settle(*c);
  EXPECT_EQ(storedColumn(), std::nullopt);  // the key never reached the database
}

TEST_F(SessionKeyTest, SaveWithoutSecretServiceStoresNothingAndSaysSo) {
  store->failWrites = true;
  auto c = start();
  EXPECT_EQ(await(c->readFuture(lastFmSessionKeyProvider)), std::nullopt);
  try {
    await(saveLastFmSessionKey(*c, QStringLiteral("NEWKEY")));
    // Reached only if the save returned normally.
    FAIL();
  } catch (const CredentialStoreError& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("cannot be stored"));
  }
  EXPECT_EQ(await(c->readFuture(lastFmSessionKeyProvider)), std::nullopt);
  settle(*c);
  // A refused save does not fall back to the database column.
  EXPECT_EQ(storedColumn(), std::nullopt);
}
