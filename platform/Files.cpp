// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

bool WriteAllAt(int fd, const char* p, size_t n, uint64_t at) {
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(at));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
    at += static_cast<uint64_t>(w);
  }
  return true;
}

// Reads up to n bytes at the offset; fewer only at the end of the file.
// -1 on a read error.
ssize_t ReadAllAt(int fd, char* p, size_t n, uint64_t at) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, p + got, n - got, static_cast<off_t>(at + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of(PathDelim);
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// The process number a new file's name ends in, exactly as the process
// wrote it; none for anything else.
std::optional<pid_t> NewFileOwner(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return {};
  const std::string_view digits = name.substr(prefix.size());
  if (digits.size() > 10 || digits.front() == '0') return {};
  long long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return {};
    pid = pid * 10 + (c - '0');
  }
  if (pid > INT32_MAX) return {};
  return static_cast<pid_t>(pid);
}

}  // namespace

// A process killed while saving leaves its new file behind, named after its
// process number; once that process is gone the file is only litter. A file
// of a process still running is its save in progress, and a file of another
// user is theirs whoever runs this.
void RemoveStaleNewFiles(const std::string& folder,
                         const std::function<bool(std::string_view name)>& ours) {
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return;
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    const size_t mark = name.rfind(".new-");
    if (mark == std::string_view::npos || !ours(name.substr(0, mark))) continue;
    const std::optional<pid_t> pid = NewFileOwner(name, name.substr(0, mark + 5));
    if (!pid || *pid == ::getpid()) continue;
    if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
      ::unlinkat(dfd, e->d_name, 0);
  }
  ::closedir(d);
}

void RemoveStaleNewFiles(const std::string& path) {
  // Where a save's new file is made: beside the file a link leads to.
  const std::string real = Resolved(path);
  const std::string name = real.substr(real.find_last_of(PathDelim) + 1);
  RemoveStaleNewFiles(FolderOf(real), [&](std::string_view stem) { return stem == name; });
}

EntryKind SureKindOf(const std::string& path) {
  struct stat st {};
  if (path.empty()) return EntryKind::Missing;
  if (::stat(path.c_str(), &st) != 0) {
    const int error = errno;
    // A link to nothing is there all the same: a file in its place would
    // cut the link to the real one, on a drive not mounted just now.
    if (::lstat(path.c_str(), &st) == 0) return EntryKind::Other;
    return error == ENOENT || error == ENOTDIR ? EntryKind::Missing : EntryKind::Unknown;
  }
  if (S_ISREG(st.st_mode)) return EntryKind::RegularFile;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  return EntryKind::Other;
}

EntryKind KindOf(const std::string& path) {
  const EntryKind kind = SureKindOf(path);
  return kind == EntryKind::Unknown ? EntryKind::Missing : kind;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  TBytes bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  out.assign(bytes.Data(), bytes.Size());
  return true;
}

namespace {

TFileStamp StampFrom(const struct stat& st) {
  return TFileStamp{static_cast<uint64_t>(st.st_dev),
                    static_cast<uint64_t>(st.st_ino),
                    static_cast<uint64_t>(st.st_size),
                    st.st_mtim.tv_sec,
                    st.st_mtim.tv_nsec,
                    st.st_ctim.tv_sec,
                    st.st_ctim.tv_nsec};
}

}  // namespace

TBytes::TBytes(const char* p, size_t n) {
  Grow(n);
  if (n != 0) std::memcpy(data_, p, n);
  size_ = n;
}

TBytes::~TBytes() { std::free(data_); }

void TBytes::Swap(TBytes& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(room_, other.room_);
}

void TBytes::Grow(size_t n) {
  if (n <= room_ && data_ != nullptr) return;
  TBytes bigger;
  // Not cleared: every byte the lines use is read into it first.
  bigger.data_ = static_cast<char*>(std::malloc(n == 0 ? 1 : n));
  if (bigger.data_ == nullptr) throw std::bad_alloc();
  bigger.room_ = n;
  if (size_ != 0) std::memcpy(bigger.data_, data_, size_);
  bigger.size_ = size_;
  Swap(bigger);
}

