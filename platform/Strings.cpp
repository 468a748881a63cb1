// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Strings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/Errors.h"
#include "platform/Files.h"

namespace zq {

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

#ifdef __SSE2__
// Bit i of cr (of lf) tells whether p[i] is a CR (an LF), for 64 bytes.
inline void LineEndMasks(const char* p, uint64_t& cr, uint64_t& lf) {
  const __m128i vcr = _mm_set1_epi8('\r');
  const __m128i vlf = _mm_set1_epi8('\n');
  for (int k = 0; k < 4; ++k) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + size_t{16} * static_cast<size_t>(k)));
    cr |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vcr))))
          << (16 * k);
    lf |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vlf))))
          << (16 * k);
  }
}
#endif

}  // namespace

std::string TStrings::Strings(int index) const { return std::string(View(index)); }

std::string_view TStrings::View(int index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  if (index < kept_) {
    if (!put_.empty()) {
      const auto it = put_.find(index);
      if (it != put_.end())
        return it->second.len == 0 ? std::string_view()
                                   : std::string_view(buf_.data() + it->second.off, it->second.len);
    }
    return FileLine(index);
  }
  const Span& sp = spans_[static_cast<size_t>(index - kept_)];
  // An empty line may point past a buffer that has since shrunk.
  if (sp.len == 0) return {};
  return std::string_view(buf_.data() + sp.off, sp.len);
}

namespace {

// A mark every so many lines or bytes of the file, whichever comes first:
// a line is found by reading a few kilobytes at most.
constexpr uint64_t kMarkLines = 256;
constexpr uint64_t kMarkBytes = 16384;
// Lines read from the file are kept this long, then read again when asked.
constexpr size_t kBlockBudget = size_t{4} << 20;

// A stretch of lines read from the file does not fit the index's marks.
struct IndexMisfit {};

}  // namespace

const TStrings::Block& TStrings::LoadBlock(size_t b) const {
  if (blocks_[b]) return *blocks_[b];
  if (blockBytes_ > kBlockBudget) DropBlocks();
  auto block = std::make_unique<Block>();
  const uint64_t from = marks_[b].off;
  const size_t n = static_cast<size_t>(marks_[b + 1].off - from);
  const size_t count = static_cast<size_t>(marks_[b + 1].line - marks_[b].line);
  // Lines counted by an index are taken only where the stretch begins just
  // after a line end and holds exactly its lines, each ending in CR LF.
  bool fits = true;
  if (const char* memory = file_->Memory()) {
    block->p = memory + from;
    if (fromIndex_ && from > 0 && memory[from - 1] != '\n') fits = false;
  } else if (fromIndex_ && from > 0) {
    block->bytes.resize(n + 1);
    file_->Read(from - 1, n + 1, block->bytes.data());
    if (block->bytes[0] != '\n') fits = false;
    block->bytes.erase(0, 1);
    block->p = block->bytes.data();
  } else {
    block->bytes.resize(n);
    file_->Read(from, n, block->bytes.data());
    block->p = block->bytes.data();
  }
  const char* const p = block->p;
  block->lines.reserve(count);
  size_t start = 0;
  bool afterCr = false;
  ForEachLineEnd(p, n, [&](size_t e) {
    if (afterCr && p[e] == '\n' && e == start) {  // the LF of a CR LF
      start = e + 1;
      afterCr = false;
      return;
    }
    if (afterCr || p[e] == '\n') fits = fits && !fromIndex_;  // a CR or an LF alone
    block->lines.emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(e - start));
    afterCr = p[e] == '\r';
    start = e + 1;
  });
  if (fromIndex_ && (afterCr || start < n || std::memchr(p, '\0', n) != nullptr)) fits = false;
  if (block->lines.size() < count && start < n)
    block->lines.emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(n - start));
  if (block->lines.size() != count) fits = false;
  if (!fits) {
    if (fromIndex_) throw IndexMisfit();
    // Only a file changed behind its lease reads otherwise.
    throw EInOutError(EIO);
  }
  blockBytes_ += sizeof(Block) + block->bytes.size() + count * sizeof(block->lines[0]);
  loaded_.push_back(b);
  blocks_[b] = std::move(block);
  return *blocks_[b];
}

