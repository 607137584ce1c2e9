// A path kept as folder and name must behave as the whole path as a QString would.
#include "core/path_text.h"

#include <gtest/gtest.h>

#include <QSet>
#include <vector>

using namespace sorvella;

namespace {

// Paths whose orders and equalities are easy to get wrong when the parts are compared one by
// one: a folder that is a prefix of another, names that are prefixes, non-ASCII names (Latin-1,
// beyond Latin-1, beyond the basic plane, where UTF-16 order is not code point order).
const std::vector<QString>& samplePaths() {
  static const std::vector<QString> paths = {
      QString(),
      QStringLiteral(""),
      QStringLiteral("/"),
      QStringLiteral("a"),
      QStringLiteral("ab"),
      QStringLiteral("/m/A/"),
      QStringLiteral("/m/A/C.mp3"),
      QStringLiteral("/m/A/B/x.mp3"),
      QStringLiteral("/m/A/B"),
      QStringLiteral("/m/A/B.mp3"),
      QStringLiteral("/m/AB/a.mp3"),
      QStringLiteral("/m/A/C.mp"),
      QStringLiteral("/m/A/c.mp3"),
      QString::fromUtf8("/m/A/Caf\xc3\xa9.flac"),
      QString::fromUtf8("/m/A/Caf\xc3\xa9s.flac"),
      QString::fromUtf8("/m/\xc3\x84/b.flac"),
      QString::fromUtf8("/m/A/\xe2\x99\xaa.flac"),
      QString::fromUtf8("/m/A/\xee\x80\x80.flac"),      // U+E000
      QString::fromUtf8("/m/A/\xf0\x9f\x8e\xb5.flac"),  // U+1F3B5, a surrogate pair
      QStringLiteral("relative/name.m4a"),
      QStringLiteral("name.m4a"),
  };
  return paths;
}

int sign(int v) {
  return (v > 0) - (v < 0);
}

}  // namespace

TEST(PathTextTest, GivesBackTheTextItWasMadeFromWithItsParts) {
  for (const QString& path : samplePaths()) {
    SCOPED_TRACE(path.toStdString());
    const PathText p(path);
    EXPECT_EQ(p.text(), path);
    EXPECT_EQ(p.text().isNull(), path.isNull());
    EXPECT_EQ(p.isNull(), path.isNull());
    EXPECT_EQ(p.isEmpty(), path.isEmpty());
    EXPECT_EQ(p.size(), path.size());
    const qsizetype slash = path.lastIndexOf(u'/');
    EXPECT_EQ(p.folder(), path.left(slash + 1));
    EXPECT_EQ(p.fileName(), path.mid(slash + 1));
    EXPECT_EQ(p.folder() + p.fileName(), path);
    EXPECT_EQ(p.startsWith(QStringLiteral("/m/A")), path.startsWith(QStringLiteral("/m/A")));
    EXPECT_EQ(p.startsWith(QStringLiteral("/m/A/C")), path.startsWith(QStringLiteral("/m/A/C")));
  }
}

TEST(PathTextTest, MadeFromUtf8NameOrSharedFolderIsTheSamePath) {
  for (const QString& path : samplePaths()) {
    if (path.isNull()) continue;
    SCOPED_TRACE(path.toStdString());
    const qsizetype slash = path.lastIndexOf(u'/');
    const SharedText folder(path.left(slash + 1));
    const QByteArray name = path.mid(slash + 1).toUtf8();
    const PathText fromBytes = PathText::fromUtf8Name(folder, name.constData(), name.size());
    const PathText fromView(folder, QStringView(path).mid(slash + 1));
    EXPECT_EQ(fromBytes.text(), path);
    EXPECT_EQ(fromView.text(), path);
    EXPECT_EQ(fromBytes, PathText(path));
    EXPECT_EQ(fromView, fromBytes);
    EXPECT_EQ(qHash(fromBytes, 7), qHash(PathText(path), 7));
    EXPECT_TRUE(fromBytes.sharedFolder().ref().sameAs(folder.ref()));
  }
}

TEST(PathTextTest, OrdersAndComparesAsTheWholeText) {
  for (const QString& a : samplePaths()) {
    for (const QString& b : samplePaths()) {
      SCOPED_TRACE((a + " <> " + b).toStdString());
      const PathText pa(a);
      const PathText pb(b);
      const int expected = sign(a.compare(b));
      EXPECT_EQ(sign(pa.compare(pb)), expected);
      EXPECT_EQ(sign(pa.compare(b)), expected);
      EXPECT_EQ(pa < pb, a < b);
      EXPECT_EQ(pa == pb, a == b);
      EXPECT_EQ(pa == b, a == b);
      if (a == b) {
        EXPECT_EQ(qHash(pa), qHash(pb));
      }
    }
  }
}

TEST(PathTextTest, CopiesShareTheirPartsAndAnAssignedPathChangesOnlyItsOwner) {
  PathText first(QStringLiteral("/m/Album/01 One.flac"));
  PathText second = first;
  EXPECT_TRUE(second.sharedFolder().ref().sameAs(first.sharedFolder().ref()));
  second = QStringLiteral("/m/Other/01 One.flac");
  EXPECT_EQ(first.text(), QStringLiteral("/m/Album/01 One.flac"));
  EXPECT_EQ(second.text(), QStringLiteral("/m/Other/01 One.flac"));
  QSet<PathText> set{first, PathText(QStringLiteral("/m/Album/01 One.flac")), second};
  EXPECT_EQ(set.size(), 2);
}
