// A TagLib stream over an open file descriptor that notices every failed read or write.
// TagLib's own file stream drops the result of its writes, so a full disk or an I/O error in
// the middle of a save goes unseen and the save still answers true; here the first failure is
// kept, and the caller throws the file away.
#pragma once

#include <taglib/tiostream.h>

#include <string>

namespace sorvella::quillon {

class CheckedStream : public TagLib::IOStream {
 public:
  // The descriptor stays the caller's: it must outlive the stream and is not closed by it.
  CheckedStream(int fd, std::string name);

  TagLib::FileName name() const override { return name_.c_str(); }
  TagLib::ByteVector readBlock(unsigned long length) override;
  void writeBlock(const TagLib::ByteVector& data) override;
  void insert(const TagLib::ByteVector& data, unsigned long start = 0,
              unsigned long replace = 0) override;
  void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
  bool readOnly() const override { return false; }
  bool isOpen() const override { return true; }
  void seek(long offset, Position p = Beginning) override;
  long tell() const override { return position_; }
  long length() override;
  void truncate(long length) override;

  // The errno of the first failure; 0 when every read and write went through.
  int failure() const { return failure_; }

 private:
  size_t readAt(long offset, char* into, size_t count);
  void writeAt(long offset, const char* from, size_t count);
  // Moves the bytes from `from` to the end of the file by `by` bytes (a negative `by` moves
  // them towards the start); the file grows or is cut to fit.
  void moveTail(long from, long by);
  void fail(int error);

  int fd_;
  std::string name_;
  long position_ = 0;
  int failure_ = 0;
};

}  // namespace sorvella::quillon
