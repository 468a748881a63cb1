// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Kills the program (SIGKILL) at random moments while it saves a tape of a
// million lines and its settings, and checks after every kill that each file
// is whole: the last version saved or the one being saved, nothing between,
// and no new file left over beyond the killed process's own. Both ways of
// saving the tape are killed: its new end written in place (a key) and a
// new file renamed over it (more than a page of new lines).
//
// In a folder without write access, where no new file can be made and the
// files are rewritten in place, the promise is smaller: a file holds the last
// version saved, or the one being saved up to some byte and the old file's
// bytes from there on; never less than the two versions share from the start.
//
// ZQ_CRASH_KILLS sets the number of kills (for a long run), ZQ_CRASH_SEED the
// seed of the kill moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/ProgramSession.h"
#include "app/ZQLask_U.h"
#include "platform/Files.h"
#include "platform/Keys.h"
#include "platform/Strings.h"
#include "platform/headless/Headless.h"
#include "tests/support/Files.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZQ_CRASH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZQ_CRASH_SANITIZED 1
#endif
#endif

namespace zq::test {
namespace {

using Clock = std::chrono::steady_clock;

#ifdef ZQ_CRASH_SANITIZED
// Every start loads the whole tape; under the sanitizers that is slow.
constexpr long DefaultKills = 12;
constexpr long DefaultWideKills = 6;
constexpr long DefaultInPlaceKills = 12;
constexpr long DefaultCutKills = 6;
#else
constexpr long DefaultKills = 200;
constexpr long DefaultWideKills = 100;
constexpr long DefaultInPlaceKills = 100;
constexpr long DefaultCutKills = 40;
#endif
constexpr int BaseLines = 1000000;
// More versions than a child gets through between two kills.
constexpr int MaxVersions = 64;
// Only a hung child takes this long to say anything.
constexpr int SilenceLimitMs = 120000;

long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtol(text, nullptr, 10);
}

std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// Section and key lines whole, CR LF after every line and nowhere else.
bool WellFormedSettings(const std::string& text) {
  if (!text.ends_with("\r\n")) return false;
  bool section = false, placement = false;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    if (line.find_first_of("\r\n") != std::string::npos) return false;
    if (line == "[ZQ-Vudavu]") section = true;
    if (section && line.starts_with("Paikka=") && std::count(line.begin(), line.end(), ',') == 3)
      placement = true;
    at = end + 2;
  }
  return section && placement;
}

// A file rewritten in place from the first byte where old and fresh differ,
// stopped anywhere: fresh up to some byte, old from there on, or fresh
// already cut to its length.
bool InPlaceBetween(const std::string& file, const std::string& old, const std::string& fresh) {
  if (file == old || file == fresh) return true;
  if (file.size() > old.size()) return fresh.compare(0, file.size(), file) == 0;
  if (file.size() != old.size()) return false;
  size_t sameAsFresh = 0;
  while (sameAsFresh < file.size() && sameAsFresh < fresh.size() &&
         file[sameAsFresh] == fresh[sameAsFresh])
    ++sameAsFresh;
  size_t oldFrom = file.size();
  while (oldFrom > 0 && file[oldFrom - 1] == old[oldFrom - 1]) --oldFrom;
  return oldFrom <= sameAsFresh;
}

std::string Shown(const std::string& bytes, size_t limit = 200) {
  std::string out;
  for (unsigned char c : bytes.substr(0, limit)) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c < 32 || c > 126) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else
      out += static_cast<char>(c);
  }
  if (bytes.size() > limit) out += "...";
  return out;
}

// One message of the child (see crash_child.cpp).
struct Message {
  char kind = 0;
  long version = 0;
  std::string text;
  uint64_t ino = 0;  // of the tape file after a save
  Clock::time_point at;
};

