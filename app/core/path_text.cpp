/*
 * Stores names and titles in boxes, and compares, hashes and rebuilds texts from them. A
 * constructor hands its characters to NameBox, which picks one or two bytes per character and gets
 * its memory from allocate: out of the thread's 64 KiB block while a NameBoxBlocks scope is open,
 * else from the heap. A block counts its boxes and is unmapped with the last hold on it, so boxes
 * may outlive the scope they were made in. Comparisons wrap the stored pieces as Part views and
 * walk them in compareJoined, so no joined copy is made.
 */
#include "core/path_text.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/name_box_blocks.h"

namespace sorvella {

namespace compact {

namespace {

// A block of boxes: aligned to its size, so that a box finds its block from its own address.
constexpr size_t kBlockBytes = size_t(64) << 10;
// The boxes in the block, and one more while a thread still fills it.
struct BlockHead {
  std::atomic<qint32> live;
};
constexpr size_t kFirstBox = 8;
// The head must end before the first box, and that box must start aligned.
static_assert(sizeof(BlockHead) <= kFirstBox && alignof(NameBox) <= kFirstBox);

std::atomic<long long> g_mappedBytes{0};

// A thread's place in the block it is filling. Being per thread it needs no lock; the block's
// `live` is atomic because boxes may be destroyed on other threads.
struct Filler {
  int scopes = 0;
  BlockHead* block = nullptr;
  size_t used = 0;
};
thread_local Filler t_filler;

// Maps one block whose address is a multiple of its size, or returns null. A mapping at 0x7001000
// gives start 0x7010000: the 0xF000 bytes before it and the 0x1000 bytes after 0x7020000 are
// unmapped again.
BlockHead* mapBlock() {
  // Twice the size, so that an aligned block lies inside; the rest goes straight back.
  void* at =
      mmap(nullptr, 2 * kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return nullptr;
  const auto from = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t start = (from + kBlockBytes - 1) & ~std::uintptr_t(kBlockBytes - 1);
  if (start > from) munmap(at, start - from);
  if (const std::uintptr_t end = start + kBlockBytes; end < from + 2 * kBlockBytes)
    munmap(reinterpret_cast<void*>(end), from + 2 * kBlockBytes - end);
  g_mappedBytes.fetch_add(kBlockBytes, std::memory_order_relaxed);
  // The count starts at 1 for the filling thread, so the block stays mapped even when its boxes so
  // far are all destroyed.
  return new (reinterpret_cast<void*>(start)) BlockHead{{1}};
}

// Gives up one hold, a box's or the filling thread's; null is ignored. Whichever thread drops the
// last hold unmaps the block, and the acquire-release order puts the other threads' last uses
// before that.
void release(BlockHead* block) {
  if (block && block->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    munmap(block, kBlockBytes);
    g_mappedBytes.fetch_sub(kBlockBytes, std::memory_order_relaxed);
  }
}

// Clears the low 16 bits of the address: 0x7010008 gives 0x7010000. Valid for pooled boxes only,
// since a heap box lies in no block.
BlockHead* blockOf(const NameBox* box) {
  return reinterpret_cast<BlockHead*>(reinterpret_cast<std::uintptr_t>(box) &
                                      ~std::uintptr_t(kBlockBytes - 1));
}

// Room in the thread's current block, or null outside a NameBoxBlocks scope (or for a box too
// large for a block).
void* fromBlock(size_t bytes) {
  Filler& f = t_filler;
  if (f.scopes == 0) return nullptr;
  // Rounds up so that the next box starts aligned: with an alignment of 4, 21 bytes take 24.
  bytes = (bytes + alignof(NameBox) - 1) & ~(alignof(NameBox) - 1);
  if (bytes > kBlockBytes - kFirstBox) return nullptr;
  if (!f.block || f.used + bytes > kBlockBytes) {
    // A block without enough room loses the thread's hold but stays mapped while boxes in it live.
    release(f.block);
    f.block = mapBlock();
    f.used = kFirstBox;
    // The caller then uses the heap; the block stays null, so the next box tries to map again.
    if (!f.block) return nullptr;
  }
  void* at = reinterpret_cast<char*>(f.block) + f.used;
  f.used += bytes;
  f.block->live.fetch_add(1, std::memory_order_relaxed);
  return at;
}

NameBox* allocate(qsizetype size, bool wide) {
  const size_t bytes = sizeof(NameBox) + size_t(size) * (wide ? sizeof(char16_t) : 1);
  // The last field records where the memory came from, which destroy needs to give it back the
  // right way.
  if (void* at = fromBlock(bytes)) return new (at) NameBox{{1}, qint32(size), wide, true};
  void* at = ::operator new(bytes);
  return new (at) NameBox{{1}, qint32(size), wide};
}

bool isAscii(const char* bytes, qsizetype size) {
  for (qsizetype i = 0; i < size; ++i)
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  return true;
}

}  // namespace

const NameBox* NameBox::make(QStringView name) {
  // The limit is 0x80, not Latin-1's 0x100, so "é" is kept as UTF-16. fromUtf8 draws the same
  // line; equal names thus share one form, on which the hash of a path relies.
  const bool wide =
      std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0x80; });
  NameBox* box = allocate(name.size(), wide);
  if (wide) {
    std::memcpy(const_cast<char16_t*>(box->utf16()), name.utf16(),
                size_t(name.size()) * sizeof(char16_t));
  } else {
    char* out = const_cast<char*>(box->latin1());
    for (qsizetype i = 0; i < name.size(); ++i) out[i] = char(name[i].unicode());
  }
  return box;
}

const NameBox* NameBox::fromUtf8(const char* bytes, qsizetype size) {
  // UTF-8 bytes equal the characters only for ASCII; other input is decoded first. The size must
  // be the real byte count, not -1 for a zero-terminated text.
  if (!isAscii(bytes, size)) return make(QString::fromUtf8(bytes, size));
  NameBox* box = allocate(size, false);
  // Zero bytes may come with a null pointer, which memcpy must not be given. The box is still
  // made, so the text is empty and not null.
  if (size > 0) std::memcpy(const_cast<char*>(box->latin1()), bytes, size_t(size));
  return box;
}

QString NameBox::text() const {
  return wide ? QString(reinterpret_cast<const QChar*>(utf16()), size)
              : QString::fromLatin1(latin1(), size);
}

void NameBox::destroy(const NameBox* box) {
  // Read before the destructor ends the box's life; the block is released last, as that may unmap
  // the box's own memory.
  const bool pooled = box->pooled;
  box->~NameBox();
  if (pooled) {
    release(blockOf(box));
  } else {
    ::operator delete(const_cast<NameBox*>(box));
  }
}

NameBoxBlocks::NameBoxBlocks() {
  ++t_filler.scopes;
}

// Scopes nest, and the outermost one gives up the thread's hold. The count is per thread, so a
// scope must end on the thread that began it.
NameBoxBlocks::~NameBoxBlocks() {
  Filler& f = t_filler;
  if (--f.scopes > 0) return;
  release(f.block);
  f.block = nullptr;
}

long long NameBoxBlocks::mappedBytes() {
  return g_mappedBytes.load(std::memory_order_relaxed);
}

}  // namespace compact

