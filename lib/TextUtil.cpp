// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Text utilities over 8-bit texts; positions count from 1.
#include "lib/TextUtil.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace zq {

namespace {

// Upper-case letters (ASCII, then the Nordic set in 1252, then in OEM 437/850),
// followed by the lower-case ones in the same order.
constexpr char kCaseLetters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "\xC5\xC4\xD6\xDC\xC9\xC6\xC7\xD1"
    "\x8F\x8E\x99\x9A\x90\x92\x80\xA5"
    "abcdefghijklmnopqrstuvwxyz"
    "\xE5\xE4\xF6\xFC\xE9\xE6\xE7\xF1"
    "\x86\x84\x94\x81\x82\x91\x87\xA4";
constexpr size_t kCaseLettersLength = sizeof kCaseLetters - 1;
// A half is 26 + 8 + 8 = 42 letters, and BuildUpperTable pairs letter k with letter k + 42, so a
// new letter goes to the same place in both halves.
static_assert(kCaseLettersLength == 84);

using UpperTable = std::array<unsigned char, 256>;

// The table starts as the identity, so a byte outside the letters maps to itself; then the byte of
// a lower-case letter gets its upper-case partner.
constexpr UpperTable BuildUpperTable(const char* letters, size_t half) {
  UpperTable table{};
  for (size_t b = 0; b < table.size(); ++b) table[b] = static_cast<unsigned char>(b);
  for (size_t k = 0; k < half; ++k) {
    table[static_cast<unsigned char>(letters[half + k])] = static_cast<unsigned char>(letters[k]);
  }
  return table;
}

// Made of constants alone: ready at compile time, before StartTextUtil and
// without a running program.
constexpr UpperTable kUpper = BuildUpperTable(kCaseLetters, kCaseLettersLength / 2);

// Goes through unsigned char because char may be signed: 0xE5 would otherwise index before the
// table.
inline char Upper(char c) { return static_cast<char>(kUpper[static_cast<unsigned char>(c)]); }

inline bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// Text [from, to] (1-based, inclusive); empty when to < from.
std::string Span(const std::string& text, int64_t from, int64_t to) {
  if (to < from) return {};
  return text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

}  // namespace

const std::string CaseLetters(kCaseLetters, kCaseLettersLength);

// CaseLetters is filled during static initialisation, so this must run after it; the case
// functions here read kUpper and do not depend on this call.
void StartTextUtil() { CaseLettersHalf() = static_cast<int32_t>(CaseLetters.size() / 2); }

void UpperCaseVar(std::string& text) {
  for (char& c : text) c = Upper(c);
}

std::string UpperCaseText(const std::string& text) {
  std::string result = text;
  UpperCaseVar(result);
  return result;
}

std::string RepeatChar(char c, int32_t count) {
  if (count <= 0) return {};
  return std::string(static_cast<size_t>(count), c);
}

// The sign of width picks the side: a positive one fills on the right and cuts longer text to
// width, a negative one fills on the left and leaves longer text whole. "12" with -5 gets three
// fill characters in front, "abcdef" with 4 becomes "abcd".
std::string PadText(const std::string& text, char fill, int32_t width) {
  const int64_t length = static_cast<int64_t>(text.size());
  if (width < 0) {
    // Widened before it is negated, as the lowest int32_t has no positive counterpart in 32 bits.
    const int64_t wanted = -static_cast<int64_t>(width);
    if (length >= wanted) return text;
    return std::string(static_cast<size_t>(wanted - length), fill) + text;
  }
  if (length >= width) return text.substr(0, static_cast<size_t>(width));
  return text + std::string(static_cast<size_t>(width - length), fill);
}

// The sign of count gives the direction, its size which match to take; start bounds the search
// from below either way. Matches may overlap, since p moves by one: "aa" in "aaaa" is at 2 for
// count 2 and at 3 for count -1. On failure position is 0.
bool FindOccurrence(int32_t& position, const std::string& needle, const std::string& haystack,
                    int32_t count, int32_t start, bool caseSensitive) {
  position = 0;
  const int64_t hayLength = static_cast<int64_t>(haystack.size());
  const int64_t needleLength = static_cast<int64_t>(needle.size());
  int64_t from = start;
  if (from == 0) from = 1;
  if (from < 0) from += hayLength;
  // A start still before the text cannot mean a position outside it.
  if (from < 1) from = 1;
  const int64_t wanted = count == 0 ? 1 : (count < 0 ? -static_cast<int64_t>(count) : count);
  const int64_t last = hayLength - needleLength + 1;
  if (last < from) return false;

  const auto matchesAt = [&](int64_t p) {
    const char* h = haystack.data() + (p - 1);
    for (int64_t k = 0; k < needleLength; ++k) {
      const char a = h[k];
      const char b = needle[static_cast<size_t>(k)];
      if (caseSensitive ? a != b : Upper(a) != Upper(b)) return false;
    }
    return true;
  };

  int64_t found = 0;
  const bool forwards = count >= 0;
  for (int64_t p = forwards ? from : last; forwards ? p <= last : p >= from;
       p += forwards ? 1 : -1) {
    if (matchesAt(p) && ++found == wanted) {
      position = static_cast<int32_t>(p);
      return true;
    }
  }
  return false;
}

std::string TrimLeading(const std::string& text) {
  size_t k = 0;
  while (k < text.size() && IsBlankOrTab(text[k])) ++k;
  return text.substr(k);
}

bool SameTextNordic(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (Upper(a[k]) != Upper(b[k])) return false;
  }
  return true;
}