class Child {
 public:
  // mode: null, or the child's "blank", "cut" or "wide".
  Child(const std::string& dir, long versions, bool unprivileged, const char* mode) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      std::string why;
      if (unprivileged && !BecomeUnprivileged(why)) {
        const std::string line = "E cannot run as an ordinary user: " + why + "\n";
        (void)!::write(fds[1], line.data(), line.size());
        _exit(126);
      }
      ::fcntl(fds[1], F_SETFD, 0);
      const std::string fd = std::to_string(fds[1]);
      const std::string count = std::to_string(versions);
      ::execl(ZQ_CRASH_CHILD, ZQ_CRASH_CHILD, dir.c_str(), count.c_str(), fd.c_str(), mode,
              static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(fds[1]);
    fd_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) Kill();
    if (fd_ >= 0) ::close(fd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  const std::vector<Message>& Log() const { return log_; }

  // Reads until a message of this kind and version arrives; false at the
  // end of the stream.
  bool WaitFor(char kind, long version = 0) {
    for (;;) {
      for (; seen_ < log_.size(); ++seen_) {
        const Message& m = log_[seen_];
        if (m.kind == 'E') ADD_FAILURE() << "the program reported: " << m.text;
        if (m.kind == kind && m.version == version) {
          ++seen_;
          return true;
        }
      }
      if (!ReadSome(SilenceLimitMs)) return false;
    }
  }
  // Ends the child at once and takes every message it wrote before.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    Reap();
    while (ReadSome(SilenceLimitMs)) {
    }
  }
  // Waits for the child to end by itself; its exit status.
  int Finish() {
    while (ReadSome(SilenceLimitMs)) {
    }
    return Reap();
  }

 private:
  int Reap() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // False at the end of the stream.
  bool ReadSome(int timeoutMs) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready == 0) {
      ADD_FAILURE() << "no word from the program for " << timeoutMs / 1000 << " s";
      if (pid_ > 0) ::kill(pid_, SIGKILL);
    }
    char buf[1 << 16];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) return true;
      ::close(fd_);
      fd_ = -1;
      return false;
    }
    const Clock::time_point now = Clock::now();
    pending_.append(buf, static_cast<size_t>(n));
    for (size_t eol; (eol = pending_.find('\n')) != std::string::npos;) {
      Message m;
      m.at = now;
      const std::string line = pending_.substr(0, eol);
      pending_.erase(0, eol + 1);
      m.kind = line.empty() ? '?' : line[0];
      m.text = line.size() > 2 ? line.substr(2) : std::string();
      if (m.kind == 'T' || m.kind == 't' || m.kind == 'i') m.version = std::stol(m.text);
      if (m.kind == 't' && m.text.find(' ') != std::string::npos)
        m.ino = std::stoull(m.text.substr(m.text.find(' ') + 1));
      log_.push_back(std::move(m));
    }
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string pending_;
  std::vector<Message> log_;
  size_t seen_ = 0;
};

// What one child's messages say about how far it got.
struct Progress {
  long tapeBegun = 0, tapeDone = 0, settingsDone = 0;
  std::string settings[2];  // the file after a write of width A, of width B
  bool ready = false;

  explicit Progress(const std::vector<Message>& log) {
    for (const Message& m : log) {
      if (m.kind == 'T') tapeBegun = m.version;
      if (m.kind == 't') tapeDone = m.version;
      if (m.kind == 'i') settingsDone = m.version;
      if (m.kind == 'A') settings[0] = FromHex(m.text);
      if (m.kind == 'B') settings[1] = FromHex(m.text);
      if (m.kind == 'R') ready = true;
    }
  }
  // Version v's settings: the child takes width A for odd versions, and
  // ends its start-up on width B.
  const std::string& Settings(long v) const { return settings[v % 2 == 1 ? 0 : 1]; }
};

class CrashKillTest : public ::testing::Test {
 protected:
  std::optional<test::TempFolder> folder;
  std::string dir;
  std::string tapePath, iniPath;
  // tails[v]: what v changes add to the tape file a run started with.
  std::vector<std::string> tails;
  std::string tape;  // the tape file as the last check found it
  // Files rewritten in place by an ordinary user, in a folder it may not
  // write.
  bool inPlace = false;
  // Each version one more empty line: saved as its line end alone.
  bool blank = false;
  // Each version more than a page of new lines: saved as a new file.
  bool wide = false;
  // How the children's saves went: in place (the file's inode kept) or as
  // a new file.
  std::map<std::string, int> savePaths;

