// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Strings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>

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
  return std::string_view(At(sp), sp.len);
}

TStrings::Span TStrings::Store(const std::string& s) {
  if (s.size() > UINT32_MAX) throw std::length_error("line too long");
  const Span sp{base_.Size() + buf_.size(), static_cast<uint32_t>(s.size())};
  buf_ += s;
  return sp;
}

void TStrings::Release(const Span& sp) {
  // The line at the end of the buffer gives its room back at once.
  if (sp.off >= base_.Size() && sp.off - base_.Size() + sp.len == buf_.size())
    buf_.resize(sp.off - base_.Size());
  else
    garbage_ += sp.len;
}

void TStrings::MaybeCompact() {
  const size_t total = base_.Size() + buf_.size();
  if (garbage_ < (1u << 20) || garbage_ * 2 < total) return;
  std::string packed;
  packed.reserve(total - garbage_);
  for (Span& sp : spans_) {
    const uint64_t off = packed.size();
    if (sp.len != 0) packed.append(At(sp), sp.len);
    sp.off = off;
  }
  buf_ = std::move(packed);
  base_ = files::TBytes();
  baseRun_ = 0;
  garbage_ = 0;
}

void TStrings::Changed(int index) {
  same_ = std::min(same_, index);
  baseRun_ = std::min(baseRun_, index);
}

void TStrings::Put(int index, const std::string& s) {
  ++version_;
  if (index < 0 || index >= Count()) throw EListError(index);
  Changed(index);
  Span& sp = spans_[static_cast<size_t>(index)];
  Release(sp);
  sp = Store(s);
  MaybeCompact();
  if (listener_) listener_->Changed(index);
}

int TStrings::Add(const std::string& s) {
  ++version_;
  spans_.push_back(Store(s));
  const int index = Count() - 1;
  if (listener_) listener_->Inserted(index, 1);
  return index;
}

void TStrings::Insert(int index, const std::string& s) {
  ++version_;
  if (index < 0 || index > Count()) throw EListError(index);
  Changed(index);
  const Span sp = Store(s);
  spans_.insert(spans_.begin() + index, sp);
  if (listener_) listener_->Inserted(index, 1);
}

void TStrings::Delete(int index) {
  ++version_;
  if (index < 0 || index >= Count()) throw EListError(index);
  Changed(index);
  Release(spans_[static_cast<size_t>(index)]);
  spans_.erase(spans_.begin() + index);
  MaybeCompact();
  if (listener_) listener_->Removed(index, 1);
}

void TStrings::Clear() {
  ++version_;
  Changed(0);
  base_ = files::TBytes();
  buf_.clear();
  spans_.clear();
  garbage_ = 0;
  if (listener_) listener_->Reset();
}