bool StampOf(const std::string& path, TFileStamp& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out = StampFrom(st);
  return true;
}

namespace {

// Reads the opened regular file to its end into out; closes fd on a read
// error and raises EInOutError.
void ReadOpened(int fd, struct stat& st, TBytes& out) {
  auto fail = [&](int code) {
    ::close(fd);
    out.SetSize(0);
    throw EInOutError(code);
  };
  size_t got = 0;
  // One byte more than the size: a read that fills it tells of a file that
  // grew while it was read.
  size_t want = (st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0) + 1;
  try {
    out.Grow(want);
  } catch (const std::bad_alloc&) {
    fail(ENOMEM);
  }
  // A large file is read in parts side by side: the memory it goes into is
  // set up by as many threads.
  const size_t size = want - 1;
  if (size >= (size_t{4} << 20)) {
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<ssize_t> part(threads, 0);
    std::vector<int> error(threads, 0);
    auto readPart = [&](unsigned t) {
      const size_t begin = size / threads * t;
      const size_t end = t + 1 == threads ? size : size / threads * (t + 1);
      part[t] = ReadAllAt(fd, out.Data() + begin, end - begin, begin);
      if (part[t] < 0) error[t] = errno;
    };
    std::vector<std::thread> running;
    for (unsigned t = 1; t < threads; ++t) running.emplace_back(readPart, t);
    readPart(0);
    for (std::thread& th : running) th.join();
    for (unsigned t = 0; t < threads; ++t) {
      if (error[t] != 0) fail(error[t]);
      const size_t begin = size / threads * t;
      const size_t end = t + 1 == threads ? size : size / threads * (t + 1);
      // A file cut short while it was read: what its parts hold up to there.
      got = begin + static_cast<size_t>(part[t]);
      if (got < end) break;
    }
    if (::lseek(fd, static_cast<off_t>(got), SEEK_SET) < 0) fail(errno);
  }
  for (;;) {
    if (got == out.Room()) {
      try {
        out.Grow(out.Room() * 2);
      } catch (const std::bad_alloc&) {
        fail(ENOMEM);
      }
    }
    const ssize_t r = ::read(fd, out.Data() + got, out.Room() - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  out.SetSize(got);
}

// Opens a regular file to read; -1 otherwise.
int OpenRegular(const std::string& path, struct stat& st) {
  if (KindOf(path) != EntryKind::RegularFile) return -1;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  // A file under another's lease (or one of our own, a tape kept while it
  // is loaded again) opens once its holder lets go, which the first try
  // asked for; never a blocking open, which a pipe in its place would hold.
  for (int waited = 0; fd < 0 && errno == EWOULDBLOCK && waited < 60000; ++waited) {
    ::usleep(1000);
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  }
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool ReadWholeFile(const std::string& path, TBytes& out, TFileStamp* stamp) {
  out.SetSize(0);
  struct stat st {};
  const int fd = OpenRegular(path, st);
  if (fd < 0) return false;
  ReadOpened(fd, st, out);
  if (stamp != nullptr) {
    if (fstat(fd, &st) == 0)
      *stamp = StampFrom(st);
    else
      *stamp = TFileStamp{};
  }
  ::close(fd);
  return true;
}

// The one thread that hears of broken leases. The kernel signals it alone
// (its thread id is every lease's owner), so no other thread is ever
// interrupted, and it answers even while the main thread waits: a save of
// our own that opens the kept file for writing waits in the kernel until
// the bytes are copied.
struct LeaseWatch {
  std::mutex m;
  std::map<int, std::weak_ptr<TKeptFile>> files;
  pid_t tid = 0;
  pid_t pid = 0;
  int signal = 0;

  // The watcher of this process, started on first use; null when it
  // cannot run.
  static LeaseWatch* Get() {
    static std::mutex starting;
    static LeaseWatch* watch = nullptr;
    std::lock_guard<std::mutex> guard(starting);
    // A forked child has none of its parent's threads.
    if (watch != nullptr && watch->pid == ::getpid()) return watch;
    auto* w = new LeaseWatch;  // lives as long as the process
    w->pid = ::getpid();
    w->signal = SIGRTMIN + 3;
    // Should the signal ever reach another thread, it does nothing there.
    for (int sig : {w->signal, SIGIO}) {
      struct sigaction now {};
      if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) {
        struct sigaction quiet {};
        quiet.sa_handler = [](int) {};
        quiet.sa_flags = SA_RESTART;
        sigemptyset(&quiet.sa_mask);
        ::sigaction(sig, &quiet, nullptr);
      }
    }
    std::promise<pid_t> started;
    std::future<pid_t> tid = started.get_future();
    try {
      std::thread([w, &started] { w->Run(started); }).detach();
    } catch (const std::system_error&) {
      delete w;
      return nullptr;
    }
    w->tid = tid.get();
    if (w->tid <= 0) return nullptr;
    watch = w;
    return watch;
  }

  void Run(std::promise<pid_t>& started) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigaddset(&set, SIGIO);
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) {
      started.set_value(0);
      return;
    }
    started.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
    for (;;) {
      siginfo_t info{};
      const int sig = ::sigwaitinfo(&set, &info);
      if (sig < 0) continue;
      // SIGIO alone: the kernel's queue overflowed and says of no file.
      std::vector<std::shared_ptr<TKeptFile>> broken;
      {
        std::lock_guard<std::mutex> guard(m);
        for (auto it = files.begin(); it != files.end();) {
          if (sig == signal && it->first != info.si_fd) {
            ++it;
            continue;
          }
          if (std::shared_ptr<TKeptFile> f = it->second.lock()) broken.push_back(std::move(f));
          it = files.erase(it);
        }
      }
      for (const std::shared_ptr<TKeptFile>& f : broken) {
        std::unique_lock<std::shared_mutex> hold(f->lock_);
        f->ToMemoryLocked();
      }
    }
  }

  void Forget(int fd) {
    std::lock_guard<std::mutex> guard(m);
    files.erase(fd);
  }
};

namespace {

// Below this a file is read at once: reading it costs less than the lease.
constexpr uint64_t kLeasedFrom = uint64_t{1} << 20;

}  // namespace

namespace {

// A lease of this type on fd, its breaks told to the watcher.
bool TakeLease(LeaseWatch& watch, int fd, const std::shared_ptr<TKeptFile>& f, int type) {
  f_owner_ex owner{F_OWNER_TID, watch.tid};
  if (::fcntl(fd, F_SETSIG, watch.signal) != 0 || ::fcntl(fd, F_SETOWN_EX, &owner) != 0)
    return false;
  {
    std::lock_guard<std::mutex> guard(watch.m);
    watch.files[fd] = f;
  }
  if (::fcntl(fd, F_SETLEASE, type) == 0) return true;
  watch.Forget(fd);
  return false;
}

}  // namespace

std::shared_ptr<TKeptFile> TKeptFile::Open(const std::string& path, TFileStamp* stamp) {
  struct stat st {};
  int fd = OpenRegular(path, st);
  if (fd < 0) return nullptr;
  std::shared_ptr<TKeptFile> f(new TKeptFile);
  LeaseWatch* watch =
      static_cast<uint64_t>(st.st_size) >= kLeasedFrom ? LeaseWatch::Get() : nullptr;
  bool leased = false;
  if (watch != nullptr) {
    // Best a write lease, on a descriptor that may write: any other open of
    // the file is told to us, and an added line end goes through it without
    // breaking the lease. Where the file is open elsewhere, a read lease:
    // every writer is told to us, but so would our own line end be.
    const int rw = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat rst {};
    if (rw >= 0 && ::fstat(rw, &rst) == 0 && S_ISREG(rst.st_mode)) {
      ::close(fd);  // no other descriptor of ours may stand in the way
      fd = rw;
      if (TakeLease(*watch, fd, f, F_WRLCK)) {
        leased = true;
        f->writable_ = true;
      } else {
        const int ro = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        ::close(rw);
        fd = ro;
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
          if (fd >= 0) ::close(fd);
          return nullptr;
        }
      }
    } else if (rw >= 0) {
      ::close(rw);
    }
    // From here on nobody writes to the file without our word; what was
    // written before is what fstat now tells.
    if (!leased) leased = TakeLease(*watch, fd, f, F_RDLCK);
    if (leased && ::fstat(fd, &st) != 0) st = {};
  }
  f->size_ = static_cast<uint64_t>(st.st_size);
  f->dev_ = static_cast<uint64_t>(st.st_dev);
  f->ino_ = static_cast<uint64_t>(st.st_ino);
  if (leased) {
    f->fd_ = fd;
    f->opener_ = ::getpid();
  } else {
    f->writable_ = false;
    ReadOpened(fd, st, f->bytes_);
    if (::fstat(fd, &st) != 0) st = {};
    f->size_ = f->bytes_.Size();
    ::close(fd);
  }
  if (stamp != nullptr) *stamp = StampFrom(st);
  return f;
}