  const char* Mode() const { return blank ? "blank" : wide ? "wide" : nullptr; }
  uint64_t TapeInode() const {
    struct stat st {};
    return ::stat(tapePath.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
  }
  // The tape file's inode after the child's last save done.
  static uint64_t LastInode(const std::vector<Message>& log, uint64_t ino) {
    for (const Message& m : log)
      if (m.kind == 't') ino = m.ino;
    return ino;
  }
  // Counts the saves of one child's log, from the inode it started with.
  void CountSaves(const std::vector<Message>& log, uint64_t ino) {
    for (const Message& m : log) {
      if (m.kind != 't') continue;
      savePaths[m.ino == ino ? "saved in place" : "saved as a new file"]++;
      ino = m.ino;
    }
  }

  void SetUp() override {
    folder.emplace("zq-crash");
    dir = folder->Path();
    tapePath = dir + "/zq-vudavu.log";
    iniPath = dir + "/zq-vudavu.ini";
  }

  // The same keys in a program of our own, on a two-line tape: what each
  // version adds after the lines the tape was loaded with.
  void ComputeTails() {
    const std::string ref = dir + "/reference";
    std::filesystem::create_directory(ref);
    ASSERT_TRUE(files::WriteWholeFileAtomic(ref + "/zq-vudavu.log", "first\r\nsecond\r\n"));
    HeadlessBackend backend;
    bool quiet = false;
    {
      ProgramSession session(backend, ref);
      session.Start();
      TLaskinForm& form = *session.Form();
      for (int v = 0; v <= MaxVersions; ++v) {
        if (v > 0 && blank) {
          form.ListBox->Items.Add("");
        } else if (v > 0) {
          for (int n = 0; n < (wide ? 300 : 1); ++n) {
            for (char c : std::string("1+")) {
              const KeyStroke k = KeyForChar(c);
              form.UserKey(k.key, k.shift, k.ch);
            }
          }
        }
        // Version 0 is the file as it was loaded: nothing saved yet.
        const std::vector<std::string>& lines = form.ListBox->Items.Lines();
        tails.push_back(v == 0
                            ? std::string()
                            : CrlfLines(std::vector<std::string>(lines.begin() + 2, lines.end())));
      }
      quiet = backend.boxes.empty();
    }  // ends without a close: nothing saved
    std::filesystem::remove_all(ref);
    ASSERT_TRUE(quiet) << "the reference run showed a box";
    ASSERT_NE(tails[2], tails[1]) << "a version does not change the tape";
  }

  void WriteBaseTape() {
    std::string text;
    text.reserve(static_cast<size_t>(BaseLines) * 18);
    char line[40];
    for (int i = 0; i < BaseLines; ++i) {
      const int n =
          std::snprintf(line, sizeof line, "%12d.%02d %c\r\n", i, i % 100, "+-*/="[i % 5]);
      text.append(line, static_cast<size_t>(n));
    }
    ASSERT_TRUE(files::WriteWholeFileAtomic(tapePath, text));
    tape = std::move(text);
  }

  // The new files in the folder, by target: process numbers.
  std::map<std::string, std::vector<long>> NewFiles() const {
    std::map<std::string, std::vector<long>> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      const size_t at = name.find(".new-");
      if (at == std::string::npos) continue;
      out[name.substr(0, at)].push_back(std::strtol(name.c_str() + at + 5, nullptr, 10));
    }
    return out;
  }

  // The tape file is version `done` or, when a save had begun, the next one.
  // Returns the version found.
  // A run's start is the file as it found it; from its first save on, the
  // lines it loaded from there, each with its line end.
  static std::string AsLoaded(const std::string& start) {
    TStrings lines;
    lines.SetText(start);
    std::string out;
    out.reserve(start.size() + 2);
    for (int i = 0; i < lines.Count(); ++i) {
      out += lines.View(i);
      out += "\r\n";
    }
    return out;
  }
  std::string Version(const std::string& start, long v) const {
    return v == 0 ? start : AsLoaded(start) + tails[static_cast<size_t>(v)];
  }

