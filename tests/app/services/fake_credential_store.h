// A credential store in memory for tests: it can refuse to be read or written, and counts
// what it was asked.
#pragma once

#include <QString>
#include <optional>

#include "services/credential_store.h"

namespace sorvella::test {

class FakeCredentialStore : public CredentialStore {
 public:
  std::optional<QString> entry;
  bool failReads = false;
  bool failWrites = false;
  bool failRemoves = false;
  int reads = 0;
  int writes = 0;
  int removes = 0;

  QCoro::Task<std::optional<QString>> read() override {
    ++reads;
    if (failReads)
      throw CredentialStoreError("The session key cannot be read: the store is locked");
    // A copy: GCC 12 moves from a member named in co_return.
    std::optional<QString> copy = entry;
    co_return copy;
  }
  QCoro::Task<void> write(QString secret) override {
    ++writes;
    if (failWrites)
      throw CredentialStoreError("The session key cannot be stored: no secret service is running");
    entry = std::move(secret);
    co_return;
  }
  QCoro::Task<void> remove() override {
    ++removes;
    if (failRemoves)
      throw CredentialStoreError("The session key cannot be removed: the store is locked");
    entry.reset();
    co_return;
  }
};

}  // namespace sorvella::test
