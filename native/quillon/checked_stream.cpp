/*
 * Implements TagLib's stream over a file descriptor and keeps the first error in failure_, because
 * TagLib's write calls return no status. Reads and writes name their own offset, so the
 * descriptor's offset plays no part and position_ alone is the stream's place. Inserting and
 * removing shift the rest of the file in place through moveTail. A failure stops the loop it
 * occurs in, but later calls still run, so failure_ has to be consulted once the work is done.
 */
#include "native/quillon/checked_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace sorvella::quillon {
namespace {

constexpr size_t kMoveChunk = 1 << 20;

}  // namespace

CheckedStream::CheckedStream(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

void CheckedStream::fail(int error) {
  // The first error is kept, since later ones may only follow from it. Zero means no failure, so
  // an error without a number is stored as EIO.
  if (failure_ == 0) failure_ = error != 0 ? error : EIO;
}

// Repeats pread, which may deliver less than asked, until `count` bytes are in. A smaller result
// means the end of the file or a recorded failure.
size_t CheckedStream::readAt(long offset, char* into, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, into + done, count - done, offset + static_cast<long>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fail(errno);
      break;
    }
    if (n == 0) break;  // the end of the file
    done += static_cast<size_t>(n);
  }
  return done;
}

void CheckedStream::writeAt(long offset, const char* from, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fd_, from + done, count - done, offset + static_cast<long>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing and names no error would loop for ever.
      fail(n < 0 ? errno : EIO);
      return;
    }
    done += static_cast<size_t>(n);
  }
}

TagLib::ByteVector CheckedStream::readBlock(unsigned long length) {
  if (length == 0 || position_ < 0) return TagLib::ByteVector();
  const long size = this->length();
  if (position_ >= size) return TagLib::ByteVector();
  // Limited to what is left before the buffer is made, so a huge requested length allocates no
  // more than the rest of the file.
  const auto wanted =
      static_cast<size_t>(std::min<long>(static_cast<long>(length), size - position_));
  TagLib::ByteVector block(static_cast<unsigned int>(wanted), '\0');
  const size_t got = readAt(position_, block.data(), wanted);
  // Drops the zero bytes that a read cut short did not fill.
  block.resize(static_cast<unsigned int>(got));
  position_ += static_cast<long>(got);
  return block;
}

void CheckedStream::writeBlock(const TagLib::ByteVector& data) {
  writeAt(position_, data.data(), data.size());
  position_ += static_cast<long>(data.size());
}

// Shifts everything from `from` to the end of the file by `by` bytes, in chunks; a negative `by`
// also shortens the file.
void CheckedStream::moveTail(long from, long by) {
  const long size = length();
  if (by == 0 || from >= size) {
    // There is no tail to move, but a removal that reaches past the end must still cut the file.
    // With 100 bytes, removing 20 at 90 gives from = 110 and by = -20, so it is cut to 90.
    if (by < 0 && from + by < size) truncate(std::max(0L, from + by));
    return;
  }
  std::vector<char> chunk(std::min<size_t>(kMoveChunk, static_cast<size_t>(size - from)));
  if (by > 0) {
    // From the end backwards, so no byte is overwritten before it has been moved.
    long end = size;
    while (end > from && failure_ == 0) {
      const long start = std::max(from, end - static_cast<long>(chunk.size()));
      const auto count = static_cast<size_t>(end - start);
      // length() counted these bytes, so getting fewer is a failure even when pread reported none.
      if (readAt(start, chunk.data(), count) != count) fail(EIO);
      writeAt(start + by, chunk.data(), count);
      end = start;
    }
  } else {
    // Moving towards the start is done front to back: each write lands before the bytes still to
    // be read.
    long start = from;
    while (start < size && failure_ == 0) {
      const auto count =
          static_cast<size_t>(std::min<long>(static_cast<long>(chunk.size()), size - start));
      if (readAt(start, chunk.data(), count) != count) fail(EIO);
      writeAt(start + by, chunk.data(), count);
      start += static_cast<long>(count);
    }
    truncate(size + by);
  }
}

void CheckedStream::insert(const TagLib::ByteVector& data, unsigned long start,
                           unsigned long replace) {
  const auto at = static_cast<long>(start);
  // The tail moves first, or longer data would overwrite its beginning. Replacing 4 bytes at 10
  // with 10 bytes moves the tail from 14 to 20, and the data then fills 10 to 19.
  moveTail(at + static_cast<long>(replace),
           static_cast<long>(data.size()) - static_cast<long>(replace));
  writeAt(at, data.data(), data.size());
  position_ = at + static_cast<long>(data.size());
}

void CheckedStream::removeBlock(unsigned long start, unsigned long length) {
  const auto at = static_cast<long>(start);
  moveTail(at + static_cast<long>(length), -static_cast<long>(length));
  position_ = at;
}

void CheckedStream::seek(long offset, Position p) {
  switch (p) {
    case Beginning:
      position_ = offset;
      break;
    case Current:
      position_ += offset;
      break;
    case End:
      position_ = length() + offset;
      break;
  }
}

// Asks the system each time, so the size is current after writes and cuts. On failure it gives 0,
// which makes readBlock return an empty block.
long CheckedStream::length() {
  struct stat status {};
  if (::fstat(fd_, &status) != 0) {
    fail(errno);
    return 0;
  }
  return static_cast<long>(status.st_size);
}

void CheckedStream::truncate(long length) {
  while (::ftruncate(fd_, length) != 0) {
    if (errno == EINTR) continue;
    fail(errno);
    return;
  }
}

}  // namespace sorvella::quillon