namespace {

// One write within one page is seen whole or not at all, by a kill and by
// any reader: the kernel's buffered write (generic_perform_write for ext4
// and tmpfs, iomap_write_iter for XFS) copies a page, or the larger folio
// holding it, at a time, looks for a fatal signal only before each, and
// moves the file's size only once the bytes are in. The bytes come from a
// buffer just written, so that copy is not cut short by a fault. Anything
// else that cuts a write short (a file size limit, an I/O error) leaves
// the process alive to put the old bytes back.
int WriteEndAt(int fd, uint64_t at, std::string_view data, TFileStamp& stamp) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(StampFrom(st) == stamp)) return 0;
  const uint64_t size = stamp.size;
  if (at > size || at + data.size() < size || !WithinOnePage(at, data.size())) return 0;
  alignas(kInPlacePage) char fresh[kInPlacePage];
  char old[kInPlacePage];
  const size_t kept = static_cast<size_t>(size - at);
  if (ReadAllAt(fd, old, kept, at) != static_cast<ssize_t>(kept)) return -1;
  std::memcpy(fresh, data.data(), data.size());
  // Once: a second call would be a second write, seen on its own.
  const ssize_t w = ::pwrite(fd, fresh, data.size(), static_cast<off_t>(at));
  if (w == static_cast<ssize_t>(data.size()) && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0) {
    stamp = StampFrom(st);
    return 1;
  }
  if (w > 0) {
    (void)!::pwrite(fd, old, kept, static_cast<off_t>(at));
    if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > size)
      (void)!::ftruncate(fd, static_cast<off_t>(size));
    ::fsync(fd);
  }
  return -1;
}

}  // namespace

