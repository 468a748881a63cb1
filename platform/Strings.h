#pragma once
// An ordered list of text lines, as a list box holds them. Index errors
// raise EListError; a listener (a backend's view) hears of every change so
// that it never has to copy the lines.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

class TStringsListener {
 public:
  virtual ~TStringsListener() = default;
  virtual void Inserted(int index, int count) = 0;
  virtual void Removed(int index, int count) = 0;
  virtual void Changed(int index) = 0;
  virtual void Reset() = 0;
};

class TStrings {
 public:
  int Count() const { return static_cast<int>(spans_.size()); }
  std::string Strings(int index) const;  // EListError outside 0..Count-1
  std::string operator[](int index) const { return Strings(index); }
  // The line without a copy; valid until the list next changes.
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
  // written, leaving the old file whole.
  // Both readers answer true when the text held a NUL.
  bool LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;
  // Takes a whole text in that form as the lines.
  bool SetText(std::string text);

  void SetListener(TStringsListener* l) { listener_ = l; }

 private:
  // The lines live side by side in one buffer, so a long tape is one
  // allocation to read and to keep, not a million.
#pragma pack(push, 4)
  struct Span {
    uint64_t off;
    uint32_t len;
  };
#pragma pack(pop)
  Span Store(const std::string& s);
  void Release(const Span& span);
  void MaybeCompact();

  std::string buf_;
  std::vector<Span> spans_;
  size_t garbage_ = 0;  // bytes of buf_ no line uses
  TStringsListener* listener_ = nullptr;
};

}  // namespace zq
