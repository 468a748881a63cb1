#pragma once
// File services: whole-file reads, crash-safe whole-file writes, directory
// search and the running executable's path. Paths and contents are bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace zq::files {

// The platform's folder separator.
inline constexpr char PathDelim = '/';

// Reads the whole file into out. False when it cannot be opened (missing,
// no access, a folder). A read error after opening raises EInOutError.
bool ReadWholeFile(const std::string& path, std::string& out);

// Writes a new file beside the target and renames it over the target on
// Commit, so a crash or a full disk leaves the old file whole. Where no new
// file can be made beside it (a folder without write access) but the target
// itself is writable, it falls back to rewriting the target in place.
class AtomicWriter {
 public:
  explicit AtomicWriter(std::string path);
  ~AtomicWriter();  // discards an uncommitted new file
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  bool Open();
  bool Write(std::string_view data);  // buffered; false after any failure
  bool Commit();                      // flush, sync, replace; false on failure
  const std::string& Path() const { return path_; }

 private:
  bool Flush();
  std::string path_;  // the file to replace (links resolved)
  std::string temp_;  // the new file, empty when writing in place
  int fd_ = -1;
  bool failed_ = false;
  std::string buffer_;
};

// One AtomicWriter round: false when the file cannot be created or written.
bool WriteWholeFileAtomic(const std::string& path, std::string_view data);

// Directory search over a name that may hold wildcards (* ? [...]): true when
// an entry matches that is admitted. A name ending in the separator, and an
// empty name, match nothing.
bool FindEntry(const std::string& name, bool admitFiles, bool admitFolders);

// The running executable's full path, links resolved. Tests and the headless
// backend may set it.
std::string ExecutablePath();
void SetExecutablePath(const std::string& path);

}  // namespace zq::files