int TKeptFile::WriteEndDurably(uint64_t at, std::string_view data, TFileStamp& stamp) {
  std::shared_lock<std::shared_mutex> hold(lock_);
  if (fd_ < 0 || !writable_ || stamp.dev != dev_ || stamp.ino != ino_ || at < size_) return 0;
  return WriteEndAt(fd_, at, data, stamp);
}

std::shared_ptr<TKeptFile> TKeptFile::FromBytes(TBytes bytes) {
  std::shared_ptr<TKeptFile> f(new TKeptFile);
  f->size_ = bytes.Size();
  f->bytes_ = std::move(bytes);
  return f;
}

TKeptFile::~TKeptFile() {
  if (fd_ < 0) return;
  // A forked child shares the lease: giving it up there would end the
  // parent's.
  if (opener_ == ::getpid()) {
    if (LeaseWatch* watch = LeaseWatch::Get()) watch->Forget(fd_);
    ::fcntl(fd_, F_SETLEASE, F_UNLCK);
  }
  ::close(fd_);
}

void TKeptFile::ToMemoryLocked() {
  if (fd_ < 0) return;
  TBytes bytes;
  bool ok = true;
  try {
    bytes.Grow(size_);
    // In parts side by side, as a long file is read at the start: the
    // other program waits until the copy is made.
    const size_t size = static_cast<size_t>(size_);
    const unsigned threads =
        size >= (size_t{4} << 20) ? std::clamp(std::thread::hardware_concurrency(), 1u, 4u) : 1u;
    std::vector<char> done(threads, 0);
    auto readPart = [&](unsigned t) {
      const size_t begin = size / threads * t;
      const size_t end = t + 1 == threads ? size : size / threads * (t + 1);
      done[t] = ReadAllAt(fd_, bytes.Data() + begin, end - begin, begin) ==
                static_cast<ssize_t>(end - begin);
    };
    std::vector<std::thread> running;
    for (unsigned t = 1; t < threads; ++t) {
      try {
        running.emplace_back(readPart, t);
      } catch (const std::system_error&) {
        readPart(t);  // no thread to spare: here
      }
    }
    readPart(0);
    for (std::thread& th : running) th.join();
    ok = std::all_of(done.begin(), done.end(), [](char d) { return d != 0; });
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  bytes.SetSize(ok ? size_ : 0);
  bytes_ = std::move(bytes);
  failed_ = !ok;
  // Only now may the other side write.
  ::fcntl(fd_, F_SETLEASE, F_UNLCK);
  ::close(fd_);
  fd_ = -1;
}

void TKeptFile::Read(uint64_t at, size_t n, char* out) const {
  std::shared_lock<std::shared_mutex> hold(lock_);
  if (at > size_ || n > size_ - at || failed_) throw EInOutError(EIO);
  if (fd_ < 0) {
    if (n != 0) std::memcpy(out, bytes_.Data() + at, n);
    return;
  }
  const ssize_t got = ReadAllAt(fd_, out, n, at);
  if (got < 0) throw EInOutError(errno);
  if (static_cast<size_t>(got) != n) throw EInOutError(EIO);
}

void TKeptFile::Scan(uint64_t from, uint64_t to,
                     const std::function<void(const char*, size_t)>& f) const {
  std::shared_lock<std::shared_mutex> hold(lock_);
  if (from > to || to > size_ || failed_) throw EInOutError(EIO);
  if (fd_ < 0) {
    if (to > from) f(bytes_.Data() + from, static_cast<size_t>(to - from));
    return;
  }
  // Pieces that stay in the processor's cache while they are looked at.
  constexpr size_t kPiece = size_t{256} << 10;
  std::unique_ptr<char[]> piece(new char[kPiece]);
  for (uint64_t at = from; at < to;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, to - at));
    const ssize_t got = ReadAllAt(fd_, piece.get(), n, at);
    if (got < 0) throw EInOutError(errno);
    if (static_cast<size_t>(got) != n) throw EInOutError(EIO);
    f(piece.get(), n);
    at += n;
  }
}