namespace {

// One part of a path: Latin-1 or UTF-16 characters.
struct Part {
  const void* data = nullptr;
  qsizetype size = 0;
  bool wide = true;

  QChar at(qsizetype i) const {
    return wide ? QChar(static_cast<const char16_t*>(data)[i])
                : QChar(uchar(static_cast<const char*>(data)[i]));
  }
  Part from(qsizetype i) const {
    const auto* p = static_cast<const char*>(data) + i * (wide ? 2 : 1);
    return {p, size - i, wide};
  }
  // Compares the first `n` characters; `n` must not exceed either part's size.
  int compareFirst(const Part& o, qsizetype n) const {
    if (wide && o.wide) {
      return QStringView(static_cast<const char16_t*>(data), n)
          .compare(QStringView(static_cast<const char16_t*>(o.data), n));
    }
    if (!wide && !o.wide) {
      return QLatin1StringView(static_cast<const char*>(data), n)
          .compare(QLatin1StringView(static_cast<const char*>(o.data), n));
    }
    if (wide) {
      return QStringView(static_cast<const char16_t*>(data), n)
          .compare(QLatin1StringView(static_cast<const char*>(o.data), n));
    }
    // Here the other part is the wide one, so the operands are swapped and the result negated.
    return -QStringView(static_cast<const char16_t*>(o.data), n)
                .compare(QLatin1StringView(static_cast<const char*>(data), n));
  }
};

Part partOf(const QString& s) {
  return {s.utf16(), s.size(), true};
}
Part partOf(QStringView s) {
  return {s.utf16(), s.size(), true};
}
Part partOf(const compact::NameBox* box) {
  if (!box) return {nullptr, 0, false};
  return box->wide ? Part{box->utf16(), box->size, true} : Part{box->latin1(), box->size, false};
}

int sign(int v) {
  return (v > 0) - (v < 0);
}

// Compares the texts a[0] + a[1] and b[0] + b[1] as QString::compare does (by UTF-16 code
// unit, a prefix first), without joining them.
int compareJoined(Part a0, Part a1, Part b0, Part b1) {
  Part a[2] = {a0, a1};
  Part b[2] = {b0, b1};
  int i = 0;
  int j = 0;
  while (true) {
    while (i < 2 && a[i].size == 0) ++i;
    while (j < 2 && b[j].size == 0) ++j;
    // A text that ends first sorts first: if only a has ended this is 0 - 1 = -1, and if both
    // have, 0.
    if (i == 2 || j == 2) return (i == 2 ? 0 : 1) - (j == 2 ? 0 : 1);
    // Takes the longest run lying in one part on each side. "a/" + "b.mp3" against "a/b.mp3"
    // compares 2 characters, then 5. Empty parts are skipped above, so each round advances.
    const qsizetype n = std::min(a[i].size, b[j].size);
    if (const int c = a[i].compareFirst(b[j], n); c != 0) return sign(c);
    a[i] = a[i].from(n);
    b[j] = b[j].from(n);
  }
}

}  // namespace

