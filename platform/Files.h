// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// File services: whole-file reads, crash-safe whole-file writes, what a name
// is, the user's folders and the running executable's path. Paths and
// contents are bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace zq::files {

// The platform's folder separator.
inline constexpr char PathDelim = '/';

// What a name stands for, links followed (a link to nothing is Other). The
// name is taken as written: no character in it is a pattern. A name that
// cannot be looked up counts as missing.
enum class EntryKind { Missing, RegularFile, Folder, Other, Unknown };
EntryKind KindOf(const std::string& path);
// As KindOf, but a name that cannot be looked up (no access to a folder on
// its way, a loop of links) is Unknown: only a name that is surely not there
// is Missing.
EntryKind SureKindOf(const std::string& path);

// Reads the whole file into out. False when it cannot be opened (missing,
// no access) or is not a regular file: a pipe would never answer and a
// device may never end. A read error after opening raises EInOutError.
bool ReadWholeFile(const std::string& path, std::string& out);

// Bytes in memory that is not cleared first: a long file is read straight
// into it, without a pass that writes zeros the read then overwrites.
class TBytes {
 public:
  TBytes() = default;
  TBytes(const char* p, size_t n);
  TBytes(const TBytes& other) : TBytes(other.data_, other.size_) {}
  TBytes(TBytes&& other) noexcept { Swap(other); }
  TBytes& operator=(TBytes other) noexcept {
    Swap(other);
    return *this;
  }
  ~TBytes();
  char* Data() { return data_; }
  const char* Data() const { return data_; }
  size_t Size() const { return size_; }
  // Room for n bytes, their contents undefined; the old bytes are kept.
  void Grow(size_t n);
  void SetSize(size_t n) { size_ = n; }  // at most the room
  size_t Room() const { return room_; }
  void Swap(TBytes& other) noexcept;

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t room_ = 0;
};

// What tells one state of a file from another without reading it: the same
// file (device, inode) with the same size and change times.
struct TFileStamp {
  uint64_t dev = 0, ino = 0, size = 0;
  int64_t mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
  bool operator==(const TFileStamp&) const = default;
};
// Links followed; false when the name is not a regular file.
bool StampOf(const std::string& path, TFileStamp& out);

// As ReadWholeFile; stamp, when given, is the file's as it was read.
bool ReadWholeFile(const std::string& path, TBytes& out, TFileStamp* stamp = nullptr);

// Adds data at the end of the file and syncs it, when the file is still
// the one of the stamp; the stamp then becomes the file's new one. False,
// with the file at most partly extended, otherwise.
bool AppendDurably(const std::string& path, std::string_view data, TFileStamp& stamp);

// The most bytes a file's end is ever written over in place.
inline constexpr uint64_t kInPlacePage = 4096;
// Whether data written at `at` lies within one page of the file: a write
// that a kill, and any reader, sees all or not at all.
inline bool WithinOnePage(uint64_t at, size_t n) {
  return n > 0 && at / kInPlacePage == (at + n - 1) / kInPlacePage;
}
// Makes the file end in data from byte `at` on (at most its size, and the
// file no longer than at + data.size()) in one write within one page,
// synced, when the file is still the one of the stamp; the stamp then
// becomes the file's new one. 1 when done, 0 when not tried (another file
// now, not within one page), -1 when the write failed: the file then holds
// its old bytes again where it could be put back.
int WriteEndDurably(const std::string& path, uint64_t at, std::string_view data, TFileStamp& stamp);

// A file's bytes as they were when it was opened, read when asked, so that
// a long file costs no memory while it is kept. A lease guards them: before
// another process (or this one) may open the file at all (a write lease,
// where it is open nowhere else) or open it to write or cut it (a read
// lease), the kernel tells us and waits, and the bytes are copied into
// memory first; a file renamed over it or removed leaves them alone. Where
// no lease can be had (a short file, one open for writing elsewhere,
// another user's, a file system without leases) the bytes are read into
// memory at once. A process stopped longer than the kernel waits
// (/proc/sys/fs/lease-break-time) loses that guard.
class TKeptFile {
 public:
  // Null when the file cannot be opened or is not a regular file; a read
  // error raises EInOutError. stamp, when given, is the file's as kept.
  static std::shared_ptr<TKeptFile> Open(const std::string& path, TFileStamp* stamp = nullptr);
  static std::shared_ptr<TKeptFile> FromBytes(TBytes bytes);
  ~TKeptFile();
  TKeptFile(const TKeptFile&) = delete;
  TKeptFile& operator=(const TKeptFile&) = delete;