  // Returns the version found; in place, `between` tells a file part way
  // from one version to the next.
  long CheckTape(const std::string& start, long done, bool saving, const std::string& when,
                 bool* between = nullptr) {
    std::string file;
    if (!files::ReadWholeFile(tapePath, file)) {
      ADD_FAILURE() << when << ": the tape file is gone";
      return -1;
    }
    auto is = [&](long v) {
      const std::string& tail = tails[static_cast<size_t>(v)];
      return file.size() == start.size() + tail.size() &&
             std::memcmp(file.data(), start.data(), start.size()) == 0 &&
             file.compare(start.size(), std::string::npos, tail) == 0;
    };
    long found = -1;
    if (is(done))
      found = done;
    else if (saving && is(done + 1))
      found = done + 1;
    else if (inPlace &&
             (file == Version(start, done) || (saving && file == Version(start, done + 1))))
      found = file == Version(start, done) ? done : done + 1;
    else if (inPlace && saving &&
             InPlaceBetween(file, Version(start, done), Version(start, done + 1))) {
      found = done;
      if (between != nullptr) *between = true;
    }
    if (found < 0) {
      const std::string& expected = tails[static_cast<size_t>(done)];
      size_t diff = 0;
      const std::string whole = start + expected;
      while (diff < file.size() && diff < whole.size() && file[diff] == whole[diff]) ++diff;
      const size_t lineStart = file.rfind('\n', diff == 0 ? 0 : diff - 1);
      ADD_FAILURE() << when << ": the tape file is neither version " << done
                    << (saving ? " nor the next" : "") << " (" << file.size() << " bytes, expected "
                    << whole.size()
                    << (saving ? " or " + std::to_string(start.size() + tails[done + 1].size())
                               : "")
                    << "); ends with CR LF: " << (file.size() >= 2 && file.ends_with("\r\n"))
                    << "; first difference at byte " << diff << ", in the line \""
                    << Shown(file.substr(lineStart == std::string::npos ? 0 : lineStart + 1, 60))
                    << "\"";
      return -1;
    }
    tape = std::move(file);
    return found;
  }

  // The settings file is the last written or the one being written; which
  // one it is, or an empty text when neither.
  std::string CheckSettings(const Progress& p, const std::string& when) {
    std::string file;
    if (!files::ReadWholeFile(iniPath, file)) {
      ADD_FAILURE() << when << ": the settings file is gone";
      return {};
    }
    const bool writing = p.tapeDone > p.settingsDone;
    if (file == p.Settings(p.settingsDone)) return "settings: last written";
    if (writing && file == p.Settings(p.settingsDone + 1)) return "settings: being written";
    if (inPlace && writing &&
        InPlaceBetween(file, p.Settings(p.settingsDone), p.Settings(p.settingsDone + 1)))
      return "settings: part way";
    ADD_FAILURE() << when
                  << ": the settings file is neither the last written nor the one being written:\n "
                     " found    \""
                  << Shown(file) << "\"\n  expected \"" << Shown(p.Settings(p.settingsDone)) << "\""
                  << (writing ? "\n  or       \"" + Shown(p.Settings(p.settingsDone + 1)) + "\""
                              : "");
    return {};
  }

  void KillLoop(long kills);
};

