// Tests here run the real libquillon through the real channel, on copies of the fixtures.
#pragma once

#include <gtest/gtest.h>

#include <QFile>

#include "src/bridge/api/pictures.h"
#include "src/bridge/api/tag_bridge.h"
#include "src/bridge/api/tag_members.h"
#include "src/bridge/api/tagging.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace sorvella::test {

inline void initRealLibrary() {
  if (!TagBridge::instance().isInitialized()) await(TagBridge::instance().init());
}

class RealLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initRealLibrary(); }

  // A copy of a fixture under tests/fixtures/audio, in a folder of this test's own.
  QString copy(const QString& fixture, const QString& name = {}) {
    return dir.copyFixture("audio/" + fixture, name.isEmpty() ? fixture : name);
  }
  TagReadResponse read(const QString& path) {
    auto response = await(readTag(path));
    if (!response) throw std::runtime_error("no tag read from " + path.toStdString());
    return *response;
  }

  TempDir dir;
};

// Sets one member of a tag, whatever its kind.
inline void setMember(Tag& tag, quillon::TagMember member, const std::optional<QString>& text,
                      const std::optional<qint64>& number) {
  int index = 0;
  forEachTagMember(tag, [&](const char*, auto& value) {
    if (index++ != static_cast<int>(member)) return;
    using Value = typename std::decay_t<decltype(value)>::value_type;
    if constexpr (std::is_same_v<Value, QString>) {
      value = text;
    } else {
      value = number ? std::optional<Value>(static_cast<Value>(*number)) : std::nullopt;
    }
  });
}

inline QByteArray fileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace sorvella::test
