#pragma once
// An ordered list of text lines, as a list box holds them. Index errors
// raise EListError; a listener (a backend's view) hears of every change so
// that it never has to copy the lines.
#include <string>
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
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& Strings(int index) const;  // EListError outside 0..Count-1
  const std::string& operator[](int index) const { return Strings(index); }
  void Put(int index, const std::string& s);
  int Add(const std::string& s);
  void Insert(int index, const std::string& s);
  void Delete(int index);
  void Clear();
  void Assign(std::vector<std::string> lines);
  const std::vector<std::string>& Lines() const { return lines_; }

  // Text-file form: reading ends a line at CR LF, CR or LF; a NUL ends the
  // text; a last line without line end is still a line. Writing puts CR LF
  // after every line. LoadFromFile raises EFOpenError when the file cannot
  // be opened; SaveToFile raises EFCreateError when it cannot be written,
  // leaving the old file whole.
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;
  static std::vector<std::string> SplitText(const std::string& text);

  void SetListener(TStringsListener* l) { listener_ = l; }

 private:
  std::vector<std::string> lines_;
  TStringsListener* listener_ = nullptr;
};

}  // namespace zq
