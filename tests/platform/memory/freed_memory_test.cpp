#include "platform/memory/freed_memory.h"

#include <gtest/gtest.h>
#include <QFile>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sorvella::platform {
namespace {

// The process's resident anonymous memory in kB, as the kernel counts it.
qint64 residentAnonymousKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("RssAnon:")) return line.simplified().split(' ').value(1).toLongLong();
  return -1;
}

TEST(FreedMemory, FreePagesInsideTheHeapGoBackToTheSystem) {
  constexpr int kBlocks = 64 * 1024, kSize = 1000;  // 64 MB in blocks the heap itself holds
  std::vector<char*> blocks;
  blocks.reserve(kBlocks + 1);
  for (int i = 0; i <= kBlocks; ++i) {
    auto* block = static_cast<char*>(std::malloc(kSize));
    std::memset(block, 1, kSize);
    blocks.push_back(block);
  }
  // All but the last: it keeps the freed stretch from being the heap's top, which free()
  // alone would already give back.
  for (int i = 0; i < kBlocks; ++i) std::free(blocks[std::size_t(i)]);
  const qint64 freed = residentAnonymousKb();
  ASSERT_GT(freed, 0);

  QFuture<void> release = releaseFreedMemory();
  // A second call while the first runs shares it rather than walking the arenas again.
  QFuture<void> again = releaseFreedMemory();
  release.waitForFinished();
  again.waitForFinished();
  const qint64 released = residentAnonymousKb();
  EXPECT_LT(released, freed - 32 * 1024) << "from " << freed << " kB to " << released << " kB";
  std::free(blocks.back());
}

}  // namespace
}  // namespace sorvella::platform