void TStrings::DropBlocks() const {
  for (size_t b : loaded_) blocks_[b].reset();
  loaded_.clear();
  blockBytes_ = 0;
}

std::string_view TStrings::FileLine(int index) const {
  const uint64_t line = static_cast<uint64_t>(index);
  size_t b = lastBlock_;
  if (b + 1 >= marks_.size() || line < marks_[b].line || line >= marks_[b + 1].line) {
    const auto after = std::upper_bound(marks_.begin(), marks_.end(), line,
                                        [](uint64_t v, const Mark& m) { return v < m.line; });
    b = static_cast<size_t>(after - marks_.begin()) - 1;
    lastBlock_ = b;
  }
  const Block* block = nullptr;
  try {
    block = &LoadBlock(b);
  } catch (const IndexMisfit&) {
    Recount();
    if (index >= kept_) throw EListError(index);
    return FileLine(index);
  }
  const auto [start, len] = block->lines[static_cast<size_t>(line - marks_[b].line)];
  if (len == 0) return {};
  return std::string_view(block->p + start, len);
}

uint64_t TStrings::FileLineStart(int index) const {
  if (static_cast<uint64_t>(index) >= marks_.back().line) return file_->Size();
  (void)FileLine(index);  // its block loaded, lastBlock_ its number
  const size_t b = lastBlock_;
  return marks_[b].off +
         blocks_[b]
             ->lines[static_cast<size_t>(static_cast<uint64_t>(index) - marks_[b].line)]
             .first;
}

void TStrings::DropFile() {
  DropBlocks();
  blocks_.clear();
  file_.reset();
  marks_.clear();
  kept_ = 0;
  put_.clear();
  lastBlock_ = 0;
  fileAsWritten_ = false;
  fromIndex_ = false;
}

void TStrings::Unkeep(int index) {
  SpanList moved;
  moved.reserve(static_cast<size_t>(kept_ - index) + spans_.size());
  for (int i = index; i < kept_; ++i) {
    const auto it = put_.find(i);
    moved.push_back(it != put_.end() ? it->second : Store(FileLine(i)));
  }
  moved.insert(moved.end(), spans_.begin(), spans_.end());
  spans_ = std::move(moved);
  put_.erase(put_.lower_bound(index), put_.end());
  kept_ = index;
  if (kept_ == 0) DropFile();
}

bool TStrings::ReadsFromKeptFile() const { return kept_ > 0 && file_ && file_->Leased(); }

TStrings::Span TStrings::Store(std::string_view s) {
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
  const size_t total = buf_.size();
  if (garbage_ < (1u << 20) || garbage_ * 2 < total) return;
  std::string packed;
  packed.reserve(total - garbage_);
  auto pack = [&](Span& sp) {
    const uint64_t off = packed.size();
    if (sp.len != 0) packed.append(buf_.data() + sp.off, sp.len);
    sp.off = off;
  };
  for (auto& [index, sp] : put_) pack(sp);
  for (Span& sp : spans_) pack(sp);
  buf_ = std::move(packed);
  garbage_ = 0;
}

void TStrings::Changed(int index) { same_ = std::min(same_, index); }

void TStrings::Put(int index, const std::string& s) {
  ++version_;
  if (index < 0 || index >= Count()) throw EListError(index);
  Changed(index);
  // A line of the file is put beside it: the lines after it stay where
  // they are, however far back it is.
  Span* sp = nullptr;
  if (index < kept_) {
    const auto [it, fresh] = put_.try_emplace(index, Span{0, 0});
    if (!fresh) Release(it->second);
    sp = &it->second;
  } else {
    sp = &spans_[static_cast<size_t>(index - kept_)];
    Release(*sp);
  }
  *sp = Store(s);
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
  if (index < kept_) Unkeep(index);
  const Span sp = Store(s);
  spans_.insert(spans_.begin() + (index - kept_), sp);
  if (listener_) listener_->Inserted(index, 1);
}

void TStrings::Delete(int index) {
  ++version_;
  if (index < 0 || index >= Count()) throw EListError(index);
  Changed(index);
  if (index < kept_) Unkeep(index);
  Release(spans_[static_cast<size_t>(index - kept_)]);
  spans_.erase(spans_.begin() + (index - kept_));
  MaybeCompact();
  if (listener_) listener_->Removed(index, 1);
}

