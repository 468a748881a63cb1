// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A long day at the calculator: plays a key script (bench/make-keys) into one
// running program and reports, for each block of keys, the time per key, the
// tape's length and the resident memory. A key must cost the same however
// long the tape has grown, and memory must grow only by the tape's own text.
//
//   longrun [--block N] [--kv FILE] SCRIPT_FILE
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/ZQLask_U.h"
#include "replay/Replay.h"

namespace {

// CLOCK_MONOTONIC is not moved when the system's date is set, so the difference of two readings is
// a true span; one reading alone says nothing about the time of day.
double NowSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double Mb(long kb) { return static_cast<double>(kb) / 1024.0; }

// Takes the number from the VmRSS line of this process's own status: strtol starts after the six
// characters of the label, skips the blanks and stops at the unit. -1 when there is no such line.
long RssKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Counts the lines the session prints (message boxes) and keeps none.
class LineCounter : public std::streambuf {
 public:
  long lines = 0;

 protected:
  // No buffer is ever set, so a character put singly arrives here each time. Returning EOF would
  // mean failure to the stream, hence 0 when c itself is EOF.
  int overflow(int c) override {
    if (c == '\n') ++lines;
    return c == EOF ? 0 : c;
  }
  // The full n is reported as taken, though nothing is stored: a smaller count would put the
  // ostream into its bad state, and later lines would go uncounted.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) {
      if (s[i] == '\n') ++lines;
    }
    return n;
  }
};

// One row of the report. keys is the running total at the block's end, while seconds covers this
// block alone.
struct Block {
  long keys = 0;
  int tapeLines = 0;
  size_t tapeBytes = 0;
  double seconds = 0;
  long rssKb = 0;
};

