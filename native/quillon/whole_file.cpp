#include "native/quillon/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/tfilestream.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "native/quillon/checked_stream.h"

namespace sorvella::quillon {
namespace {

std::string describe(int error) {
  return std::strerror(error != 0 ? error : EIO);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, for the one close whose answer counts.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Removes the copy unless it has been renamed into place.
class CopyGuard {
 public:
  explicit CopyGuard(std::string path) : path_(std::move(path)) {}
  ~CopyGuard() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  CopyGuard(const CopyGuard&) = delete;
  CopyGuard& operator=(const CopyGuard&) = delete;
  void release() { path_.clear(); }

 private:
  std::string path_;
};

// Every byte of `from` into `to`; the errno of the first failure, or 0.
int copyBytes(int from, int to, off_t size) {
  off_t done = 0;
  // The kernel copies without a trip through this process where it can.
  while (done < size) {
    const ssize_t n =
        ::copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(size - done), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) &&
        done == 0) {
      break;
    }
    if (n < 0) return errno;
    if (n == 0) return EIO;  // the file got shorter while it was copied
    done += n;
  }
  if (done == size) return 0;
  std::unique_ptr<char[]> buffer(new char[1 << 16]);
  while (done < size) {
    const ssize_t got = ::pread(from, buffer.get(), 1 << 16, done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EIO;
    ssize_t put = 0;
    while (put < got) {
      const ssize_t n =
          ::pwrite(to, buffer.get() + put, static_cast<size_t>(got - put), done + put);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n < 0 ? errno : EIO;
      put += n;
    }
    done += got;
  }
  return 0;
}

int syncDescriptor(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

std::optional<std::string> rewriteWhole(const std::string& path, const FileEdit& edit) {
  // A link is followed: the file it names is rewritten and the link stays a link.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return describe(errno);
  const std::string target(resolved.get());

  Descriptor original(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!original.valid()) return describe(errno);
  struct stat status {};
  if (::fstat(original.get(), &status) != 0) return describe(errno);
  if (!S_ISREG(status.st_mode)) return "it is not a regular file";
  // Renaming needs only the folder's permission: a file that its owner made read-only stays
  // as it is, as a write into it would.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return describe(errno);

  const size_t slash = target.rfind('/');
  const std::string folder = slash == 0 ? std::string("/") : target.substr(0, slash);
  // Hidden, beside the file (a rename does not cross file systems), and short enough for any
  // name the folder can hold.
  std::string name = target.substr(slash + 1);
  if (name.size() > NAME_MAX - 16) name.resize(NAME_MAX - 16);
  std::string copyPath = (folder == "/" ? std::string() : folder) + "/." + name + ".XXXXXX";
  Descriptor copy(::mkostemp(copyPath.data(), O_CLOEXEC));
  if (!copy.valid()) {
    const int error = errno;
    if (error == EACCES || error == EPERM) return "its folder cannot be written to";
    return describe(error);
  }
  CopyGuard guard(copyPath);

  if (const int error = copyBytes(original.get(), copy.get(), status.st_size)) {
    return describe(error);
  }
  {
    auto stream = std::make_unique<CheckedStream>(copy.get(), copyPath);
    const CheckedStream* checked = stream.get();
    auto file = openAudioStream(target, std::move(stream));
    if (!file) return "it cannot be read as audio";
    const uint32_t sampleRate = file->audioProperties().sampleRate;
    if (auto refusal = edit(*file)) return refusal;
    const bool saved = file->save();
    if (checked->failure() != 0) return describe(checked->failure());
    if (!saved) return "the tag could not be saved";
    file.reset();
    // What was written must read as the same audio before it takes the file's place.
    auto readBack =
        openAudioStream(target, std::make_unique<TagLib::FileStream>(copyPath.c_str(), true));
    if (!readBack || readBack->audioProperties().sampleRate != sampleRate) {
      return "the rewritten file does not read back as audio";
    }
  }

  // The owner first: changing it clears the set-user-ID bits that the mode then restores.
  if (::fchown(copy.get(), status.st_uid, status.st_gid) != 0) {
    const int error = errno;
    struct stat made {};
    if (::fstat(copy.get(), &made) != 0 || made.st_uid != status.st_uid ||
        made.st_gid != status.st_gid) {
      return "its owner cannot be kept: " + describe(error);
    }
  }
  if (::fchmod(copy.get(), status.st_mode & 07777) != 0) return describe(errno);
  if (const int error = syncDescriptor(copy.get())) return describe(error);
  if (copy.close() != 0) return describe(errno);
  if (::rename(copyPath.c_str(), target.c_str()) != 0) return describe(errno);
  guard.release();

  // The rename reaches the disk with the folder. Should that fail, the file already holds the
  // new tag, so it is not reported as left as it was.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) syncDescriptor(dir.get());
  return std::nullopt;
}

}  // namespace sorvella::quillon