PathText::PathText(const QString& path) {
  // "a/b.mp3" splits into "a/" and "b.mp3". Without a slash the index is -1, so the name starts at
  // 0 and is the whole text.
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash >= 0) folder_ = SharedText(path.left(slash + 1));
  // A null text stays null; an empty one keeps its (empty) name.
  if (!path.isNull()) name_ = NameRef(compact::NameBox::make(QStringView(path).mid(slash + 1)));
}

PathText::PathText(SharedText folder, QStringView name)
    : folder_(std::move(folder)), name_(compact::NameBox::make(name)) {}

PathText PathText::fromUtf8Name(SharedText folder, const char* name, qsizetype size) {
  PathText p;
  p.folder_ = std::move(folder);
  p.name_ = NameRef(compact::NameBox::fromUtf8(name, size));
  return p;
}

QString PathText::fileName() const {
  const compact::NameBox* box = name_.get();
  return box ? box->text() : QString();
}

QString PathText::text() const {
  if (isNull()) return QString();
  const QString& folder = folder_.text();
  const compact::NameBox* box = name_.get();
  // The characters start uninitialized, so the copies below must fill exactly folder size plus
  // name size.
  QString out(folder.size() + nameSize(), Qt::Uninitialized);
  QChar* at = out.data();
  std::copy(folder.cbegin(), folder.cend(), at);
  at += folder.size();
  if (box) {
    if (box->wide) {
      std::memcpy(static_cast<void*>(at), box->utf16(), size_t(box->size) * sizeof(char16_t));
    } else {
      for (qint32 i = 0; i < box->size; ++i) at[i] = QChar(uchar(box->latin1()[i]));
    }
  }
  return out;
}

bool PathText::startsWith(const QString& s, Qt::CaseSensitivity cs) const {
  // A prefix no longer than the folder can be answered from the folder alone, without making the
  // path.
  if (cs == Qt::CaseSensitive && s.size() <= folder_.size()) return folder_.text().startsWith(s);
  return text().startsWith(s, cs);
}

int PathText::compare(const PathText& o) const noexcept {
  return compareJoined(partOf(folder_.text()), partOf(name_.get()), partOf(o.folder_.text()),
                       partOf(o.name_.get()));
}

int PathText::compare(QStringView o) const noexcept {
  return compareJoined(partOf(folder_.text()), partOf(name_.get()), partOf(o), Part{});
}

bool operator==(const PathText& a, const PathText& b) noexcept {
  if (a.size() != b.size()) return false;
  // The split is at the last '/', so equal paths have equal folders and equal names.
  if (!(a.folder_ == b.folder_)) return false;
  if (a.name_.sameAs(b.name_)) return true;
  // partOf gives a missing name size 0, so it compares equal to an empty one.
  return compareJoined(partOf(a.name_.get()), Part{}, partOf(b.name_.get()), Part{}) == 0;
}

size_t qHash(const PathText& path, size_t seed) noexcept {
  // Equal paths have equal parts, each in one form (the name as bytes exactly when ASCII), so
  // the parts' hashes agree for them without the path being made.
  const size_t h = ::qHash(path.folder(), seed);
  const compact::NameBox* box = path.name_.get();
  if (!box) return h;
  return box->wide ? qHashBits(box->utf16(), size_t(box->size) * sizeof(char16_t), h)
                   : qHashBits(box->latin1(), size_t(box->size), h);
}

PackedText::PackedText(const QString& text) {
  // A null text gets no box, while an empty one gets a box of size 0; isNull tells them apart,
  // comparisons do not.
  if (!text.isNull()) box_ = compact::BoxRef<compact::NameBox>(compact::NameBox::make(text));
}

PackedText PackedText::fromUtf8(const char* bytes, qsizetype size) {
  PackedText t;
  t.box_ = compact::BoxRef<compact::NameBox>(compact::NameBox::fromUtf8(bytes, size));
  return t;
}

int PackedText::compare(const PackedText& o) const noexcept {
  return compareJoined(partOf(box_.get()), Part{}, partOf(o.box_.get()), Part{});
}

int PackedText::compare(QStringView o) const noexcept {
  return compareJoined(partOf(box_.get()), Part{}, partOf(o), Part{});
}

size_t qHash(const PackedText& t, size_t seed) noexcept {
  // Makes the QString because the one-byte form need not hash like the same characters in UTF-16.
  return ::qHash(t.text(), seed);
}

}  // namespace sorvella
