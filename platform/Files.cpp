#include "platform/Files.h"

#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/Errors.h"

namespace zq::files {

namespace {

std::optional<std::string>& ExePathOverride() {
  static std::optional<std::string> path;
  return path;
}

std::string Resolved(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf) != nullptr) return buf;
  return path;
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// A process killed while saving leaves its new file behind, named after its
// process number; once that process is gone the file is only litter.
void RemoveStaleNewFiles(const std::string& path) {
  const std::string pattern = path + ".new-*";
  glob_t g{};
  if (::glob(pattern.c_str(), GLOB_NOSORT | GLOB_NOESCAPE, nullptr, &g) == 0) {
    const size_t prefix = path.size() + 5;
    for (size_t i = 0; i < g.gl_pathc; ++i) {
      const std::string name = g.gl_pathv[i];
      const std::string digits = name.substr(prefix);
      if (digits.empty() || digits.size() > 9 ||
          digits.find_first_not_of("0123456789") != std::string::npos)
        continue;
      const pid_t pid = static_cast<pid_t>(std::stol(digits));
      if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) ::unlink(name.c_str());
    }
  }
  globfree(&g);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // Read straight into the text: a long tape is not copied on its way in.
  const size_t size = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  out.resize(size);
  size_t got = 0;
  auto fail = [&](int code) {
    ::close(fd);
    out.clear();
    throw EInOutError(code);
  };
  while (got < size) {
    const ssize_t r = ::read(fd, out.data() + got, size - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  out.resize(got);
  // What lies beyond: a file that grew, or one whose size was not known.
  char buf[1 << 16];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (r == 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  ::close(fd);
  return true;
}

AtomicWriter::AtomicWriter(std::string path) : path_(Resolved(path)) {}

AtomicWriter::~AtomicWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool AtomicWriter::Open() {
  struct stat st {};
  const bool exists = ::stat(path_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return false;
  // A target we could not write ourselves is not replaced behind its back.
  if (exists && ::access(path_.c_str(), W_OK) != 0) return false;
  RemoveStaleNewFiles(path_);
  std::string tmpl = path_ + ".new-" + std::to_string(::getpid());
  const int fd = ::open(tmpl.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    ::fchmod(fd, exists ? (st.st_mode & 07777) : 0644);
    fd_ = fd;
    temp_ = tmpl;
    return true;
  }
  // Only a folder we may not write into is a reason to rewrite in place; a
  // full disk must never cost the old file.
  if (errno != EACCES && errno != EPERM) return false;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return fd_ >= 0;
}

bool AtomicWriter::Flush() {
  if (failed_ || fd_ < 0) return false;
  if (!buffer_.empty() && !WriteAll(fd_, buffer_.data(), buffer_.size())) failed_ = true;
  buffer_.clear();
  return !failed_;
}

bool AtomicWriter::Write(std::string_view data) {
  if (failed_ || fd_ < 0) return false;
  buffer_.append(data);
  if (buffer_.size() >= (1u << 20)) return Flush();
  return true;
}

bool AtomicWriter::Commit() {
  if (!Flush()) return false;
  if (::fsync(fd_) != 0 && errno != EINVAL) failed_ = true;
  if (::close(fd_) != 0) failed_ = true;
  fd_ = -1;
  if (failed_) return false;
  if (temp_.empty()) return true;
  if (::rename(temp_.c_str(), path_.c_str()) != 0) return false;
  temp_.clear();
  // The rename itself is made durable by syncing the folder.
  std::string dir = path_.substr(0, path_.find_last_of('/') + 1);
  if (dir.empty()) dir = ".";
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool WriteWholeFileAtomic(const std::string& path, std::string_view data) {
  AtomicWriter w(path);
  return w.Open() && w.Write(data) && w.Commit();
}

bool FindEntry(const std::string& name, bool admitFiles, bool admitFolders) {
  if (name.empty() || name.back() == PathDelim) return false;
  glob_t g{};
  const int rc = ::glob(name.c_str(), GLOB_NOSORT | GLOB_NOESCAPE, nullptr, &g);
  bool found = false;
  if (rc == 0) {
    for (size_t i = 0; i < g.gl_pathc && !found; ++i) {
      struct stat st {};
      if (::stat(g.gl_pathv[i], &st) != 0) continue;
      const bool isDir = S_ISDIR(st.st_mode);
      found = isDir ? admitFolders : admitFiles;
    }
  }
  globfree(&g);
  return found;
}

std::string ExecutablePath() {
  if (ExePathOverride()) return *ExePathOverride();
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = '\0';
  return Resolved(buf);
}

void SetExecutablePath(const std::string& path) { ExePathOverride() = path; }

}  // namespace zq::files
