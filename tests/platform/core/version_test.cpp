/*
 * Pins the platform version string, compared by content, to "1".
 */
#include <gtest/gtest.h>
#include "platform/core/version.h"
TEST(PlatformVersion, IsSet) { EXPECT_STREQ(sorvella::platform::platformVersion(), "1"); }