  uint64_t Size() const { return size_; }
  // The bytes at..at+n-1, all within Size, into out; EInOutError when the
  // file cannot give them.
  void Read(uint64_t at, size_t n, char* out) const;
  // Calls f with the bytes from..to-1 in pieces, in order; the pieces are
  // valid only during the call.
  void Scan(uint64_t from, uint64_t to, const std::function<void(const char*, size_t)>& f) const;
  // The bytes once they are in memory, where they stay until the end; null
  // while they are read from the file.
  const char* Memory() const;
  // Copies the bytes into memory now (a lease given up early); they may
  // then be changed there.
  char* MakeMemory();
  // True while the bytes are read from the file of this device and inode.
  bool ReadsFrom(uint64_t dev, uint64_t ino) const;
  // Whether the bytes are read from a leased file (a test's question).
  bool Leased() const;
  // files::WriteEndDurably through the descriptor that holds the lease: no
  // lease is broken. Never over the bytes kept (0 for `at` below Size), nor
  // where the kept file is not the stamp's file or has no such descriptor.
  int WriteEndDurably(uint64_t at, std::string_view data, TFileStamp& stamp);

 private:
  friend class AtomicWriter;
  friend struct LeaseWatch;
  TKeptFile() = default;
  void ToMemoryLocked();
  mutable std::shared_mutex lock_;  // the watcher takes it alone to move the bytes
  int fd_ = -1;                     // the leased file, or -1 once in memory
  uint64_t size_ = 0, dev_ = 0, ino_ = 0;
  TBytes bytes_;
  bool failed_ = false;    // the file could not be read when its lease broke
  bool writable_ = false;  // fd_ may write: a write lease
  int64_t opener_ = 0;     // the process that took the lease
};

// True when the user may create files in the folder.
bool FolderAllowsNewFiles(const std::string& folder);
// True for a regular file (links followed) that the user may read and write.
bool WritableRegularFile(const std::string& path);

// The user's base folder that the environment variable names (an absolute
// path; anything else is ignored), else the default below the home folder;
// with one trailing separator. Empty when there is no home folder either.
std::string UserBaseFolder(const char* variable, const char* defaultBelowHome);
// Makes the folder and any missing parents, private to the user.
bool MakeFolders(const std::string& path);

// Writes a new file beside the target and renames it over the target on
// Commit, so a crash or a full disk leaves the old file whole; the new file
// gets the owner, group and mode of the one it replaces. Only a regular file
// is ever replaced. Where no new file can be made beside it (a folder
// without write access) or it could not be given the old owner, the target
// is rewritten in place instead: the bytes it shares with the new text from
// its start are left alone, the rest is written over it, and only then is it
// cut to its new length.
class AtomicWriter {
 public:
  explicit AtomicWriter(const std::string& path);
  ~AtomicWriter();  // discards an uncommitted new file
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  bool Open();
  bool Write(std::string_view data);  // buffered; false after any failure
  // The kept file's bytes at..at+n-1, copied inside the kernel where it can.
  bool WriteFrom(const TKeptFile& file, uint64_t at, uint64_t n);
  bool Commit();  // flush, sync, replace; false on failure
  // Commit then neither syncs the file nor the rename: for a file that
  // tells a damaged or outdated copy of itself, whose loss costs nothing.
  // A kill still leaves the old file or the new one.
  void NotDurable() { durable_ = false; }
  const std::string& Path() const { return path_; }

 private:
  bool Flush();
  bool OpenInPlace();
  bool WriteInPlace(const char* p, size_t n);
  std::string path_;  // the file to replace (links resolved)
  std::string temp_;  // the new file, empty when writing in place
  int fd_ = -1;
  bool failed_ = false;
  std::string buffer_;
  // In place: where the next byte goes, and whether the old bytes from
  // there on are still to be compared (they cannot be when unreadable).
  uint64_t pos_ = 0;
  bool comparing_ = false;
  bool durable_ = true;
};

// Removes what killed saves left in the folder: regular files of this user
// named <name>.new-<process> whose process has ended, for the names that
// `ours` accepts; the one-path form for <path>.new-<process>, beside the
// file a link of that name leads to. The writers below sweep their own
// target before they write.
void RemoveStaleNewFiles(const std::string& folder,
                         const std::function<bool(std::string_view name)>& ours);
void RemoveStaleNewFiles(const std::string& path);

// The file a link of this name leads to, when this program runs as root and
// that file is another user's: a careful save refuses to replace it. Empty
// otherwise.
std::string OthersFileBehindLink(const std::string& path);

// One AtomicWriter round: false when the file cannot be created or written.
bool WriteWholeFileAtomic(const std::string& path, std::string_view data);

// The running executable's full path, links resolved. Tests and the headless
// backend may set it.
std::string ExecutablePath();
void SetExecutablePath(const std::string& path);

}  // namespace zq::files
