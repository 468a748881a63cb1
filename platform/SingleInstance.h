// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One running copy per file the program works on. The first start holds a
// lock that belongs to the file itself: flock on a lock file beside it (or,
// where nothing can be made there, on its folder), whatever the environment;
// the kernel drops it with the process, so a killed copy never leaves a lock
// behind. It listens on a local socket in a folder private to the user and
// writes that socket's name into the lock file. A later start for the same
// file asks the running copy to show itself and then ends; it never opens
// the file. Both ends check that the other is the same user.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zq {

class TSingleInstance {
 public:
  enum class TResult {
    Claimed,      // this process is the one copy
    Handed,       // the running copy was asked to show itself and answered
    NoAnswer,     // another copy holds the lock but did not answer in time
    Unavailable,  // the file's lock could not be taken at all: nothing is claimed
  };

  // key: the path of the file the copy works on; its name gives the lock's.
  explicit TSingleInstance(const std::string& key);
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  TResult Claim(int timeoutMs = 10000);
  // Readable while a later start knocks or a knock is due to be dropped; -1
  // unless claimed with a socket.
  int ListenFd() const { return poll_; }
  // Takes what the knocks have sent so far, never waiting for more: show
  // runs for each whole request from this user, before the answer goes
  // back. A knock that sends nothing is dropped after a second.
  void Answer(const std::function<void()>& show);
  // Gives up the claim: the next start is the one copy at once.
  void Release();

  const std::string& SocketPath() const { return socket_; }
  // The lock file beside the file, or its folder where none can be made.
  const std::string& LockPath() const { return lock_; }
  // Why the claim could not be made (Unavailable), or, when claimed, why a
  // later start will not reach this copy; for a message.
  const std::string& Problem() const { return problem_; }

  // The folder for the claims: $XDG_RUNTIME_DIR/zq-vudavu when that is the
  // user's own private folder, else /tmp/zq-vudavu-UID; made private to the
  // user; empty (with the reason) where that cannot be ensured.
  static std::string PrivateFolder(std::string* problem = nullptr);

 private:
  bool OpenLock();
  bool Listen();
  void Drop(size_t knock);
  struct TKnocker {
    int fd;
    int64_t deadline;
    std::string got;
  };
  std::string key_, lock_, socket_, problem_;
  int lockFd_ = -1;
  bool lockIsFile_ = false;
  bool locked_ = false;
  int listen_ = -1;
  int poll_ = -1;   // the socket, the knocks being read and their timer
  int timer_ = -1;  // when the oldest knock is dropped
  std::vector<TKnocker> knocks_;
};

}  // namespace zq
