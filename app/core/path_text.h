// A file path kept as its folder and its file name.
//
// Every track of an album lies in one folder, so the catalogue keeps each folder's text once
// (the folder part is a SharedText the rows of one folder point at) and only the file name per
// track, as one byte per character when the name is ASCII. The whole path is made when it is
// asked for; comparisons work on the parts and agree with those of the whole path as a QString
// (equality, the order of QString::compare), and so does hashing among paths (equal paths hash
// equally, though not as their QString would).
//
// The split is always at the last '/', the folder keeping it, so equal paths have equal parts.
#pragma once

#include <QDebug>
#include <QString>
#include <QStringView>
#include <compare>
#include <utility>

#include "core/compact_optional.h"

namespace sorvella {

namespace compact {

// An immutable file name kept right after the box: Latin-1 bytes when every character is
// ASCII, else UTF-16.
struct NameBox {
  mutable std::atomic<qint32> refs;
  qint32 size;  // in characters
  bool wide;
  bool pooled = false;  // lies in a block of many (see NameBox::destroy)
  static const NameBox* make(QStringView name);
  // From UTF-8 bytes, as SQLite hands out a text column.
  static const NameBox* fromUtf8(const char* bytes, qsizetype size);
  static void destroy(const NameBox* box);
  const char* latin1() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  const char16_t* utf16() const noexcept { return reinterpret_cast<const char16_t*>(this + 1); }
  // Its characters as a new QString.
  QString text() const;
};

}  // namespace compact

// A text of one row's own, as a track's title: Latin-1 bytes when every character is ASCII, else
// UTF-16, behind one pointer (a QString takes three words and its own header); a QString is made
// when it is read. Comparisons and hashing agree with those of the QString: a null text equals
// an empty one.
class PackedText {
 public:
  PackedText() noexcept = default;
  PackedText(const QString& text);                                       // NOLINT: as a QString
  PackedText(const char* utf8) : PackedText(QString::fromUtf8(utf8)) {}  // NOLINT: as a QString
  // From UTF-8 bytes, as SQLite hands out a text column.
  static PackedText fromUtf8(const char* bytes, qsizetype size);

  QString text() const { return box_.empty() ? QString() : box_.get()->text(); }
  operator QString() const { return text(); }  // NOLINT: as a QString

  qsizetype size() const noexcept { return box_.empty() ? 0 : box_.get()->size; }
  qsizetype length() const noexcept { return size(); }
  bool isEmpty() const noexcept { return size() == 0; }
  bool isNull() const noexcept { return box_.empty(); }

  // The characters as kept, for readers of many texts that need no QString of each: one byte a
  // character when every one is ASCII (in `ascii()`), else UTF-16 (in `utf16()`).
  bool isAscii() const noexcept { return box_.empty() || !box_.get()->wide; }
  QLatin1StringView ascii() const noexcept {
    return isAscii() && !box_.empty() ? QLatin1StringView(box_.get()->latin1(), box_.get()->size)
                                      : QLatin1StringView();
  }
  QStringView utf16() const noexcept {
    return isAscii() ? QStringView() : QStringView(box_.get()->utf16(), box_.get()->size);
  }
  // Where the text is kept (null for none), for readers that fetch it ahead.
  const void* storage() const noexcept { return box_.get(); }