void TStrings::Clear() {
  ++version_;
  Changed(0);
  DropFile();
  buf_.clear();
  spans_.clear();
  garbage_ = 0;
  if (listener_) listener_->Reset();
}

void TStrings::Assign(const std::vector<std::string>& lines) {
  ++version_;
  Changed(0);
  DropFile();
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

// From this size on, a few threads find the lines, each in its own part.
constexpr uint64_t kPartedFrom = uint64_t{4} << 20;

// What one part of a file holds: its lines and marks (numbered from the
// part's first line), and how its line ends are written.
struct Part {
  uint64_t begin = 0, end = 0;
  uint64_t lines = 0;
  std::vector<std::pair<uint64_t, uint64_t>> marks;
  bool asWritten = true, nul = false, tooLong = false;
  std::exception_ptr error;
};

void ScanPart(const files::TKeptFile& file, Part& part) {
  uint64_t start = part.begin;  // where the line being read starts
  bool afterCr = false;         // the last line ended in a CR just before start
  uint64_t markLine = 0, markOff = part.begin;
  part.marks.emplace_back(0, part.begin);
  auto line = [&](uint64_t end) {
    if (end - start > UINT32_MAX) part.tooLong = true;
    if (part.lines - markLine >= kMarkLines || start - markOff >= kMarkBytes) {
      markLine = part.lines;
      markOff = start;
      part.marks.emplace_back(markLine, markOff);
    }
    ++part.lines;
  };
  // One CR or LF found at e: a line's end, or the LF of a CR LF.
  auto event = [&](uint64_t e, char c) {
    if (afterCr) {
      afterCr = false;
      if (e == start && c == '\n') {  // the LF of a CR LF
        start = e + 1;
        return;
      }
      part.asWritten = false;  // a CR alone
    }
    line(e);
    afterCr = c == '\r';
    if (!afterCr) part.asWritten = false;  // an LF alone
    start = e + 1;
  };
  uint64_t pos = part.begin;
  file.Scan(part.begin, part.end, [&](const char* p, size_t n) {
    if (std::memchr(p, '\0', n) != nullptr) part.nul = true;
    size_t i = 0;
#ifdef __SSE2__
    // Sixty-four bytes at a time as bit masks: the line ends are counted,
    // and looked at one by one only where a mark or a very long line falls.
    for (; i + 64 <= n; i += 64) {
      const uint64_t at = pos + i;
      uint64_t cr = 0, lf = 0;
      LineEndMasks(p + i, cr, lf);
      if ((cr | lf) == 0) continue;
      const bool crBefore = afterCr && start == at;
      const uint64_t pairLf = lf & ((cr << 1) | (crBefore ? 1u : 0u));
      const uint64_t ends = cr | (lf & ~pairLf);
      const uint64_t count = static_cast<uint64_t>(__builtin_popcountll(ends));
      const uint64_t first = ends == 0 ? start : at + static_cast<uint64_t>(__builtin_ctzll(ends));
      if ((count > 0 &&
           (part.lines + count > markLine + kMarkLines || at + 64 > markOff + kMarkBytes)) ||
          (first > start && first - start > UINT32_MAX)) {
        ForEachLineEnd(p + i, 64, [&](size_t rel) { event(at + rel, p[i + rel]); });
        continue;
      }
      if (afterCr && !(crBefore && (lf & 1u) != 0)) part.asWritten = false;
      if ((lf & ~pairLf) != 0 || (cr & ~(lf >> 1) & ~(uint64_t{1} << 63)) != 0)
        part.asWritten = false;
      part.lines += count;
      const int last = 63 - __builtin_clzll(cr | lf);
      start = at + static_cast<uint64_t>(last) + 1;
      afterCr = ((cr >> last) & 1u) != 0;
    }
#endif
    ForEachLineEnd(p + i, n - i, [&](size_t rel) { event(pos + i + rel, p[i + rel]); });
    pos += n;
  });
  if (afterCr) part.asWritten = false;
  if (start < part.end) {  // the last line without a line end
    line(part.end);
    part.asWritten = false;
  }
  if (part.lines == 0) part.marks.clear();
}

// Just after the first line feed from `at` on; the file's end without one.
uint64_t AfterLineFeed(const files::TKeptFile& file, uint64_t at) {
  char piece[4096];
  while (at < file.Size()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof piece, file.Size() - at));
    file.Read(at, n, piece);
    if (const void* lf = std::memchr(piece, '\n', n))
      return at + static_cast<uint64_t>(static_cast<const char*>(lf) - piece) + 1;
    at += n;
  }
  return file.Size();
}

}  // namespace