const char* TKeptFile::Memory() const {
  std::shared_lock<std::shared_mutex> hold(lock_);
  return fd_ < 0 && !failed_ ? bytes_.Data() : nullptr;
}

char* TKeptFile::MakeMemory() {
  std::unique_lock<std::shared_mutex> hold(lock_);
  if (fd_ >= 0) {
    if (LeaseWatch* watch = LeaseWatch::Get()) watch->Forget(fd_);
    ToMemoryLocked();
  }
  if (failed_) throw EInOutError(EIO);
  return bytes_.Data();
}

bool TKeptFile::ReadsFrom(uint64_t dev, uint64_t ino) const {
  std::shared_lock<std::shared_mutex> hold(lock_);
  return fd_ >= 0 && dev_ == dev && ino_ == ino;
}

bool TKeptFile::Leased() const {
  std::shared_lock<std::shared_mutex> hold(lock_);
  return fd_ >= 0;
}

bool AppendDurably(const std::string& path, std::string_view data, TFileStamp& stamp) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && StampFrom(st) == stamp &&
            WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok) stamp = StampFrom(st);
  return ok;
}

int WriteEndDurably(const std::string& path, uint64_t at, std::string_view data,
                    TFileStamp& stamp) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  const int done = WriteEndAt(fd, at, data, stamp);
  if (::close(fd) != 0 && done == 1) return -1;
  return done;
}

