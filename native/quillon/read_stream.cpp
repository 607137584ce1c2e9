/*
 * Serves TagLib's reads from one file descriptor, using a position kept in the object instead of
 * the kernel's file offset. Opening admits regular files only and fixes the length; seeking just
 * changes the position, and the next block read checks it against that length and moves it on.
 */
#include "native/quillon/read_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sorvella::quillon {

std::unique_ptr<ReadStream> ReadStream::open(const std::string& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  // The check looks at the opened descriptor, not the path, so it judges the very file that will
  // be read.
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<ReadStream>(new ReadStream(fd, path, static_cast<long>(status.st_size)));
}

ReadStream::ReadStream(int fd, std::string name, long length)
    : fd_(fd), name_(std::move(name)), length_(length) {}

ReadStream::~ReadStream() {
  ::close(fd_);
}

TagLib::ByteVector ReadStream::readBlock(unsigned long length) {
  // seek() does not clamp, so a position before the start or past the end arrives here and reads
  // as empty.
  if (length == 0 || position_ < 0 || position_ >= length_) return TagLib::ByteVector();
  const auto wanted =
      static_cast<size_t>(std::min<long>(static_cast<long>(length), length_ - position_));
  TagLib::ByteVector block(static_cast<unsigned int>(wanted), '\0');
  size_t done = 0;
  while (done < wanted) {
    const ssize_t n =
        ::pread(fd_, block.data() + done, wanted - done, position_ + static_cast<long>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // an error, or the file has shrunk since it was opened
    done += static_cast<size_t>(n);
  }
  block.resize(static_cast<unsigned int>(done));
  position_ += static_cast<long>(done);
  return block;
}

void ReadStream::seek(long offset, Position p) {
  switch (p) {
    case Beginning:
      position_ = offset;
      break;
    case Current:
      position_ += offset;
      break;
    case End:
      // A negative offset counts back: length 1000 and -128 give 872.
      position_ = length_ + offset;
      break;
  }
}

}  // namespace sorvella::quillon
