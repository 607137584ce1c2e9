// A read-only TagLib stream over a file it opens itself, for reading tags: each read is one
// pread at the stream's own position, and seeking and the length cost no system call (the
// length is taken once, when the file is opened). TagLib's own file stream reads through a
// FILE*: a system call for every seek, of which a tag read makes dozens, and every block
// copied once more out of its buffer.
#pragma once

#include <taglib/tiostream.h>

#include <memory>
#include <string>

namespace sorvella::quillon {

class ReadStream : public TagLib::IOStream {
 public:
  // The plain file at `path`, opened for reading; null when it cannot be opened or is not a
  // plain file (opening a named pipe or a device could block a worker for good; it is opened
  // without waiting and refused).
  static std::unique_ptr<ReadStream> open(const std::string& path);
  ~ReadStream() override;
  ReadStream(const ReadStream&) = delete;
  ReadStream& operator=(const ReadStream&) = delete;

  TagLib::FileName name() const override { return name_.c_str(); }
  TagLib::ByteVector readBlock(unsigned long length) override;
  // Never writes: TagLib asks readOnly() before any save.
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long = 0, unsigned long = 0) override {}
  void removeBlock(unsigned long = 0, unsigned long = 0) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return true; }
  void seek(long offset, Position p = Beginning) override;
  long tell() const override { return position_; }
  long length() override { return length_; }
  void truncate(long) override {}

 private:
  ReadStream(int fd, std::string name, long length);

  int fd_;
  std::string name_;
  long length_;
  long position_ = 0;
};

}  // namespace sorvella::quillon