// A negative from counts from the end, count 0 means the rest, and a negative count leaves
// characters off the end. In "abcdef", from -3 with count 0 gives "def"; from 2 with count -1
// gives c = 6 - 2 - 1 + 1 = 4, so "bcde".
std::string CopyText(const std::string& text, int32_t from, int32_t count) {
  const int64_t length = static_cast<int64_t>(text.size());
  int64_t f = from;
  if (f == 0) f = 1;
  if (f < 0) f += length + 1;
  int64_t c = count;
  if (c == 0) c = length;
  if (c < 0) c = length - f + c + 1;
  if (f > length || c < 0) return {};
  if (f < 1) f = 1;
  return Span(text, f, std::min(length, f + c - 1));
}

std::string CopyFrom(const std::string& text, int32_t from) {
  if (from <= 1) return text;
  if (static_cast<size_t>(from) > text.size()) return {};
  return text.substr(static_cast<size_t>(from - 1));
}

// Scans with quotes as state: a delimiter inside quotes does not end the field, the quotes are
// dropped, and a doubled quote inside them yields one. Field 2 of a;"b;c";d is b;c. For n below 1
// or past the last field the result is empty.
std::string FieldOf(const std::string& text, char delimiter, int32_t n) {
  const int64_t length = static_cast<int64_t>(text.size());
  const auto at = [&](int64_t i) { return text[static_cast<size_t>(i - 1)]; };
  std::string result;
  int64_t fieldNo = 1;
  int64_t begin = 1;  // where the current part of the field begins
  int64_t end = 0;    // and where it ends
  bool inQuotes = false;
  int64_t i = 0;
  while (i < length && fieldNo <= n) {
    ++i;
    end = i;
    const char c = at(i);
    if (inQuotes && c == '"') {
      if (fieldNo == n) result += Span(text, begin, i - 1);
      begin = i + 1;
      inQuotes = false;
      end = i - 1;
    } else if (i == begin && c == '"') {
      // Right after a closing quote this is the second of a doubled quote.
      if (i > 1 && at(i - 1) == '"' && fieldNo == n) result += '"';
      inQuotes = true;
      begin = i + 1;
    } else if (!inQuotes && c == delimiter) {
      // The field ends before the first blank of a run, while i moves on to the run's last blank,
      // so several blanks count as one delimiter.
      const int64_t delimiterAt = i;
      if (delimiter == ' ') {
        while (i < length && at(i + 1) == ' ') ++i;
      }
      ++fieldNo;
      if (fieldNo > n) {
        end = delimiterAt - 1;
        break;
      }
      begin = i + 1;
    }
  }
  if (fieldNo < n) return {};
  result += Span(text, begin, end);
  return result;
}

// Blanks and tabs in front are skipped and quotes mean nothing, unlike FieldOf with a blank, for
// which a leading blank ends an empty first field.
std::string WordOf(const std::string& text, int32_t n) {
  if (n <= 0) return {};
  int32_t wordNo = 0;
  size_t k = 0;
  while (k < text.size()) {
    while (k < text.size() && IsBlankOrTab(text[k])) ++k;
    if (k == text.size()) break;
    const size_t first = k;
    while (k < text.size() && !IsBlankOrTab(text[k])) ++k;
    if (++wordNo == n) return text.substr(first, k - first);
  }
  return {};
}

}  // namespace zq