TStrings::Counted TStrings::CountLines(files::TKeptFile& file) {
  const uint64_t n = file.Size();
  const unsigned threads =
      n >= kPartedFrom ? std::clamp(std::thread::hardware_concurrency(), 1u, 4u) : 1u;
  // Each part but the last ends just after a line feed, so that no line and
  // no CR LF pair is split between two parts.
  std::vector<Part> parts(threads);
  for (unsigned t = 0; t < threads; ++t) {
    parts[t].begin = t == 0 ? 0 : parts[t - 1].end;
    parts[t].end =
        t + 1 == threads ? n : AfterLineFeed(file, std::max(parts[t].begin, n / threads * (t + 1)));
  }
  auto scan = [&](unsigned t) {
    try {
      ScanPart(file, parts[t]);
    } catch (...) {
      parts[t].error = std::current_exception();
    }
  };
  {
    std::vector<std::thread> running;
    for (unsigned t = 1; t < threads; ++t) running.emplace_back(scan, t);
    scan(0);
    for (std::thread& th : running) th.join();
  }
  Counted counted;
  uint64_t total = 0;
  for (const Part& part : parts) {
    if (part.error) std::rethrow_exception(part.error);
    if (part.tooLong) throw std::length_error("line too long");
    for (const auto& [line, off] : part.marks) counted.marks.push_back({total + line, off});
    total += part.lines;
    counted.asWritten = counted.asWritten && part.asWritten;
    counted.nul = counted.nul || part.nul;
  }
  if (total > static_cast<uint64_t>(INT32_MAX)) throw std::length_error("too many lines");
  counted.marks.push_back({total, n});
  // A NUL block (a power loss, a bad copy) stands where a line's bytes were:
  // read as blanks, every line after it is still the tape's.
  if (counted.nul) {
    char* const bytes = file.MakeMemory();
    std::replace(bytes, bytes + n, '\0', ' ');
    counted.asWritten = false;
  }
  return counted;
}

void TStrings::Adopt(std::shared_ptr<files::TKeptFile> file, std::vector<Mark> marks,
                     bool asWritten) {
  ++version_;
  DropFile();
  buf_.clear();
  spans_.clear();
  garbage_ = 0;
  file_ = std::move(file);
  marks_ = std::move(marks);
  blocks_.resize(marks_.size() - 1);
  kept_ = static_cast<int>(marks_.back().line);
  fileAsWritten_ = asWritten;
  same_ = Count();
  if (listener_) listener_->Reset();
}

bool TStrings::Index(std::shared_ptr<files::TKeptFile> file) {
  Counted counted = CountLines(*file);
  Adopt(std::move(file), std::move(counted.marks), counted.asWritten);
  return counted.nul;
}

void TStrings::Recount() const {
  // Not const at heart: the lines are what the file holds after all. Those
  // added after the file's lines stay, and so do those put among them where
  // the file still has that many; the next save writes the whole file.
  auto& self = const_cast<TStrings&>(*this);
  Counted counted = CountLines(*file_);
  DropBlocks();
  self.marks_ = std::move(counted.marks);
  self.blocks_.clear();
  self.blocks_.resize(marks_.size() - 1);
  self.kept_ = static_cast<int>(marks_.back().line);
  self.put_.erase(self.put_.lower_bound(kept_), self.put_.end());
  self.fileAsWritten_ = counted.asWritten;
  self.fromIndex_ = false;
  lastBlock_ = 0;
  disk_ = DiskCopy{};
  same_ = 0;
  indexed_ = files::TFileStamp{};
  ++self.version_;
  if (listener_) listener_->Reset();
}

bool TStrings::SetText(std::string text) {
  const bool nul = Index(files::TKeptFile::FromBytes(files::TBytes(text.data(), text.size())));
  disk_ = DiskCopy{};
  return nul;
}

