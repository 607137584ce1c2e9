// Where this build keeps what the tests use. The folders come from one generated source, so
// no other test object names a folder of this checkout and clones share their cached objects.
#pragma once

#include <QString>

namespace sorvella::test {

// tests/fixtures of the source tree.
QString fixturesDir();
// The build's shared libraries, programs and QML modules.
QString libDir();
QString binDir();
QString qmlImportDir();

}  // namespace sorvella::test
