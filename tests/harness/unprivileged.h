// Permission cases must run as a user whom permissions stop; tests often run as root.
//
//   TEST_F(ScanTest, AFolderWithoutPermission...) {
//     if (test::rerunUnprivileged()) return;
//     ... the case itself ...
//   }
//
// As root, rerunUnprivileged runs this one test again in a child process of the same test
// binary under `setpriv` as "nobody" (its own HOME in a fresh temporary folder), checks that
// the child passed and returns true. Elsewhere it returns false and the test goes on.
#pragma once

namespace sorvella::test {

bool rerunUnprivileged();

}  // namespace sorvella::test