bool FolderAllowsNewFiles(const std::string& folder) {
  return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool WritableRegularFile(const std::string& path) {
  return KindOf(path) == EntryKind::RegularFile && ::access(path.c_str(), R_OK | W_OK) == 0;
}

std::string UserBaseFolder(const char* variable, const char* defaultBelowHome) {
  std::string folder;
  if (const char* set = std::getenv(variable); set != nullptr && set[0] == PathDelim) {
    folder = set;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != PathDelim) {
      const passwd* pw = ::getpwuid(::getuid());
      home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != PathDelim) return {};
    folder = std::string(home) + PathDelim + defaultBelowHome;
  }
  while (folder.size() > 1 && folder.back() == PathDelim) folder.pop_back();
  return folder + PathDelim;
}

bool MakeFolders(const std::string& path) {
  if (KindOf(path) == EntryKind::Folder) return true;
  for (size_t at = path.find(PathDelim, 1);; at = path.find(PathDelim, at + 1)) {
    const std::string part = path.substr(0, at);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) break;
  }
  return KindOf(path) == EntryKind::Folder;
}

AtomicWriter::AtomicWriter(const std::string& path) : path_(Resolved(path)) {}

AtomicWriter::~AtomicWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool AtomicWriter::Open() {
  struct stat st {};
  const bool exists = ::stat(path_.c_str(), &st) == 0;
  // A pipe, a device, a folder or a link to nothing is never replaced by a
  // plain file.
  if (exists ? !S_ISREG(st.st_mode) : ::lstat(path_.c_str(), &st) == 0) return false;
  // A target we could not write ourselves is not replaced behind its back.
  if (exists && ::access(path_.c_str(), W_OK) != 0) return false;
  RemoveStaleNewFiles(path_);
  std::string tmpl = path_ + ".new-" + std::to_string(::getpid());
  // A new file gets what the user's umask (or the folder's default ACL)
  // gives it; one that replaces another is private until it has that one's
  // mode. A leftover of an earlier process of this number goes first: its
  // mode and owner are nobody's choice.
  ::unlink(tmpl.c_str());
  const int fd = ::open(tmpl.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        exists ? 0600 : 0666);
  if (fd < 0) {
    // Only a folder we may not write into is a reason to rewrite in place; a
    // full disk must never cost the old file.
    if (errno != EACCES && errno != EPERM) return false;
    return exists && OpenInPlace();
  }
  if (exists) {
    // The file stays its owner's: a save run by another user (root) must
    // not take it from them. Where it cannot be given back, it is rewritten
    // in place, which keeps the owner.
    struct stat mine {};
    const bool owned =
        ::fstat(fd, &mine) == 0 && mine.st_uid == st.st_uid && mine.st_gid == st.st_gid;
    if (!owned && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
      ::close(fd);
      ::unlink(tmpl.c_str());
      return OpenInPlace();
    }
  }
  if (exists) ::fchmod(fd, st.st_mode & 07777);
  fd_ = fd;
  temp_ = tmpl;
  return true;
}

bool AtomicWriter::OpenInPlace() {
  // Never truncated on opening: until the new text is written, the file
  // keeps every old byte.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  comparing_ = fd_ >= 0;
  if (fd_ < 0 && errno == EACCES)
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  struct stat st {};
  if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd_);
    fd_ = -1;
  }
  pos_ = 0;
  return fd_ >= 0;
}

// Skips what the old file already holds at this place; from the first byte
// that differs on, writes over it.
bool AtomicWriter::WriteInPlace(const char* p, size_t n) {
  if (comparing_) {
    std::string old(n, '\0');
    const ssize_t got = ReadAllAt(fd_, old.data(), n, pos_);
    if (got < 0) return false;
    size_t same = 0;
    while (same < static_cast<size_t>(got) && old[same] == p[same]) ++same;
    if (same < n) comparing_ = false;
    p += same;
    n -= same;
    pos_ += same;
  }
  if (n == 0) return true;
  if (!WriteAllAt(fd_, p, n, pos_)) return false;
  pos_ += n;
  return true;
}

