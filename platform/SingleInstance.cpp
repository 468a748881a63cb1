// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zq {

namespace {

const char kRequest[] = "show\n";
const char kReply[] = "shown\n";

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SleepMs(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// A folder that only this user can enter, or the reason it is not.
bool OwnPrivateFolder(const std::string& path, bool repair, std::string& problem) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    problem = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    problem = path + " is not a folder of this user";
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    if (!repair || ::chmod(path.c_str(), 0700) != 0) {
      problem = path + " is open to other users";
      return false;
    }
  }
  return true;
}

// The same file named through another link or a relative path gives the
// same claim: the file, or where it is missing its folder, is taken as the
// system resolves it.
std::string Canonical(const std::string& key) {
  char buf[PATH_MAX];
  if (::realpath(key.c_str(), buf)) return buf;
  const size_t slash = key.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : key.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? key : key.substr(slash + 1);
  if (!::realpath(folder.c_str(), buf)) return key;
  std::string out = buf;
  if (out.empty() || out.back() != '/') out += '/';
  return out + name;
}

bool SameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

std::string Hash(const std::string& text) {
  uint64_t h = 14695981039346656037ull;  // 64-bit FNV-1a
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

bool Address(const std::string& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// What the peer sends until want bytes have come, it stops, or the deadline
// passes; the caller compares it with the one message it expects.
std::string Receive(int fd, size_t want, int64_t deadline) {
  std::string got;
  while (got.size() < want) {
    const int64_t left = deadline - NowMs();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[16];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the peer ended before it said all
    got.append(buf, size_t(n));
  }
  return got;
}

enum class TKnock { Answered, Absent, Gone };

// Asks the copy listening at path to show itself, waiting until deadline.
TKnock Knock(const std::string& path, int64_t deadline) {
  sockaddr_un addr;
  if (!Address(path, addr)) return TKnock::Absent;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return TKnock::Absent;
  // Only a copy of this user is asked: another user's socket hears nothing.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || !SameUser(fd)) {
    ::close(fd);
    return TKnock::Absent;
  }
  TKnock result = TKnock::Gone;
  if (::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == ssize_t(sizeof kRequest - 1)) {
    // The copy may end before it answers.
    if (Receive(fd, sizeof kReply - 1, deadline) == kReply) result = TKnock::Answered;
  }
  ::close(fd);
  return result;
}

}  // namespace

std::string TSingleInstance::PrivateFolder(std::string* problem) {
  std::string why;
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string ignored;
  if (runtime && runtime[0] == '/' && OwnPrivateFolder(runtime, false, ignored)) {
    folder = std::string(runtime) + "/zq-vudavu";
  } else {
    folder = "/tmp/zq-vudavu-" + std::to_string(::geteuid());
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = folder + ": " + std::strerror(errno);
    folder.clear();
  } else if (!OwnPrivateFolder(folder, true, why)) {
    folder.clear();
  }
  if (problem) *problem = why;
  return folder;
}

TSingleInstance::TSingleInstance(const std::string& key) : key_(Canonical(key)) {}

TSingleInstance::~TSingleInstance() { Release(); }

bool TSingleInstance::OpenLock() {
  const size_t slash = key_.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : key_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? key_ : key_.substr(slash + 1);
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0) {
    problem_ = folder + ": " + std::strerror(errno);
    return false;
  }
  // The lock file stays: removing it would let two starts lock two files.
  // Private, so that no other user can take its lock; a file of another
  // user under its name is not ours to lock. Root's is given to the
  // folder's owner, whose own start must be able to lock it too.
  lock_ = folder + "." + name + ".lock";
  int fd = ::open(lock_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK,
                  0600);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && ::geteuid() == 0 && st.st_uid == 0 && dir.st_uid != 0 &&
      ::fchown(fd, dir.st_uid, dir.st_gid) == 0)
    st.st_uid = dir.st_uid;
  const bool ours = st.st_uid == ::geteuid() || (::geteuid() == 0 && st.st_uid == dir.st_uid);
  if (fd >= 0 && (!S_ISREG(st.st_mode) || !ours)) {
    ::close(fd);
    fd = -1;
  }
  lockIsFile_ = fd >= 0;
  if (fd < 0) {
    // A folder where nothing can be made (read-only, a mount): its own lock.
    lock_ = folder;
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) {
    problem_ = lock_ + ": " + std::strerror(errno);
    return false;
  }
  lockFd_ = fd;
  return true;
}