void CrashKillTest::KillLoop(long kills) {
  const unsigned long seed = static_cast<unsigned long>(EnvNumber("ZQ_CRASH_SEED", 20250206));
  const Clock::time_point began = Clock::now();

  // Durations of a tape save and a settings write, from the children's
  // messages: the kill moments are spread over them.
  double tapeSaveUs = 0, settingsUs = 0;
  auto learn = [&](const std::vector<Message>& log) {
    std::map<long, Clock::time_point> begun, saved;
    for (const Message& m : log) {
      if (m.kind == 'T') begun[m.version] = m.at;
      if (m.kind == 't') {
        saved[m.version] = m.at;
        if (begun.count(m.version)) {
          const double us =
              std::chrono::duration<double, std::micro>(m.at - begun[m.version]).count();
          tapeSaveUs = tapeSaveUs == 0 ? us : 0.8 * tapeSaveUs + 0.2 * us;
        }
      }
      if (m.kind == 'i' && saved.count(m.version)) {
        const double us =
            std::chrono::duration<double, std::micro>(m.at - saved[m.version]).count();
        settingsUs = settingsUs == 0 ? us : 0.8 * settingsUs + 0.2 * us;
      }
    }
  };

  // A run to its end first: the plain path, and the first durations.
  {
    const std::string start = tape;
    const uint64_t ino = TapeInode();
    Child child(dir, 3, inPlace, Mode());
    const int status = child.Finish();
    ASSERT_EQ(status, 0) << "the program ended with " << status;
    const Progress p(child.Log());
    ASSERT_EQ(p.tapeDone, 3);
    ASSERT_EQ(p.settingsDone, 3);
    ASSERT_EQ(CheckTape(start, 3, false, "after a run to its end"), 3);
    CheckSettings(p, "after a run to its end");
    ASSERT_NE(p.settings[0], p.settings[1]) << "the two widths give the same settings file";
    for (const std::string& s : p.settings) EXPECT_TRUE(WellFormedSettings(s)) << Shown(s);
    EXPECT_TRUE(NewFiles().empty());
    learn(child.Log());
    CountSaves(child.Log(), ino);
  }
  if (HasFailure()) return;

  std::mt19937_64 rng(seed);
  std::map<std::string, int> hits;   // what the kills landed in
  std::map<std::string, int> found;  // which version each file was
  int leftNewFiles = 0;
  std::map<std::string, long> leftover;  // target -> process whose new file is still there
  for (long k = 0; k < kills && !HasFailure(); ++k) {
    const std::string start = tape;
    const std::string when = "kill " + std::to_string(k + 1);
    const uint64_t ino = TapeInode();
    Child child(dir, 0, inPlace, Mode());
    const bool atSettings = rng() % 3 == 0;
    const long target = 1 + static_cast<long>(rng() % 2);
    const double span = atSettings ? 2.0 * settingsUs : 1.2 * tapeSaveUs;
    const auto delay = std::chrono::microseconds(
        static_cast<long>(std::uniform_real_distribution<double>(0, span)(rng)));
    if (!child.WaitFor(atSettings ? 't' : 'T', target)) {
      ADD_FAILURE() << when << ": the program ended before its save " << target;
      break;
    }
    std::this_thread::sleep_for(delay);
    const pid_t pid = child.Pid();
    child.Kill();
    const Progress p(child.Log());
    learn(child.Log());
    CountSaves(child.Log(), ino);
    for (const std::string& s : p.settings)
      EXPECT_TRUE(WellFormedSettings(s)) << when << ": " << Shown(s);

    const bool tapeSaving = p.tapeBegun > p.tapeDone;
    const bool settingsWriting = p.tapeDone > p.settingsDone;
    hits[tapeSaving ? "tape save" : settingsWriting ? "settings write" : "keys"]++;
    bool between = false;
    const long v = CheckTape(start, p.tapeDone, tapeSaving, when, &between);
    if (v >= 0)
      found[between                                      ? "tape: part way"
            : v == p.tapeDone                            ? "tape: last saved"
            : TapeInode() == LastInode(child.Log(), ino) ? "tape: being saved, in place"
                                                         : "tape: being saved, as a new file"]++;
    if (const std::string which = CheckSettings(p, when); !which.empty()) found[which]++;

    // A killed save leaves its own new file; an older one goes at the next
    // save of the same file, which every start makes for the settings.
    if (inPlace) {
      EXPECT_TRUE(NewFiles().empty()) << when << ": a new file where none can be made";
    }
    for (const auto& [targetName, pids] : NewFiles()) {
      const bool isTape = targetName == "zq-vudavu.log";
      EXPECT_EQ(pids.size(), 1u) << when << ": new files of " << targetName << " pile up";
      for (long owner : pids) {
        if (owner == pid) {
          EXPECT_TRUE(isTape ? tapeSaving : settingsWriting)
              << when << ": a new file of " << targetName << " with no save under way";
          ++leftNewFiles;
        } else {
          EXPECT_TRUE(isTape && p.tapeDone == 0 && leftover[targetName] == owner)
              << when << ": the new file of " << targetName << " of process " << owner
              << " outlived a save";
        }
      }
    }
    leftover.clear();
    for (const auto& [targetName, pids] : NewFiles()) leftover[targetName] = pids.front();
  }

  // One more run to its end removes whatever the last kill left.
  if (!HasFailure()) {
    const std::string start = tape;
    Child child(dir, 1, inPlace, Mode());
    EXPECT_EQ(child.Finish(), 0);
    const Progress p(child.Log());
    CheckTape(start, 1, false, "after the last run");
    CheckSettings(p, "after the last run");
    EXPECT_TRUE(NewFiles().empty()) << "a new file outlived the last run";
  }

  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  std::printf("%ld kills in %.1f s (seed %lu); tape save %.0f ms, settings write %.2f ms\n", kills,
              seconds, seed, tapeSaveUs / 1000, settingsUs / 1000);
  for (const auto& [what, n] : hits) std::printf("  killed during %s: %d\n", what.c_str(), n);
  for (const auto& [what, n] : found) std::printf("  %s: %d\n", what.c_str(), n);
  std::printf("  new files left by a killed save: %d\n", leftNewFiles);
  for (const auto& [what, n] : savePaths) std::printf("  tape %s: %d\n", what.c_str(), n);
}

