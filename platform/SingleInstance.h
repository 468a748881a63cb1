#pragma once
// One running copy per file the program works on. The first start holds a
// lock on a file in a folder private to the user (flock: the kernel drops
// it with the process, so a killed copy never leaves a lock behind) and
// listens on a local socket beside it. A later start for the same file asks
// the running copy to show itself and then ends; it never opens the file.
#include <functional>
#include <string>

namespace zq {

class TSingleInstance {
 public:
  enum class TResult {
    Claimed,      // this process is the one copy
    Handed,       // the running copy was asked to show itself and answered
    NoAnswer,     // another copy holds the claim but did not answer in time
    Unavailable,  // no private folder for the claim: nothing is claimed
  };

  // key: the path of the file the copy works on; its name gives the lock's.
  explicit TSingleInstance(const std::string& key);
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  TResult Claim(int timeoutMs = 10000);
  // Readable while a later start knocks; -1 unless claimed.
  int ListenFd() const { return listen_; }
  // Answers the knocks waiting on the socket: show runs for each request
  // from this user, before the answer goes back.
  void Answer(const std::function<void()>& show);
  // Gives up the claim: the next start is the one copy at once.
  void Release();

  const std::string& SocketPath() const { return socket_; }
  // Why the claim could not be made (Unavailable), for a message.
  const std::string& Problem() const { return problem_; }

  // The folder for the claims: $XDG_RUNTIME_DIR/zq-vudavu when that is the
  // user's own private folder, else /tmp/zq-vudavu-UID; made private to the
  // user; empty (with the reason) where that cannot be ensured.
  static std::string PrivateFolder(std::string* problem = nullptr);

 private:
  bool Listen();
  std::string key_, lock_, socket_, problem_;
  int lockFd_ = -1;
  int listen_ = -1;
};

}  // namespace zq