// Text only, without line ends or the strings' own overhead. It visits every line, so its cost
// grows with the tape and it must stay outside the timed spans.
size_t TapeBytes(const zq::TLaskinForm* form) {
  size_t n = 0;
  const zq::TStrings& tape = form->ListBox->Items;
  for (int i = 0; i < tape.Count(); ++i) n += tape.View(i).size();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  long blockKeys = 100000;
  std::string kvFile, scriptFile;
  for (int i = 1; i < argc; ++i) {
    // An option given last, without its value, fails the i + 1 test and, as it begins with "-",
    // ends in the usage message.
    if (std::strcmp(argv[i], "--block") == 0 && i + 1 < argc) {
      blockKeys = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--kv") == 0 && i + 1 < argc) {
      kvFile = argv[++i];
    } else if (scriptFile.empty() && argv[i][0] != '-') {
      scriptFile = argv[i];
    } else {
      std::fprintf(stderr, "usage: longrun [--block N] [--kv FILE] SCRIPT_FILE\n");
      return 2;
    }
  }
  // strtol gives 0 for text that is no number, so that is refused here too; the modulo and the
  // divisions by the block's size below rely on it.
  if (scriptFile.empty() || blockKeys <= 0) {
    std::fprintf(stderr, "usage: longrun [--block N] [--kv FILE] SCRIPT_FILE\n");
    return 2;
  }
  const double perBlock = static_cast<double>(blockKeys);
  std::ifstream in(scriptFile, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "longrun: cannot read %s\n", scriptFile.c_str());
    return 1;
  }
  LineCounter counter;
  std::ostream out(&counter);
  std::vector<Block> blocks;
  long keys = 0, actions = 0, rssStart = 0;
  double closeSeconds = 0;
  int finalLines = 0;
  {
    zq::replay::ReplaySession session({}, out);
    session.Start();
    rssStart = RssKb();
    // Carries over from slice to slice, as a block may span many of them.
    double played = 0;
    // Parsed a slice at a time: a million parsed tokens would outweigh the
    // program in memory. Only playing is timed.
    std::vector<zq::replay::Token> tokens;
    constexpr size_t kSlice = 2000;
    std::string slice, line;
    // from is the 1-based number of the slice's first line, for the error message: 1, 2001, 4001.
    for (size_t from = 1; in; from += kSlice) {
      slice.clear();
      // The count is tested before getline, so no line is read and then dropped at a slice's end.
      for (size_t i = 0; i < kSlice && std::getline(in, line); ++i) slice += line + "\n";
      tokens.clear();
      zq::replay::ParseError error;
      if (!zq::replay::ParseScript(slice, tokens, error)) {
        std::fprintf(stderr, "longrun: in the slice from line %zu: %s\n", from,
                     zq::replay::FormatParseError(error).c_str());
        return 2;
      }
      double segment = NowSeconds();
      for (const zq::replay::Token& t : tokens) {
        if (!session.Play(t)) {
          std::fprintf(stderr, "longrun: the program closed during the script\n");
          return 1;
        }
        // Actions are not counted as keys, but the time they take stays in the block's.
        if (t.kind != zq::replay::TokenKind::Key) {
          ++actions;
          continue;
        }
        // With blocks of 100000, rows come at keys 100000, 200000 and so on; keys after the last
        // full block are played but get no row.
        if (++keys % blockKeys != 0) continue;
        played += NowSeconds() - segment;
        Block b;
        b.seconds = played;
        b.keys = keys;
        // Outside the block's time: reading memory and the tape is ours.
        b.tapeLines = session.Form()->ListBox->Items.Count();
        b.tapeBytes = TapeBytes(session.Form());
        b.rssKb = RssKb();
        blocks.push_back(b);
        played = 0;
        // The clock starts anew, leaving out the measuring just done.
        segment = NowSeconds();
      }
      played += NowSeconds() - segment;
    }
    finalLines = session.Form()->ListBox->Items.Count();
    const double closeStart = NowSeconds();
    session.Close();
    closeSeconds = NowSeconds() - closeStart;
  }
  std::printf(
      "%ld keys and %ld actions in one process (%ld message boxes); RSS at start: "
      "%.1f MB\n",
      keys, actions, counter.lines, Mb(rssStart));
  // front() and back() below need at least one block.
  if (blocks.empty()) {
    std::fprintf(stderr, "longrun: fewer keys than one block (%ld)\n", blockKeys);
    return 1;
  }

  std::printf("%10s %11s %12s %10s\n", "keys", "tape lines", "us per key", "RSS MB");
  for (const Block& b : blocks) {
    // 0.5 s for a block of 100000 keys prints as 5.00 us per key.
    std::printf("%10ld %11d %12.2f %10.1f\n", b.keys, b.tapeLines, b.seconds * 1e6 / perBlock,
                Mb(b.rssKb));
  }
  const Block& first = blocks.front();
  const Block& last = blocks.back();
  // Growth past the first block, set against what the added tape lines hold.
  const double grownKb = static_cast<double>(last.rssKb - first.rssKb);
  const int addedLines = last.tapeLines - first.tapeLines;
  // 2048 kB more over 50000 added lines gives about 42 bytes a line; 0 when no line was added, as
  // with a single block.
  const double perLine = addedLines > 0 ? grownKb * 1024 / addedLines : 0;
  const double textPerLine =
      addedLines > 0 ? static_cast<double>(last.tapeBytes - first.tapeBytes) / addedLines : 0;
  double later = 0;
  for (size_t i = 1; i < blocks.size(); ++i) later += blocks[i].seconds;
  // The mean without the first block: later blocks of 0.5 s and 0.7 s, 100000 keys each, give 6
  // us.
  const double laterUs =
      blocks.size() > 1 ? later * 1e6 / (perBlock * static_cast<double>(blocks.size() - 1)) : 0;
  std::printf(
      "after warm-up (first block): %.1f MB; at the end: %.1f MB; growth %.0f bytes "
      "per added tape line (%.1f bytes of text each)\n",
      Mb(first.rssKb), Mb(last.rssKb), perLine, textPerLine);
  std::printf("closing saved %d tape lines in %.0f ms\n", finalLines, closeSeconds * 1e3);

  if (!kvFile.empty()) {
    std::ofstream kv(kvFile);
    kv << "longrun_keys " << keys << "\n"
       << "longrun_tape_lines " << last.tapeLines << "\n"
       << "longrun_us_first " << first.seconds * 1e6 / perBlock << "\n"
       << "longrun_us_last " << last.seconds * 1e6 / perBlock << "\n"
       << "longrun_us_later " << laterUs << "\n";
    double lo = 1e30, hi = 0;
    for (size_t i = 1; i < blocks.size(); ++i) {
      const double us = blocks[i].seconds * 1e6 / perBlock;
      lo = us < lo ? us : lo;
      hi = us > hi ? us : hi;
    }
    // With one block the loop never ran, and lo would still hold its starting 1e30.
    if (blocks.size() > 1) kv << "longrun_us_min " << lo << "\nlongrun_us_max " << hi << "\n";
    kv << "longrun_rss_warm_mb " << Mb(first.rssKb) << "\n"
       << "longrun_rss_end_mb " << Mb(last.rssKb) << "\n"
       << "longrun_bytes_per_line " << perLine << "\n"
       << "longrun_close_ms " << closeSeconds * 1e3 << "\n";
  }
  return 0;
}