namespace {

// The line index: 64-bit words in this machine's order. A name, the file's
// stamp, its lines, how they end (1: every one in CR LF), the marks as
// pairs of line and offset, the last one the file's end; then a checksum of
// all the words before it.
constexpr uint64_t kIndexMagic = 0x3153454e494c515aULL;  // "ZQLINES1"
constexpr size_t kIndexHead = 11;
// Below this a file is counted at start faster than its index is read.
constexpr uint64_t kIndexedFrom = uint64_t{1} << 20;

uint64_t IndexChecksum(const uint64_t* w, size_t n) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i < n; ++i) {
    h ^= w[i];
    h *= 0x100000001b3ULL;
    h ^= h >> 29;
  }
  return h;
}

std::vector<uint64_t> StampWords(const files::TFileStamp& s) {
  return {s.dev,
          s.ino,
          s.size,
          static_cast<uint64_t>(s.mtimeSec),
          static_cast<uint64_t>(s.mtimeNsec),
          static_cast<uint64_t>(s.ctimeSec),
          static_cast<uint64_t>(s.ctimeNsec)};
}

}  // namespace

bool TStrings::LoadFromFile(const std::string& path) { return LoadFromFile(path, {}); }

bool TStrings::LoadFromFile(const std::string& path, const std::string& indexPath) {
  files::TFileStamp stamp;
  std::shared_ptr<files::TKeptFile> file = files::TKeptFile::Open(path, &stamp);
  if (!file) throw EFOpenError(path);
  std::vector<Mark> marks;
  if (!indexPath.empty() && stamp.size == file->Size() && stamp.size >= kIndexedFrom &&
      ReadIndex(indexPath, stamp, marks)) {
    Adopt(std::move(file), std::move(marks), true);
    fromIndex_ = true;
    try {
      (void)LoadBlock(marks_.size() - 2);  // the last lines: those in view
      indexed_ = stamp;
      disk_ = DiskCopyOf(path, stamp);
      return false;
    } catch (const IndexMisfit&) {
      file = file_;  // counted after all
    }
  }
  const bool nul = Index(std::move(file));
  // Only a file as a save writes it is known to hold exactly these lines.
  disk_ = DiskCopy{};
  if (fileAsWritten_) disk_ = DiskCopyOf(path, stamp);
  return nul;
}

bool TStrings::ReadIndex(const std::string& indexPath, const files::TFileStamp& stamp,
                         std::vector<Mark>& marks) const {
  std::string bytes;
  try {
    if (!files::ReadWholeFile(indexPath, bytes)) return false;
  } catch (const std::exception&) {
    return false;
  }
  if (bytes.size() % 8 != 0 || bytes.size() < (kIndexHead + 1) * 8) return false;
  std::vector<uint64_t> w(bytes.size() / 8);
  std::memcpy(w.data(), bytes.data(), bytes.size());
  const uint64_t count = w[10];
  if (count < 2 || count > (w.size() - kIndexHead - 1) / 2 ||
      w.size() != kIndexHead + 2 * count + 1)
    return false;
  if (IndexChecksum(w.data(), w.size() - 1) != w.back()) return false;
  const std::vector<uint64_t> want = StampWords(stamp);
  if (w[0] != kIndexMagic || !std::equal(want.begin(), want.end(), w.begin() + 1)) return false;
  const uint64_t lines = w[8];
  if (w[9] != 1 || lines > static_cast<uint64_t>(INT32_MAX)) return false;
  marks.resize(static_cast<size_t>(count));
  for (size_t i = 0; i < count; ++i) {
    marks[i] = {w[kIndexHead + 2 * i], w[kIndexHead + 2 * i + 1]};
    if (i == 0) {
      if (marks[0].line != 0 || marks[0].off != 0) return false;
      continue;
    }
    // Each stretch holds a line at least, two bytes a line, and is short
    // enough to be read whole.
    const Mark& a = marks[i - 1];
    const Mark& z = marks[i];
    if (z.line <= a.line || z.off <= a.off || z.off - a.off > UINT32_MAX ||
        (z.off - a.off) / 2 < z.line - a.line)
      return false;
  }
  return marks.back().line == lines && marks.back().off == stamp.size;
}

