// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// An ordered list of text lines, as a list box holds them. Index errors
// raise EListError; a listener (a backend's view) hears of every change so
// that it never has to copy the lines.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Files.h"

namespace zq {

class TStringsListener {
 public:
  virtual ~TStringsListener() = default;
  virtual void Inserted(int index, int count) = 0;
  virtual void Removed(int index, int count) = 0;
  virtual void Changed(int index) = 0;
  virtual void Reset() = 0;
};

// Leaves a new element as it is: for a list whose every element is written
// before it is read, so that growing it writes nothing twice.
template <class T>
struct TUninitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TUninitAllocator<U>;
  };
  TUninitAllocator() = default;
  template <class U>
  TUninitAllocator(const TUninitAllocator<U>&) noexcept {}
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    if constexpr (sizeof...(A) == 0)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

class TStrings {
 public:
  int Count() const { return kept_ + static_cast<int>(spans_.size()); }
  std::string Strings(int index) const;  // EListError outside 0..Count-1
  std::string operator[](int index) const { return Strings(index); }
  // The line without a copy; valid until the list next changes. A line of
  // a long file read from disk is also given up once some megabytes of
  // other lines of it have been read since.
  std::string_view View(int index) const;
  void Put(int index, const std::string& s);
  int Add(const std::string& s);
  void Insert(int index, const std::string& s);
  void Delete(int index);
  void Clear();
  void Assign(const std::vector<std::string>& lines);
  std::vector<std::string> Lines() const;

  // Text-file form: reading ends a line at CR LF, CR or LF; a NUL is read
  // as a blank; a last line without line end is still a line. Writing puts
  // CR LF after every line. LoadFromFile raises EFOpenError when the file
  // cannot be opened; SaveToFile raises EFCreateError when it cannot be
  // written, leaving the old file whole. A save to the file last loaded or
  // saved writes nothing when the file still holds these very lines, and
  // only the new end in place when its lines are still there, and what
  // changed is lines added and blanks in place of the last line's end, all
  // within one page of the file.
  // Both readers answer true when the text held a NUL.
  bool LoadFromFile(const std::string& path);
  // As LoadFromFile, with a line index kept beside a long file: where it
  // tells of this very file (its device, inode, size and change times) and
  // is whole, the lines are not counted again; anything else, and a stretch
  // of lines that, once read, does not fit the index, counts them all.
  bool LoadFromFile(const std::string& path, const std::string& indexPath);
  void SaveToFile(const std::string& path) const;
  // Writes the line index of the file last loaded or saved, when it is long
  // and still holds these very lines; false when none is written (a short
  // file's old index goes). Through a new file: a kill leaves the old index
  // or the new one, and neither is ever taken for another file.
  bool SaveIndex(const std::string& path, const std::string& indexPath) const;
  // Takes a whole text in that form as the lines.
  bool SetText(std::string text);

  void SetListener(TStringsListener* l) { listener_ = l; }
  // Counts the changes: a view of the lines knows when it is out of date.
  uint64_t Version() const { return version_; }

  // Whether the first lines are still read from a file kept on disk under
  // a lease (a test's question).
  bool ReadsFromKeptFile() const;
  // Whether the loaded file's lines were counted by its index (a test's
  // question).
  bool CountedByIndex() const { return fromIndex_; }

 private:
  // Lines stored since the load live side by side in one buffer, so a long
  // tape is one allocation to keep, not a million.
#pragma pack(push, 4)
  struct Span {
    uint64_t off;
    uint32_t len;
  };
#pragma pack(pop)
  using SpanList = std::vector<Span, TUninitAllocator<Span>>;
  // Where a line of the loaded file starts: every few lines one, so that
  // ten million lines need no entry each.
  struct Mark {
    uint64_t line;
    uint64_t off;
  };
  // One stretch of lines between two marks, as read: where each starts and
  // how long it is.
  struct Block {
    std::string bytes;  // a copy, when the file is read from disk
    const char* p = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> lines;
  };
  Span Store(std::string_view s);
  void Release(const Span& span);
  void MaybeCompact();
  std::string_view FileLine(int index) const;
  const Block& LoadBlock(size_t b) const;
  void DropBlocks() const;
  uint64_t FileLineStart(int index) const;  // the file's size past its lines
  void Unkeep(int index);                   // the lines from index on move into the buffer
  void DropFile();
  bool Index(std::shared_ptr<files::TKeptFile> file);
  // The file's lines counted: its marks, and how its lines end.
  struct Counted {
    std::vector<Mark> marks;
    bool asWritten = true, nul = false;
  };
  static Counted CountLines(files::TKeptFile& file);
  void Adopt(std::shared_ptr<files::TKeptFile> file, std::vector<Mark> marks, bool asWritten);
  bool ReadIndex(const std::string& indexPath, const files::TFileStamp& stamp,
                 std::vector<Mark>& marks) const;
  void Recount() const;     // the index did not fit: the file's lines counted after all
  void Changed(int index);  // the lines from index on may differ from the file's
  bool SaveChangesOnly(const std::string& path) const;

  // The loaded file: its first kept_ lines are the list's first lines, as
  // the file has them; the rest are spans_ into buf_.
  std::shared_ptr<files::TKeptFile> file_;
  std::vector<Mark> marks_;  // the last one is the file's end
  int kept_ = 0;
  // Lines among those that were put since, by index: in buf_, read before
  // the file's; the lines around them stay the file's.
  std::map<int, Span> put_;
  // Every line of the file ends in CR LF: its bytes are written as they stand.
  bool fileAsWritten_ = false;
  // The file's lines were counted by its index; the file whose index is on
  // disk, as it was then.
  bool fromIndex_ = false;
  mutable files::TFileStamp indexed_;
  mutable std::vector<std::unique_ptr<Block>> blocks_;
  mutable std::vector<size_t> loaded_;  // which blocks_ are there
  mutable size_t blockBytes_ = 0;
  mutable size_t lastBlock_ = 0;
  std::string buf_;
  SpanList spans_;
  size_t garbage_ = 0;  // bytes of buf_ no line uses
  // The file that holds the first disk_.lines lines as written, as its
  // stamp was then, the last of them `last`; the first same_ lines are
  // still those.
  struct DiskCopy {
    std::string path;
    files::TFileStamp stamp;
    int lines = -1;
    std::string last;
  };
  DiskCopy DiskCopyOf(const std::string& path, const files::TFileStamp& stamp) const;
  mutable DiskCopy disk_;
  mutable int same_ = 0;
  TStringsListener* listener_ = nullptr;
  uint64_t version_ = 0;
};

// Some lines of a list, side by side, without a copy. Valid while the list
// is unchanged: once it changes, reading the view raises EListError rather
// than read what the lines were.
class TStringsView {
 public:
  TStringsView() = default;
  TStringsView(const TStrings& lines) : TStringsView(lines, 0, lines.Count()) {}  // NOLINT
  // The lines first..first+count-1, cut to those the list has.
  TStringsView(const TStrings& lines, int first, int count);
  int Count() const { return count_; }
  std::string_view View(int index) const;  // EListError outside 0..Count-1
  // The lines from index on.
  TStringsView From(int index) const;
  std::vector<std::string> Lines() const;

 private:
  const TStrings* lines_ = nullptr;
  int first_ = 0;
  int count_ = 0;
  uint64_t version_ = 0;
};

}  // namespace zq
