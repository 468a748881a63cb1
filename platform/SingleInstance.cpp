#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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
// same claim: the folder is taken as the system resolves it.
std::string Canonical(const std::string& key) {
  const size_t slash = key.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : key.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? key : key.substr(slash + 1);
  char buf[PATH_MAX];
  if (!::realpath(folder.c_str(), buf)) return key;
  std::string out = buf;
  if (out.empty() || out.back() != '/') out += '/';
  return out + name;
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
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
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

TSingleInstance::TResult TSingleInstance::Claim(int timeoutMs) {
  if (lockFd_ >= 0) return TResult::Claimed;
  const std::string folder = PrivateFolder(&problem_);
  if (folder.empty()) return TResult::Unavailable;
  const std::string base = folder + "/" + Hash(key_);
  lock_ = base + ".lock";
  socket_ = base + ".socket";
  sockaddr_un probe;
  if (!Address(socket_, probe)) {
    problem_ = socket_ + ": the name is too long for a local socket";
    return TResult::Unavailable;
  }
  // The lock file stays: removing it would let two starts lock two files.
  const int fd = ::open(lock_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    problem_ = lock_ + ": " + std::strerror(errno);
    return TResult::Unavailable;
  }
  const int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      lockFd_ = fd;
      // Without a socket this is still the one copy: a later start then
      // waits for the lock and gives up.
      Listen();
      return TResult::Claimed;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      problem_ = lock_ + ": " + std::strerror(errno);
      ::close(fd);
      return TResult::Unavailable;
    }
    // The running copy may still be starting (no socket yet) or ending (the
    // socket closes without an answer): then the lock is tried again.
    if (Knock(socket_, deadline) == TKnock::Answered) {
      ::close(fd);
      return TResult::Handed;
    }
    if (NowMs() >= deadline) {
      ::close(fd);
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
  listen_ = fd;
  return true;
}

void TSingleInstance::Answer(const std::function<void()>& show) {
  if (listen_ < 0) return;
  for (;;) {
    const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR) continue;
      return;  // none waiting (or the listener failed): back to the loop
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    const bool own =
        ::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
    if (own && Receive(c, sizeof kRequest - 1, NowMs() + 1000) == kRequest) {
      if (show) show();
      ::send(c, kReply, sizeof kReply - 1, MSG_NOSIGNAL);
    }
    ::close(c);
  }
}

void TSingleInstance::Release() {
  if (listen_ >= 0) {
    // Removed while the lock is still held: never a later copy's socket.
    ::unlink(socket_.c_str());
    ::close(listen_);
    listen_ = -1;
  }
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

}  // namespace zq