bool AtomicWriter::Flush() {
  if (failed_ || fd_ < 0) return false;
  if (!buffer_.empty()) {
    const bool ok = temp_.empty() ? WriteInPlace(buffer_.data(), buffer_.size())
                                  : WriteAll(fd_, buffer_.data(), buffer_.size());
    if (!ok) failed_ = true;
  }
  buffer_.clear();
  return !failed_;
}

bool AtomicWriter::Write(std::string_view data) {
  if (failed_ || fd_ < 0) return false;
  constexpr size_t kBuffered = 1u << 20;
  if (data.size() < kBuffered) {
    buffer_.append(data);
    return buffer_.size() < kBuffered || Flush();
  }
  // A long run goes to the file as it is, without a copy on its way, a
  // megabyte a call: one call for a hundred megabytes is held up by the
  // system's write-back far longer than the same bytes in pieces.
  if (!Flush()) return false;
  bool ok = true;
  for (size_t at = 0; ok && at < data.size(); at += kBuffered) {
    const char* p = data.data() + at;
    const size_t n = std::min(kBuffered, data.size() - at);
    ok = temp_.empty() ? WriteInPlace(p, n) : WriteAll(fd_, p, n);
  }
  if (!ok) failed_ = true;
  return ok;
}

bool AtomicWriter::WriteFrom(const TKeptFile& file, uint64_t at, uint64_t n) {
  if (!Flush()) return false;
  std::shared_lock<std::shared_mutex> hold(file.lock_);
  if (file.failed_ || at > file.size_ || n > file.size_ - at) {
    failed_ = true;
    return false;
  }
  if (file.fd_ < 0) {
    hold.unlock();  // bytes in memory stay where they are
    return Write(std::string_view(file.bytes_.Data() + at, n));
  }
  // File to file inside the kernel: the bytes never pass through this
  // process, and a file system that shares blocks shares them.
  if (!temp_.empty()) {
    off_t in = static_cast<off_t>(at);
    while (n > 0) {
      const ssize_t r = ::copy_file_range(file.fd_, &in, fd_, nullptr,
                                          static_cast<size_t>(std::min<uint64_t>(n, 1u << 30)), 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;  // not between these two files: by hand below
      n -= static_cast<uint64_t>(r);
    }
    at = static_cast<uint64_t>(in);
  }
  std::string piece;
  while (n > 0 && !failed_) {
    const size_t len = static_cast<size_t>(std::min<uint64_t>(n, 1u << 20));
    piece.resize(len);
    const ssize_t got = ReadAllAt(file.fd_, piece.data(), len, at);
    if (got != static_cast<ssize_t>(len)) {
      failed_ = true;
      break;
    }
    if (!(temp_.empty() ? WriteInPlace(piece.data(), len) : WriteAll(fd_, piece.data(), len)))
      failed_ = true;
    at += len;
    n -= len;
  }
  return !failed_;
}

bool AtomicWriter::Commit() {
  if (!Flush()) return false;
  // In place, the old file's tail goes only once the new text is all there.
  if (temp_.empty() && ::ftruncate(fd_, static_cast<off_t>(pos_)) != 0) failed_ = true;
  if (!failed_ && durable_ && ::fsync(fd_) != 0 && errno != EINVAL) failed_ = true;
  if (::close(fd_) != 0) failed_ = true;
  fd_ = -1;
  if (failed_) return false;
  if (temp_.empty()) return true;
  if (::rename(temp_.c_str(), path_.c_str()) != 0) return false;
  temp_.clear();
  if (!durable_) return true;
  // The rename itself is made durable by syncing the folder.
  const std::string dir = FolderOf(path_);
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

std::string OthersFileBehindLink(const std::string& path) {
  struct stat st {};
  if (::geteuid() != 0 || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
  std::string target = Resolved(path);
  if (::stat(target.c_str(), &st) != 0 || st.st_uid == 0) return {};
  return target;
}

bool WriteWholeFileAtomic(const std::string& path, std::string_view data) {
  AtomicWriter w(path);
  return w.Open() && w.Write(data) && w.Commit();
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