TEST_F(CrashKillTest, EveryFileIsOldOrNewWholeAfterAKill) {
  ComputeTails();
  WriteBaseTape();
  if (HasFatalFailure()) return;
  KillLoop(EnvNumber("ZQ_CRASH_KILLS", DefaultKills));
  // A key's lines fit in a page but now and then: in place.
  EXPECT_GT(savePaths["saved in place"], 4 * savePaths["saved as a new file"]);
}

// Each save adds more than a page: a new file renamed over the old one.
TEST_F(CrashKillTest, ASaveOfMoreThanAPageIsOldOrNewAfterAKill) {
  wide = true;
  ComputeTails();
  WriteBaseTape();
  if (HasFatalFailure()) return;
  KillLoop(EnvNumber("ZQ_CRASH_KILLS", DefaultWideKills));
  EXPECT_EQ(savePaths["saved in place"], 0);
  EXPECT_GT(savePaths["saved as a new file"], 0);
}

// As an ordinary user in a folder that user may not write, holding files
// that are the user's.
TEST_F(CrashKillTest, InAFolderWithoutWriteAccessAKillKeepsWhatTheVersionsShare) {
  ComputeTails();
  WriteBaseTape();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(files::WriteWholeFileAtomic(iniPath, ""));
  std::string why;
  ASSERT_TRUE(HandToUnprivileged(dir, why)) << why;
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  inPlace = true;
  KillLoop(EnvNumber("ZQ_CRASH_KILLS", DefaultInPlaceKills));
  ::chmod(dir.c_str(), 0755);
}

// Each save adds only an empty line: the file gets its line end appended,
// and a kill during that leaves the old lines or the new ones, never a CR
// without its LF.
TEST_F(CrashKillTest, AnAddedEmptyLineIsOldOrNewAfterAKill) {
  blank = true;
  ComputeTails();
  WriteBaseTape();
  if (HasFatalFailure()) return;
  KillLoop(EnvNumber("ZQ_CRASH_KILLS", DefaultKills));
  EXPECT_GT(savePaths["saved in place"], 4 * savePaths["saved as a new file"]);
}

