// A path kept as folder and name must behave as the whole path as a QString would.
#include "core/path_text.h"

#include <gtest/gtest.h>

#include <QSet>
#include <thread>
#include <vector>

#include "core/name_box_blocks.h"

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

// A packed text behaves as the QString it was made from: content, size, order, equality (a null
// text equal to an empty one, as for QString), hashing, and the same text made from UTF-8.
TEST(PackedTextTest, BehavesAsTheQStringItWasMadeFrom) {
  for (const QString& a : samplePaths()) {
    SCOPED_TRACE(a.toStdString());
    const PackedText pa(a);
    EXPECT_EQ(pa.text(), a);
    EXPECT_EQ(pa.isNull(), a.isNull());
    EXPECT_EQ(pa.size(), a.size());
    EXPECT_EQ(qHash(pa), qHash(a));
    const QByteArray utf8 = a.toUtf8();
    EXPECT_EQ(PackedText::fromUtf8(utf8.constData(), utf8.size()), pa);
    EXPECT_EQ(PackedText::fromUtf8(utf8.constData(), utf8.size()).text(), a);
    for (const QString& b : samplePaths()) {
      const PackedText pb(b);
      EXPECT_EQ(sign(pa.compare(pb)), sign(a.compare(b))) << b.toStdString();
      EXPECT_EQ(sign(pa.compare(b)), sign(a.compare(b))) << b.toStdString();
      EXPECT_EQ(pa == pb, a == b) << b.toStdString();
      EXPECT_EQ(pa == b, a == b) << b.toStdString();
      EXPECT_EQ(pa < pb, a < b) << b.toStdString();
    }
  }
}

// Texts made inside a scope lie in mapped blocks that outlive the scope as long as one text of
// theirs lives, on any thread, and go back to the system with the last one; texts made outside
// a scope take no block.
TEST(PackedTextTest, BlocksLiveAsLongAsTheirLastText) {
  const long long before = compact::NameBoxBlocks::mappedBytes();
  {
    const PackedText outside(QStringLiteral("made outside a scope"));
    EXPECT_EQ(compact::NameBoxBlocks::mappedBytes(), before);
  }
  std::vector<PackedText> titles;
  std::vector<PathText> paths;
  {
    compact::NameBoxBlocks blocks;
    compact::NameBoxBlocks nested;  // scopes nest
    const SharedText folder(QStringLiteral("/m/A/"));
    for (int i = 0; i < 20000; ++i) {
      const QByteArray title = QStringLiteral("Title number %1 ♪").arg(i).toUtf8();
      titles.push_back(PackedText::fromUtf8(title.constData(), title.size()));
      const QByteArray name = QStringLiteral("%1 name.flac").arg(i).toUtf8();
      paths.push_back(PathText::fromUtf8Name(folder, name.constData(), name.size()));
    }
  }
  EXPECT_GT(compact::NameBoxBlocks::mappedBytes(), before);
  for (int i = 0; i < 20000; i += 997) {
    EXPECT_EQ(titles[size_t(i)].text(), QStringLiteral("Title number %1 ♪").arg(i));
    EXPECT_EQ(paths[size_t(i)].text(), QStringLiteral("/m/A/%1 name.flac").arg(i));
  }
  // One text of each kind kept: its blocks stay; the others go when dropped on another thread.
  const PackedText keptTitle = titles[12345];
  const PathText keptPath = paths[12345];
  std::thread([moved = std::move(titles), morePaths = std::move(paths)]() mutable {
    moved.clear();
    morePaths.clear();
  }).join();
  EXPECT_GT(compact::NameBoxBlocks::mappedBytes(), before);
  EXPECT_LE(compact::NameBoxBlocks::mappedBytes(), before + 2 * (64 << 10));
  EXPECT_EQ(keptTitle.text(), QStringLiteral("Title number 12345 ♪"));
  EXPECT_EQ(keptPath.text(), QStringLiteral("/m/A/12345 name.flac"));
}