bool TStrings::SaveIndex(const std::string& path, const std::string& indexPath) const {
  // The file holds these very lines, each ending in CR LF, as loaded or saved.
  if (disk_.lines != Count() || same_ != Count() || disk_.path != path) return false;
  if (kept_ > 0 && !fileAsWritten_) return false;
  files::TFileStamp now;
  if (!files::StampOf(path, now) || !(now == disk_.stamp)) return false;
  if (now.size < kIndexedFrom) {
    if (files::KindOf(indexPath) == files::EntryKind::RegularFile) ::unlink(indexPath.c_str());
    indexed_ = files::TFileStamp{};
    return false;
  }
  if (now == indexed_) return true;  // the index on disk tells of it already
  // Only beside a tape of this user: never a file of root's in another's folder.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return false;
  std::vector<uint64_t> w;
  w.reserve(kIndexHead + 2 * (marks_.size() + spans_.size() / kMarkLines + 2) + 1);
  w.push_back(kIndexMagic);
  for (uint64_t v : StampWords(now)) w.push_back(v);
  w.push_back(static_cast<uint64_t>(Count()));
  w.push_back(1);
  w.push_back(0);  // the marks' count, below
  auto mark = [&](uint64_t line, uint64_t off) {
    w.push_back(line);
    w.push_back(off);
  };
  // The file's lines where they were, moved by what the lines put among
  // them added or took; then the lines added after them. Reading a put
  // line's old end may find the file's lines not to fit the index.
  std::vector<std::pair<uint64_t, int64_t>> moves;  // from this line on, so much more
  {
    std::vector<std::pair<int, uint32_t>> puts;
    for (const auto& [index, sp] : put_) puts.emplace_back(index, sp.len);
    int64_t shift = 0;
    for (const auto& [index, len] : puts) {
      const uint64_t was = FileLineStart(index + 1) - FileLineStart(index);
      shift += static_cast<int64_t>(len) + 2 - static_cast<int64_t>(was);
      moves.emplace_back(static_cast<uint64_t>(index) + 1, shift);
    }
  }
  const uint64_t keptEnd = kept_ > 0 ? FileLineStart(kept_) : 0;
  if (disk_.lines != Count() || same_ != Count()) return false;
  int64_t shift = 0;
  auto move = moves.begin();
  auto passPut = [&](uint64_t before) {
    for (; move != moves.end() && move->first <= before; ++move) shift = move->second;
  };
  // Past an insertion or removal among the file's lines, the lines from it
  // on are the list's own.
  for (size_t b = 0; b + 1 < marks_.size() && marks_[b].line < static_cast<uint64_t>(kept_); ++b) {
    passPut(marks_[b].line);
    mark(marks_[b].line, static_cast<uint64_t>(static_cast<int64_t>(marks_[b].off) + shift));
  }
  passPut(static_cast<uint64_t>(kept_));
  uint64_t off = static_cast<uint64_t>(static_cast<int64_t>(keptEnd) + shift);
  uint64_t markLine = 0, markOff = 0;
  for (int i = kept_; i < Count(); ++i) {
    const uint64_t line = static_cast<uint64_t>(i);
    if (i == kept_ || line - markLine >= kMarkLines || off - markOff >= kMarkBytes) {
      markLine = line;
      markOff = off;
      mark(line, off);
    }
    off += View(i).size() + 2;
  }
  mark(static_cast<uint64_t>(Count()), off);
  if (off != now.size) return false;
  w[10] = (w.size() - kIndexHead) / 2;
  for (size_t i = kIndexHead + 2; i < w.size(); i += 2)
    if (w[i + 1] - w[i - 1] > UINT32_MAX) return false;  // a stretch too long to be read whole
  w.push_back(IndexChecksum(w.data(), w.size()));
  std::string bytes(w.size() * 8, '\0');
  std::memcpy(bytes.data(), w.data(), bytes.size());
  // Not synced: after a power loss an index that is not whole or tells of
  // another file is passed over, and the lines are counted.
  files::AtomicWriter writer(indexPath);
  writer.NotDurable();
  if (!writer.Open() || !writer.Write(bytes) || !writer.Commit()) return false;
  ::chmod(indexPath.c_str(), st.st_mode & 0666);
  indexed_ = now;
  return true;
}