void TStrings::Assign(const std::vector<std::string>& lines) {
  ++version_;
  Changed(0);
  base_ = files::TBytes();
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

TStringsView::TStringsView(const TStrings& lines, int first, int count)
    : lines_(&lines), version_(lines.Version()) {
  first_ = std::clamp(first, 0, lines.Count());
  count_ = std::clamp(count, 0, lines.Count() - first_);
}

std::string_view TStringsView::View(int index) const {
  if (index < 0 || index >= count_ || lines_->Version() != version_) throw EListError(index);
  return lines_->View(first_ + index);
}

TStringsView TStringsView::From(int index) const {
  TStringsView v = *this;
  const int skip = std::clamp(index, 0, count_);
  v.first_ += skip;
  v.count_ -= skip;
  return v;
}

std::vector<std::string> TStringsView::Lines() const {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(count_));
  for (int i = 0; i < count_; ++i) out.emplace_back(View(i));
  return out;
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

namespace {

// From this size on, a few threads find the lines, each in its own part:
// the memory for ten million lines is then set up side by side.
constexpr size_t kPartedFrom = size_t{4} << 20;

}  // namespace

void TStrings::IndexInParts(const char* p, size_t n, SpanList& spans, size_t& used,
                            bool& asWritten) {
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  // Each part but the last ends just after a line feed, so that no line and
  // no CR LF pair is split between two parts.
  std::vector<size_t> from(threads + 1, n);
  from[0] = 0;
  for (unsigned t = 1; t < threads; ++t) {
    const size_t at = std::max(from[t - 1], n / threads * t);
    const void* lf = at < n ? std::memchr(p + at, '\n', n - at) : nullptr;
    from[t] = lf == nullptr ? n : static_cast<size_t>(static_cast<const char*>(lf) - p) + 1;
  }
  struct Part {
    size_t lines = 0, used = 0;
    bool asWritten = true, tooLong = false;
  };
  std::vector<Part> parts(threads);
  // Lines of a part, counted or, given where to put them, written.
  auto walk = [&](unsigned t, Span* out) {
    Part& part = parts[t];
    const size_t begin = from[t], end = from[t + 1];
    size_t count = 0, usedHere = 0, start = begin, skip = SIZE_MAX;
    bool written = true;
    ForEachLineEnd(p + begin, end - begin, [&](size_t rel) {
      const size_t e = begin + rel;
      if (e == skip) return;
      if (e - start > UINT32_MAX) part.tooLong = true;
      if (out != nullptr) out[count] = {start, static_cast<uint32_t>(e - start)};
      ++count;
      usedHere += e - start;
      if (p[e] == '\r' && e + 1 < n && p[e + 1] == '\n')
        skip = e + 1;
      else
        written = false;
      start = e == skip - 1 ? e + 2 : e + 1;
    });
    if (start < end) {  // the last part's line without a line end
      if (end - start > UINT32_MAX) part.tooLong = true;
      if (out != nullptr) out[count] = {start, static_cast<uint32_t>(end - start)};
      ++count;
      usedHere += end - start;
      written = false;
    }
    part.lines = count;
    part.used = usedHere;
    part.asWritten = written;
  };
  auto inThreads = [&](auto&& job) {
    std::vector<std::thread> running;
    for (unsigned t = 1; t < threads; ++t) running.emplace_back(job, t);
    job(0u);
    for (std::thread& th : running) th.join();
  };
  inThreads([&](unsigned t) { walk(t, nullptr); });
  size_t total = 0;
  for (const Part& part : parts) {
    if (part.tooLong) throw std::length_error("line too long");
    total += part.lines;
  }
  spans.resize(total);
  std::vector<size_t> at(threads, 0);
  for (unsigned t = 1; t < threads; ++t) at[t] = at[t - 1] + parts[t - 1].lines;
  inThreads([&](unsigned t) { walk(t, spans.data() + at[t]); });
  for (const Part& part : parts) {
    used += part.used;
    asWritten = asWritten && part.asWritten;
  }
}

bool TStrings::SetText(std::string text) {
  const bool nul = Index(files::TBytes(text.data(), text.size()));
  disk_ = DiskCopy{};
  return nul;
}

bool TStrings::Index(files::TBytes text) {
  ++version_;
  const size_t n = text.Size();
  // Every line end a CR LF, none missing at the end: as a save writes it.
  bool asWritten = true;
  // A NUL block (a power loss, a bad copy) stands where a line's bytes were:
  // every line after it is still the tape's.
  char* const nul = static_cast<char*>(std::memchr(text.Data(), '\0', n));
  if (nul != nullptr) {
    std::replace(nul, text.Data() + n, '\0', ' ');
    asWritten = false;
  }
  const char* const p = text.Data();
  SpanList spans;
  size_t used = 0;
  if (n >= kPartedFrom) {
    IndexInParts(p, n, spans, used, asWritten);
  } else {
    // Room for lines of four bytes and more, reserved and never touched
    // beyond what the lines use: no second pass to count them.
    spans.reserve(n / 4 + 16);
    size_t start = 0;
    size_t skip = SIZE_MAX;  // the LF of a CR LF pair
    ForEachLineEnd(p, n, [&](size_t e) {
      if (e == skip) return;
      if (e - start > UINT32_MAX) throw std::length_error("line too long");
      spans.push_back({start, static_cast<uint32_t>(e - start)});
      used += e - start;
      if (p[e] == '\r' && e + 1 < n && p[e + 1] == '\n')
        skip = e + 1;
      else
        asWritten = false;
      start = e == skip - 1 ? e + 2 : e + 1;
    });
    if (start < n) {
      if (n - start > UINT32_MAX) throw std::length_error("line too long");
      spans.push_back({start, static_cast<uint32_t>(n - start)});
      used += n - start;
      asWritten = false;
    }
  }
  if (spans.size() > static_cast<size_t>(INT32_MAX)) throw std::length_error("too many lines");
  // The file's own bytes become the buffer; its line ends are only room.
  base_ = std::move(text);
  buf_.clear();
  spans_ = std::move(spans);
  garbage_ = base_.Size() - used;
  baseRun_ = asWritten ? Count() : 0;
  same_ = Count();
  if (listener_) listener_->Reset();
  return nul != nullptr;
}

bool TStrings::LoadFromFile(const std::string& path) {
  files::TBytes text;
  files::TFileStamp stamp;
  if (!files::ReadWholeFile(path, text, &stamp)) throw EFOpenError(path);
  const size_t size = text.Size();
  const bool nul = Index(std::move(text));
  // Only a file as a save writes it is known to hold exactly these lines.
  disk_ = DiskCopy{};
  if (baseRun_ == Count() && base_.Size() == size) disk_ = DiskCopy{path, stamp, Count()};
  return nul;
}

bool TStrings::SaveChangesOnly(const std::string& path) const {
  if (disk_.lines < 0 || disk_.path != path || same_ < disk_.lines) return false;
  const int added = Count() - disk_.lines;
  if (added < 0 || added > 1 || (added == 1 && spans_.back().len != 0)) return false;
  files::TFileStamp now;
  if (!files::StampOf(path, now) || !(now == disk_.stamp)) return false;
  if (added == 0) return true;
  // One empty line is its CR LF, in one write. Cut short by a kill, the CR
  // alone still ends the line: the file reads as the old lines or the new.
  if (!files::AppendDurably(path, "\r\n", disk_.stamp)) return false;
  disk_.lines = Count();
  same_ = Count();
  return true;
}

void TStrings::SaveToFile(const std::string& path) const {
  if (SaveChangesOnly(path)) return;
  files::AtomicWriter w(path);
  if (!w.Open()) throw EFCreateError(path);
  int from = 0;
  if (baseRun_ > 0) {
    const Span& last = spans_[static_cast<size_t>(baseRun_ - 1)];
    if (!w.Write(std::string_view(base_.Data(), last.off + last.len + 2)))
      throw EFCreateError(path);
    from = baseRun_;
  }
  std::string chunk;
  chunk.reserve(1 << 16);
  for (size_t i = static_cast<size_t>(from); i < spans_.size(); ++i) {
    const Span& sp = spans_[i];
    if (sp.len != 0) chunk.append(At(sp), sp.len);
    chunk += "\r\n";
    if (chunk.size() >= (1 << 16)) {
      if (!w.Write(chunk)) throw EFCreateError(path);
      chunk.clear();
    }
  }
  if (!w.Write(chunk) || !w.Commit()) throw EFCreateError(path);
  disk_ = DiskCopy{};
  files::TFileStamp stamp;
  if (files::StampOf(path, stamp)) disk_ = DiskCopy{path, stamp, Count()};
  same_ = Count();
}

}  // namespace zq