  // The QString members callers use of a title; each works on the made text.
  QString toLower() const { return text().toLower(); }
  QString toUpper() const { return text().toUpper(); }
  QString trimmed() const { return text().trimmed(); }
  QByteArray toUtf8() const { return text().toUtf8(); }
  bool startsWith(const QString& s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const {
    return text().startsWith(s, cs);
  }
  bool contains(const QString& s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const {
    return text().contains(s, cs);
  }
  // As QString::compare, case-sensitive: negative, zero or positive.
  int compare(const PackedText& o) const noexcept;
  int compare(QStringView o) const noexcept;
  int compare(const QString& o) const noexcept { return compare(QStringView(o)); }

  friend bool operator==(const PackedText& a, const PackedText& b) noexcept {
    return a.box_.sameAs(b.box_) || (a.size() == b.size() && a.compare(b) == 0);
  }
  friend bool operator==(const PackedText& a, const QString& b) noexcept {
    return a.size() == b.size() && a.compare(b) == 0;
  }
  friend bool operator==(const PackedText& a, QLatin1StringView b) { return a.text() == b; }
  friend bool operator==(const PackedText& a, const char* utf8) {
    return a.text() == QString::fromUtf8(utf8);
  }
  friend std::strong_ordering operator<=>(const PackedText& a, const PackedText& b) noexcept {
    return a.compare(b) <=> 0;
  }
  friend std::strong_ordering operator<=>(const PackedText& a, const QString& b) noexcept {
    return a.compare(b) <=> 0;
  }
  friend QString operator+(const PackedText& a, const QString& b) { return a.text() + b; }
  friend QString operator+(const QString& a, const PackedText& b) { return a + b.text(); }
  friend QDebug operator<<(QDebug d, const PackedText& t) { return d << t.text(); }

 private:
  compact::BoxRef<compact::NameBox> box_;
};

// As qHash of the QString.
size_t qHash(const PackedText& t, size_t seed = 0) noexcept;

class PathText {
 public:
  PathText() noexcept = default;
  PathText(const QString& path);                                     // NOLINT: as a QString
  PathText(const char* utf8) : PathText(QString::fromUtf8(utf8)) {}  // NOLINT: as a QString
  // A folder (empty, or ending in '/') shared with other paths, and a file name without '/'.
  PathText(SharedText folder, QStringView name);
  // The same with the name given as UTF-8 bytes.
  static PathText fromUtf8Name(SharedText folder, const char* name, qsizetype size);

  // The whole path.
  QString text() const;
  operator QString() const { return text(); }  // NOLINT: as a QString

  // The folder, with its trailing '/' (empty for a bare name).
  const QString& folder() const noexcept { return folder_.text(); }
  const SharedText& sharedFolder() const noexcept { return folder_; }
  // What follows the last '/'.
  QString fileName() const;

  qsizetype size() const noexcept { return folder_.size() + nameSize(); }
  qsizetype length() const noexcept { return size(); }
  bool isEmpty() const noexcept { return size() == 0; }
  // A path made from no text at all (as a default QString is null).
  bool isNull() const noexcept { return folder_.isNull() && name_.empty(); }

  // The QString members callers use of a path; each works on the made path.
  QString mid(qsizetype position, qsizetype n = -1) const { return text().mid(position, n); }
  QString left(qsizetype n) const { return text().left(n); }
  QString toLower() const { return text().toLower(); }
  QByteArray toUtf8() const { return text().toUtf8(); }
  bool startsWith(const QString& s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
  bool endsWith(const QString& s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const {
    return text().endsWith(s, cs);
  }
  bool contains(const QString& s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const {
    return text().contains(s, cs);
  }
  // As QString::compare, case-sensitive: negative, zero or positive.
  int compare(const PathText& o) const noexcept;
  int compare(QStringView o) const noexcept;
  int compare(const QString& o) const noexcept { return compare(QStringView(o)); }

  friend bool operator==(const PathText& a, const PathText& b) noexcept;
  friend bool operator==(const PathText& a, const QString& b) noexcept { return a.compare(b) == 0; }
  friend bool operator==(const PathText& a, QLatin1StringView b) { return a.text() == b; }
  friend bool operator==(const PathText& a, const char* utf8) {
    return a.text() == QString::fromUtf8(utf8);
  }
  friend std::strong_ordering operator<=>(const PathText& a, const PathText& b) noexcept {
    return a.compare(b) <=> 0;
  }
  friend std::strong_ordering operator<=>(const PathText& a, const QString& b) noexcept {
    return a.compare(b) <=> 0;
  }
  friend QString operator+(const PathText& a, const QString& b) { return a.text() + b; }
  friend QString operator+(const QString& a, const PathText& b) { return a + b.text(); }
  friend QString operator+(const PathText& a, QChar b) { return a.text() + b; }
  friend QDebug operator<<(QDebug d, const PathText& p) { return d << p.text(); }
  friend size_t qHash(const PathText& path, size_t seed) noexcept;

 private:
  using NameRef = compact::BoxRef<compact::NameBox>;
  qsizetype nameSize() const noexcept { return name_.empty() ? 0 : name_.get()->size; }

  SharedText folder_;
  NameRef name_;
};

size_t qHash(const PathText& path, size_t seed = 0) noexcept;

}  // namespace sorvella
