#include "platform/Strings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/Errors.h"
#include "platform/Files.h"

namespace zq {

std::string TStrings::Strings(int index) const { return std::string(View(index)); }

std::string_view TStrings::View(int index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  const Span& sp = spans_[static_cast<size_t>(index)];
  // An empty line may point past a buffer that has since shrunk.
  if (sp.len == 0) return {};
  return std::string_view(buf_.data() + sp.off, sp.len);
}

TStrings::Span TStrings::Store(const std::string& s) {
  if (s.size() > UINT32_MAX) throw std::length_error("line too long");
  const Span sp{buf_.size(), static_cast<uint32_t>(s.size())};
  buf_ += s;
  return sp;
}

void TStrings::Release(const Span& sp) {
  // The line at the end of the buffer gives its room back at once.
  if (sp.off + sp.len == buf_.size())
    buf_.resize(sp.off);
  else
    garbage_ += sp.len;
}

void TStrings::MaybeCompact() {
  if (garbage_ < (1u << 20) || garbage_ * 2 < buf_.size()) return;
  std::string packed;
  packed.reserve(buf_.size() - garbage_);
  for (Span& sp : spans_) {
    const uint64_t off = packed.size();
    if (sp.len != 0) packed.append(buf_.data() + sp.off, sp.len);
    sp.off = off;
  }
  buf_ = std::move(packed);
  garbage_ = 0;
}

void TStrings::Put(int index, const std::string& s) {
  if (index < 0 || index >= Count()) throw EListError(index);
  Span& sp = spans_[static_cast<size_t>(index)];
  Release(sp);
  sp = Store(s);
  MaybeCompact();
  if (listener_) listener_->Changed(index);
}

int TStrings::Add(const std::string& s) {
  spans_.push_back(Store(s));
  const int index = Count() - 1;
  if (listener_) listener_->Inserted(index, 1);
  return index;
}

void TStrings::Insert(int index, const std::string& s) {
  if (index < 0 || index > Count()) throw EListError(index);
  const Span sp = Store(s);
  spans_.insert(spans_.begin() + index, sp);
  if (listener_) listener_->Inserted(index, 1);
}

void TStrings::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError(index);
  Release(spans_[static_cast<size_t>(index)]);
  spans_.erase(spans_.begin() + index);
  MaybeCompact();
  if (listener_) listener_->Removed(index, 1);
}

void TStrings::Clear() {
  buf_.clear();
  spans_.clear();
  garbage_ = 0;
  if (listener_) listener_->Reset();
}

void TStrings::Assign(const std::vector<std::string>& lines) {
  buf_.clear();
  spans_.clear();
  garbage_ = 0;
  size_t total = 0;
  for (const std::string& line : lines) total += line.size();
  buf_.reserve(total);
  spans_.reserve(lines.size());
  for (const std::string& line : lines) spans_.push_back(Store(line));
  if (listener_) listener_->Reset();
}

std::vector<std::string> TStrings::Lines() const {
  std::vector<std::string> out;
  out.reserve(spans_.size());
  for (int i = 0; i < Count(); ++i) out.emplace_back(View(i));
  return out;
}

namespace {

// Calls f with the position of every CR and LF in order, sixteen bytes at a
// time where the processor allows: a long tape is scanned at memory speed.
template <class F>
void ForEachLineEnd(const char* p, size_t n, F&& f) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    unsigned m = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    while (m != 0) {
      f(i + static_cast<size_t>(__builtin_ctz(m)));
      m &= m - 1;
    }
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\r' || p[i] == '\n') f(i);
  }
}

}  // namespace

bool TStrings::SetText(std::string text) {
  // A NUL block (a power loss, a bad copy) stands where a line's bytes were:
  // every line after it is still the tape's.
  const size_t nul = text.find('\0');
  if (nul != std::string::npos)
    std::replace(text.begin() + static_cast<std::ptrdiff_t>(nul), text.end(), '\0', ' ');
  const char* const p = text.data();
  const size_t n = text.size();
  // Room for lines of four bytes and more, reserved and never touched
  // beyond what the lines use: no second pass to count them.
  std::vector<Span> spans;
  spans.reserve(n / 4 + 16);
  size_t used = 0;
  size_t start = 0;
  size_t skip = SIZE_MAX;  // the LF of a CR LF pair
  ForEachLineEnd(p, n, [&](size_t e) {
    if (e == skip) return;
    if (e - start > UINT32_MAX) throw std::length_error("line too long");
    spans.push_back({start, static_cast<uint32_t>(e - start)});
    used += e - start;
    if (p[e] == '\r' && e + 1 < n && p[e + 1] == '\n') skip = e + 1;
    start = e == skip - 1 ? e + 2 : e + 1;
  });
  if (start < n) {
    if (n - start > UINT32_MAX) throw std::length_error("line too long");
    spans.push_back({start, static_cast<uint32_t>(n - start)});
    used += n - start;
  }
  // The file's own bytes become the buffer; its line ends are only room.
  buf_ = std::move(text);
  spans_ = std::move(spans);
  garbage_ = buf_.size() - used;
  if (listener_) listener_->Reset();
  return nul != std::string::npos;
}

bool TStrings::LoadFromFile(const std::string& path) {
  std::string text;
  if (!files::ReadWholeFile(path, text)) throw EFOpenError(path);
  return SetText(std::move(text));
}

void TStrings::SaveToFile(const std::string& path) const {
  files::AtomicWriter w(path);
  if (!w.Open()) throw EFCreateError(path);
  std::string chunk;
  chunk.reserve(1 << 16);
  for (const Span& sp : spans_) {
    if (sp.len != 0) chunk.append(buf_.data() + sp.off, sp.len);
    chunk += "\r\n";
    if (chunk.size() >= (1 << 16)) {
      if (!w.Write(chunk)) throw EFCreateError(path);
      chunk.clear();
    }
  }
  if (!w.Write(chunk) || !w.Commit()) throw EFCreateError(path);
}

}  // namespace zq