// A kill at any moment of a save leaves a journal that either replays to
// the tape, and then corrects a line of the killed run as that run would
// have, or is set aside at the next start: never a wrong correction.
TEST_F(CrashKillTest, AfterAKillTheJournalCorrectsRightlyOrIsSetAside) {
  WriteBaseTape();
  if (HasFatalFailure()) return;
  const unsigned long seed = static_cast<unsigned long>(EnvNumber("ZQ_CRASH_SEED", 20250206));
  std::mt19937_64 rng(seed);
  auto asideCount = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("zq-vudavu-", 0) == 0 && name.size() > 4 &&
          name.compare(name.size() - 4, 4, ".jnl") == 0)
        ++n;
    }
    return n;
  };
  std::map<std::string, int> outcomes;
  const long kills = std::max(2L, EnvNumber("ZQ_CRASH_KILLS", DefaultKills) / 8);
  for (long k = 0; k < kills && !HasFailure(); ++k) {
    const std::string when = "kill " + std::to_string(k + 1);
    {
      Child child(dir, 0, false, nullptr);
      const long target = 1 + static_cast<long>(rng() % 3);
      if (!child.WaitFor('T', target)) {
        ADD_FAILURE() << when << ": the program ended before its save " << target;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(rng() % 40000)));
      child.Kill();
    }
    // The next start, as the user makes it: F2 on the last number typed.
    const int asideBefore = asideCount();
    // The lines the journal begins after (none when there is no journal).
    const std::string journal = ReadFile(dir + "/zq-vudavu.jnl");
    const long journalFrom =
        journal.rfind("{session:", 0) == 0 ? std::strtol(journal.c_str() + 9, nullptr, 10) : -1;
    HeadlessBackend backend;
    std::vector<std::string> boxes;
    backend.onBox = [&](const HeadlessBackend::Box& box) { boxes.push_back(box.text); };
    ProgramSession session(backend, dir);
    session.Start();
    TLaskinForm& form = *session.Form();
    const std::vector<std::string> before = form.ListBox->Items.Lines();
    int line = static_cast<int>(before.size()) - 1;
    while (line >= 0 && (before[static_cast<size_t>(line)].size() < 2 ||
                         before[static_cast<size_t>(line)].back() != '1'))
      --line;
    ASSERT_GE(line, 0) << when << ": no typed number on the tape";
    form.ListBox->UserSelect(line);
    backend.editAnswers.push_back({"2"});
    form.UserKey(VK_F2, 0, 0);
    const std::vector<std::string> after = form.ListBox->Items.Lines();
    if (boxes.empty()) {
      // Corrected: that one line says 2, every other is as it was.
      std::vector<std::string> expected = before;
      std::string& changed = expected[static_cast<size_t>(line)];
      changed.back() = '2';
      EXPECT_EQ(after, expected) << when << ": a correction changed more than its line";
      outcomes["corrected"]++;
    } else {
      EXPECT_EQ(boxes.size(), 1u) << when;
      EXPECT_NE(boxes[0].find("ei voi en"), std::string::npos) << when << ": " << boxes[0];
      EXPECT_EQ(after, before) << when;
      // A line older than the journal was too old already.
      if (line < journalFrom) {
        EXPECT_EQ(asideCount(), asideBefore) << when;
        outcomes["older than the journal"]++;
        session.Close();
        continue;
      }
      EXPECT_EQ(asideCount(), asideBefore + 1) << when << ": too old, but no journal set aside";
      outcomes["set aside"]++;
    }
    session.Close();
  }
  std::printf("%ld kills (seed %lu):", kills, seed);
  for (const auto& [what, n] : outcomes) std::printf(" %s %d", what.c_str(), n);
  std::printf("\n");
}

// Another program cuts the tape file to nothing while the program runs (the
// program had left the lines in the file, read as they are shown): every
// save after that writes the loaded lines whole, and a kill leaves the cut
// file, before any save, or a whole version.
TEST_F(CrashKillTest, ATapeCutByAnotherProgramIsSavedWholeAfterAKill) {
  ComputeTails();
  WriteBaseTape();
  if (HasFatalFailure()) return;
  const std::string start = tape;
  const long kills = EnvNumber("ZQ_CRASH_KILLS", DefaultCutKills);
  std::mt19937_64 rng(static_cast<unsigned long>(EnvNumber("ZQ_CRASH_SEED", 20250206)));
  std::map<std::string, int> found;
  for (long k = 0; k <= kills && !HasFailure(); ++k) {
    const std::string when = k == 0 ? std::string("a run to its end") : "kill " + std::to_string(k);
    ASSERT_TRUE(files::WriteWholeFileAtomic(tapePath, start));
    Child child(dir, k == 0 ? 3 : 0, false, "cut");
    ASSERT_TRUE(child.WaitFor('R')) << when;
    // Waits in the kernel until the program holds its lines itself.
    ASSERT_EQ(::truncate(tapePath.c_str(), 0), 0) << when;
    if (k == 0) {
      EXPECT_EQ(child.Finish(), 0);
      EXPECT_EQ(CheckTape(start, 3, false, when), 3);
      continue;
    }
    if (!child.WaitFor('T', 1 + static_cast<long>(rng() % 2))) {
      ADD_FAILURE() << when << ": the program ended before its save";
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40000));
    child.Kill();
    const Progress p(child.Log());
    std::string file;
    ASSERT_TRUE(files::ReadWholeFile(tapePath, file)) << when;
    if (p.tapeDone == 0 && file.empty()) {
      found["cut, nothing saved since"]++;
      continue;
    }
    const long v = CheckTape(start, p.tapeDone, p.tapeBegun > p.tapeDone, when);
    if (v >= 0) found[v == p.tapeDone ? "last saved" : "being saved"]++;
  }
  std::printf("%ld kills after the tape was cut\n", kills);
  for (const auto& [what, n] : found) std::printf("  tape: %s: %d\n", what.c_str(), n);
}

