// Scans whose reads fail as a whole: the tagging library never started in this process (a
// binary of its own, so no other suite starts it first).
#include <gtest/gtest.h>

#include "tests/app/providers/scanning/scan_fixture.h"

namespace sorvella::test {
namespace {

class FailedReadsTest : public ScanTest {
 protected:
  // Hides the fixture's own: the library stays closed.
  static void SetUpTestSuite() {}
};

TEST_F(FailedReadsTest, AScanWhoseReadsFailIsNoLongerRunningAndTheNextOneStarts) {
  ASSERT_FALSE(TagBridge::instance().isInitialized());
  const QString file = copy("tagged.flac", "music/a.flac");
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    auto make = ListedFile::fromMedia(LocatedMedia{MediaLocation::external, file});
    const ListedFile listed = await(std::move(make));
    EXPECT_ANY_THROW(await(scanning().scanFiles({listed})));
    EXPECT_FALSE(state().isScanning);
  }
}

}  // namespace
}  // namespace sorvella::test
