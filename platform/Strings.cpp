#include "platform/Strings.h"

#include <cstring>

#include "platform/Errors.h"
#include "platform/Files.h"

namespace zq {

const std::string& TStrings::Strings(int index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  return lines_[static_cast<size_t>(index)];
}

void TStrings::Put(int index, const std::string& s) {
  if (index < 0 || index >= Count()) throw EListError(index);
  lines_[static_cast<size_t>(index)] = s;
  if (listener_) listener_->Changed(index);
}

int TStrings::Add(const std::string& s) {
  lines_.push_back(s);
  const int index = Count() - 1;
  if (listener_) listener_->Inserted(index, 1);
  return index;
}

void TStrings::Insert(int index, const std::string& s) {
  if (index < 0 || index > Count()) throw EListError(index);
  lines_.insert(lines_.begin() + index, s);
  if (listener_) listener_->Inserted(index, 1);
}

void TStrings::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError(index);
  lines_.erase(lines_.begin() + index);
  if (listener_) listener_->Removed(index, 1);
}

void TStrings::Clear() {
  lines_.clear();
  if (listener_) listener_->Reset();
}

void TStrings::Assign(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  if (listener_) listener_->Reset();
}

std::vector<std::string> TStrings::SplitText(const std::string& text) {
  std::vector<std::string> out;
  const char* p = text.data();
  const char* end = p + text.size();
  if (const void* nul = std::memchr(p, '\0', text.size())) end = static_cast<const char*>(nul);
  // One exact allocation for a long tape, not a doubling vector.
  size_t breaks = 0;
  for (const char* q = p; q < end; ++q) breaks += (*q == '\n' || *q == '\r');
  out.reserve(breaks + 1);
  while (p < end) {
    const char* q = p;
    while (q < end && *q != '\r' && *q != '\n') ++q;
    out.emplace_back(p, q);
    if (q < end) {
      if (*q == '\r') {
        ++q;
        if (q < end && *q == '\n') ++q;
      } else {
        ++q;
      }
    }
    p = q;
  }
  return out;
}

void TStrings::LoadFromFile(const std::string& path) {
  std::string text;
  if (!files::ReadWholeFile(path, text)) throw EFOpenError(path);
  Assign(SplitText(text));
}

void TStrings::SaveToFile(const std::string& path) const {
  files::AtomicWriter w(path);
  if (!w.Open()) throw EFCreateError(path);
  std::string chunk;
  chunk.reserve(1 << 16);
  for (const std::string& line : lines_) {
    chunk += line;
    chunk += "\r\n";
    if (chunk.size() >= (1 << 16)) {
      if (!w.Write(chunk)) throw EFCreateError(path);
      chunk.clear();
    }
  }
  if (!w.Write(chunk) || !w.Commit()) throw EFCreateError(path);
}

}  // namespace zq