TStrings::DiskCopy TStrings::DiskCopyOf(const std::string& path,
                                        const files::TFileStamp& stamp) const {
  DiskCopy copy{path, stamp, Count(), {}};
  if (Count() > 0) copy.last = View(Count() - 1);
  return copy;
}

bool TStrings::SaveChangesOnly(const std::string& path) const {
  if (disk_.lines < 0 || disk_.path != path) return false;
  // From the file's last line on when that one changed, else from its end.
  const int first = std::min(same_, disk_.lines);
  if (first < disk_.lines - 1) return false;
  files::TFileStamp now;
  if (!files::StampOf(path, now) || !(now == disk_.stamp)) return false;
  std::string old;
  if (first < disk_.lines) old = disk_.last + "\r\n";
  if (old.size() > now.size) return false;
  std::string fresh;
  for (int i = first; i < Count() && fresh.size() <= old.size() + files::kInPlacePage; ++i) {
    fresh += View(i);
    fresh += "\r\n";
  }
  size_t same = 0;
  while (same < old.size() && same < fresh.size() && old[same] == fresh[same]) ++same;
  if (same < old.size() || fresh.size() > old.size()) {
    // Written over in place, the file's end is all or nothing to a kill.
    // A power loss before the sync can still leave the new bytes under the
    // old size (ext4 writes them before it commits the size), or the new
    // size over zeros (an append into a block the file has is sized apart
    // from its data): so of the old bytes only the last line's end is ever
    // written over, and only with blanks. Either way the old lines are
    // read, the last with blanks after it, or a line of blanks after them.
    const bool lineEndToBlanks = same + 2 == old.size() && fresh.size() >= old.size() &&
                                 fresh[same] == ' ' && fresh[same + 1] == ' ';
    if (same < old.size() && !lineEndToBlanks) return false;
    const uint64_t at = now.size - old.size() + same;
    const std::string_view tail = std::string_view(fresh).substr(same);
    if (!files::WithinOnePage(at, tail.size())) return false;
    // Through the lease of the file the lines are read from, or else, as
    // opening that file to write would take them all into memory first, a
    // new file costs less.
    const int written = file_ ? file_->WriteEndDurably(at, tail, disk_.stamp) : 0;
    if (written < 0) return false;
    if (written == 0 && file_ && file_->ReadsFrom(now.dev, now.ino)) return false;
    if (written == 0 && files::WriteEndDurably(path, at, tail, disk_.stamp) != 1) return false;
    // What a killed save left goes at the next save, as it does for a save
    // through a new file.
    files::RemoveStaleNewFiles(path);
  }
  disk_ = DiskCopyOf(path, disk_.stamp);
  same_ = Count();
  return true;
}

void TStrings::SaveToFile(const std::string& path) const {
  if (SaveChangesOnly(path)) return;
  files::AtomicWriter w(path);
  if (!w.Open()) throw EFCreateError(path);
  int from = 0;
  std::string chunk;
  chunk.reserve(1 << 16);
  // The file's lines as it has them, copied file to file; the lines put
  // among them between.
  if (fileAsWritten_ && kept_ > 0) {
    auto copy = [&](int first, int end) {
      const uint64_t at = FileLineStart(first);
      if (!w.WriteFrom(*file_, at, FileLineStart(end) - at)) throw EFCreateError(path);
    };
    int next = 0;
    for (const auto& [index, sp] : put_) {
      if (index > next) copy(next, index);
      chunk.assign(buf_.data() + sp.off, sp.len);
      chunk += "\r\n";
      if (!w.Write(chunk)) throw EFCreateError(path);
      next = index + 1;
    }
    chunk.clear();
    if (kept_ > next) copy(next, kept_);
    from = kept_;
  }
  for (int i = from; i < Count(); ++i) {
    chunk += View(i);
    chunk += "\r\n";
    if (chunk.size() >= (1 << 16)) {
      if (!w.Write(chunk)) throw EFCreateError(path);
      chunk.clear();
    }
  }
  if (!w.Write(chunk) || !w.Commit()) throw EFCreateError(path);
  disk_ = DiskCopy{};
  files::TFileStamp stamp;
  if (files::StampOf(path, stamp)) disk_ = DiskCopyOf(path, stamp);
  same_ = Count();
}

}  // namespace zq
