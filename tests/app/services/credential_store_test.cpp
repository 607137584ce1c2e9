#include <gtest/gtest.h>

#include <QDir>

#include "services/credential_store.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

using namespace sorvella;
using sorvella::test::await;

// The desktop's secret service through QtKeychain, on a session bus that does not exist: the
// store must refuse, never fall back to a file in the clear, and never touch a real keyring.
TEST(SystemCredentialStore, WithoutSecretServiceNothingIsStored) {
  sorvella::test::TempDir home;
  const QByteArray busBefore = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus").toUtf8());
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());

  auto store =
      makeSystemCredentialStore(QStringLiteral("SorvellaTest"), QStringLiteral("lastFmSessionKey"));
  try {
    await(store->write(QStringLiteral("SESSION-SECRET")));
    FAIL() << "stored without a secret service";
  } catch (const CredentialStoreError& e) {
    // Said in words a user understands, not in the bus's own.
    EXPECT_EQ(std::string(e.what()),
              "The session key cannot be stored: no secret service (such as GNOME Keyring or "
              "KWallet) is running on this desktop")
        << e.what();
  }
  EXPECT_THROW(await(store->read()), CredentialStoreError);
  EXPECT_TRUE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

  qputenv("DBUS_SESSION_BUS_ADDRESS", busBefore);
  qputenv("XDG_CONFIG_HOME", configBefore);
}