// A program killed while it saves a long tape and writes its line index
// after it, over and over, saves that put lines among the old ones too: at
// any moment a start that reads the index shows the lines a full count of
// the tape finds, and a killed write's new file goes at the next write.
TEST(CrashKillIndex, AnIndexIsWholeOrPassedOverAfterAKill) {
  TempFolder folder("zq-crash-index");
  const std::string tapePath = folder.Path() + "/zq-vudavu.log";
  const std::string indexPath = folder.Path() + "/zq-vudavu.idx";
  std::vector<std::string> lines;
  for (int i = 0; i < 200000; ++i) lines.push_back("+ " + std::to_string(i));
  WriteFile(tapePath, CrlfLines(lines));
  auto newFiles = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder.Path()))
      if (e.path().filename().string().rfind("zq-vudavu.idx.new-", 0) == 0) ++n;
    return n;
  };
  const long kills = EnvNumber("ZQ_CRASH_KILLS", 40);
  std::mt19937_64 rng(static_cast<unsigned long>(EnvNumber("ZQ_CRASH_SEED", 20261226)));
  std::map<std::string, int> found;
  for (long k = 0; k <= kills && !HasFailure(); ++k) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const long rounds = k == kills ? 3 : 0;  // the last run ends by itself
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      TStrings s;
      s.LoadFromFile(tapePath, indexPath);
      for (long v = 1; rounds == 0 || v <= rounds; ++v) {
        s.Put(s.Count() - 1, s.Strings(s.Count() - 1) + " ");
        s.Add(std::to_string(v));
        // Now and then a correction: the whole file written anew.
        if (v % 3 == 0) s.Put(static_cast<int>(v * 7919 % s.Count()), "= " + std::to_string(v));
        s.SaveToFile(tapePath);
        if (!s.SaveIndex(tapePath, indexPath)) _exit(5);
        if (::write(fds[1], "v", 1) != 1) _exit(4);
      }
      _exit(0);
    }
    ::close(fds[1]);
    char c = 0;
    const bool started = ::read(fds[0], &c, 1) == 1;
    int status = 0;
    if (rounds == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 8000));
      ::kill(pid, SIGKILL);
    }
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(fds[0]);
    ASSERT_TRUE(started) << "kill " << k << ": status " << status;
    if (rounds != 0) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    TStrings full;
    full.LoadFromFile(tapePath);
    TStrings indexed;
    indexed.LoadFromFile(tapePath, indexPath);
    found[indexed.CountedByIndex() ? "counted by the index" : "counted in full"]++;
    ASSERT_EQ(indexed.Lines(), full.Lines()) << "kill " << k;
    EXPECT_LE(newFiles(), 1) << "kill " << k << ": new files of the index pile up";
  }
  EXPECT_EQ(newFiles(), 0) << "a new file of the index outlived the last run";
  std::printf("%ld kills while the index was written\n", kills);
  for (const auto& [what, n] : found) std::printf("  then: %s: %d\n", what.c_str(), n);
}

}  // namespace
}  // namespace zq::test