TSingleInstance::TResult TSingleInstance::Claim(int timeoutMs) {
  if (locked_) return TResult::Claimed;
  if (lockFd_ < 0 && !OpenLock()) return TResult::Unavailable;
  std::string why;
  const std::string folder = PrivateFolder(&why);
  socket_ = folder.empty() ? std::string() : folder + "/" + Hash(key_) + ".socket";
  sockaddr_un probe;
  if (folder.empty()) {
    problem_ = why;
  } else if (!Address(socket_, probe)) {
    problem_ = socket_ + ": the name is too long for a local socket";
    socket_.clear();
  }
  const int64_t start = NowMs();
  const int64_t deadline = start + timeoutMs;
  // A copy holding the lock has its socket at once, and gives both up
  // together: one with nothing to knock on for long is out of reach.
  const int64_t reachDeadline = start + std::min(timeoutMs, 2000);
  for (;;) {
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
      locked_ = true;
      // Without a socket this is still the one copy: a later start then
      // finds nobody to ask and ends.
      if (!socket_.empty() && Listen() && lockIsFile_) {
        const std::string where = socket_ + "\n";
        if (::ftruncate(lockFd_, 0) == 0) (void)!::pwrite(lockFd_, where.data(), where.size(), 0);
      }
      return TResult::Claimed;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      problem_ = lock_ + ": " + std::strerror(errno);
      Release();
      return TResult::Unavailable;
    }
    // The running copy may still be starting (no socket yet) or ending (the
    // socket closes without an answer): then the lock is tried again. Its
    // socket is where it wrote it, whatever folder this start would use.
    std::string at = socket_;
    if (lockIsFile_) {
      char buf[sizeof(sockaddr_un{}.sun_path) + 1];
      const ssize_t n = ::pread(lockFd_, buf, sizeof buf, 0);
      if (n > 1 && buf[0] == '/' && buf[n - 1] == '\n') at.assign(buf, size_t(n - 1));
    }
    const TKnock knock = at.empty() ? TKnock::Absent : Knock(at, deadline);
    if (knock == TKnock::Answered) {
      Release();
      return TResult::Handed;
    }
    const int64_t now = NowMs();
    if (now >= deadline || (knock == TKnock::Absent && now >= reachDeadline)) {
      Release();
      return TResult::NoAnswer;
    }
    SleepMs(20);
  }
}

bool TSingleInstance::Listen() {
  sockaddr_un addr;
  if (!Address(socket_, addr)) return false;
  // Whatever lies there is a killed copy's: the lock is ours.
  ::unlink(socket_.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  poll_ = ::epoll_create1(EPOLL_CLOEXEC);
  timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  epoll_event in{};
  in.events = EPOLLIN;
  if (poll_ < 0 || timer_ < 0 || ::epoll_ctl(poll_, EPOLL_CTL_ADD, fd, &in) != 0 ||
      ::epoll_ctl(poll_, EPOLL_CTL_ADD, timer_, &in) != 0) {
    ::close(fd);
    if (poll_ >= 0) ::close(poll_);
    if (timer_ >= 0) ::close(timer_);
    poll_ = timer_ = -1;
    return false;
  }
  listen_ = fd;
  return true;
}

void TSingleInstance::Drop(size_t knock) {
  ::close(knocks_[knock].fd);  // closing also takes it out of the poll
  knocks_.erase(knocks_.begin() + static_cast<std::ptrdiff_t>(knock));
}

void TSingleInstance::Answer(const std::function<void()>& show) {
  if (listen_ < 0) return;
  uint64_t fired = 0;
  (void)!::read(timer_, &fired, sizeof fired);
  // Knocks of this user only; the same user's, more than a few at a time,
  // push the oldest out.
  constexpr size_t kMaxKnocks = 32;
  for (;;) {
    const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) {
      if (errno == EINTR) continue;
      break;  // none waiting (or the listener failed)
    }
    epoll_event in{};
    in.events = EPOLLIN;
    if (!SameUser(c) || ::epoll_ctl(poll_, EPOLL_CTL_ADD, c, &in) != 0) {
      ::close(c);
      continue;
    }
    if (knocks_.size() >= kMaxKnocks) Drop(0);
    knocks_.push_back({c, NowMs() + 1000, {}});
  }
  const std::string request = kRequest;
  const int64_t now = NowMs();
  std::vector<int> asked;
  for (size_t i = 0; i < knocks_.size();) {
    TKnocker& k = knocks_[i];
    bool ended = false;
    while (k.got.size() < request.size()) {
      char buf[16];
      const ssize_t n =
          ::recv(k.fd, buf, std::min(sizeof buf, request.size() - k.got.size()), MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) {
        ended = true;
        break;
      }
      k.got.append(buf, size_t(n));
    }
    if (k.got == request) {
      asked.push_back(k.fd);
      knocks_.erase(knocks_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (ended || request.compare(0, k.got.size(), k.got) != 0 || now >= k.deadline) {
      Drop(i);
      continue;
    }
    ++i;
  }
  // The next knock to drop wakes the loop: none lingers unanswered.
  itimerspec when{};
  if (!knocks_.empty()) {
    const int64_t left = std::max<int64_t>(1, knocks_.front().deadline - now);
    when.it_value.tv_sec = static_cast<time_t>(left / 1000);
    when.it_value.tv_nsec = static_cast<long>((left % 1000) * 1000000);
  }
  ::timerfd_settime(timer_, 0, &when, nullptr);
  for (const int fd : asked) {
    if (show) show();
    ::send(fd, kReply, sizeof kReply - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
  }
}

void TSingleInstance::Release() {
  for (const TKnocker& k : knocks_) ::close(k.fd);
  knocks_.clear();
  if (listen_ >= 0) {
    // Removed while the lock is still held: never a later copy's socket.
    ::unlink(socket_.c_str());
    ::close(listen_);
    listen_ = -1;
  }
  if (poll_ >= 0) ::close(poll_);
  if (timer_ >= 0) ::close(timer_);
  poll_ = timer_ = -1;
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
  locked_ = false;
}

}  // namespace zq
