// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A write keeps every line it does not replace, in order, leaves CR LF line
// ends throughout, and a read afterwards gives the written value whenever
// the key can be read at all.
//
// Input: a flags byte, three length/choice bytes, the section, key and value
// bytes they call for, then the settings file itself.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/IniFile.h"
#include "lib/TextUtil.h"

namespace {

const std::string kDefault =
    "\x01"
    "default";
std::string gDir;
std::string gPath;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

// The file's lines as a reader sees them, worked out here on its own.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  const size_t end = bytes.find('\x1a');
  const std::string text = end == std::string::npos ? bytes : bytes.substr(0, end);
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lines.push_back(line);
      line.clear();
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool IsSection(const std::string& s) {
  return s.size() >= 3 && s[0] == '[' && s.find(']') != std::string::npos;
}

std::string ReadFile(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

void WriteFile(const std::string& path, const std::string& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr, "temp file");
  Check(std::fwrite(data.data(), 1, data.size(), f) == data.size(), "temp write");
  std::fclose(f);
}

bool OnlyTheFileInTheFolder() {
  DIR* d = ::opendir(gDir.c_str());
  if (d == nullptr) return false;
  int others = 0;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != ".." && name != "f.ini") ++others;
  }
  ::closedir(d);
  return others == 0;
}

bool Breaks(const std::string& s) {
  return s.find('\r') != std::string::npos || s.find('\x1a') != std::string::npos;
}

// Every old line is still there in order; the only changes are the new key
// line in place of one line, inserted once, or a new section at the end.
bool OnlyTheWriteChanged(const std::vector<std::string>& before,
                         const std::vector<std::string>& after, const std::string& header,
                         const std::string& newLine) {
  const size_t n = before.size();
  if (after.size() == n) {
    size_t diffs = 0;
    for (size_t i = 0; i < n; ++i) {
      if (after[i] != before[i]) {
        if (after[i] != newLine) return false;
        ++diffs;
      }
    }
    return diffs <= 1;
  }
  if (after.size() == n + 1) {
    for (size_t skip = 0; skip < after.size(); ++skip) {
      if (after[skip] != newLine) continue;
      bool same = true;
      for (size_t i = 0, j = 0; i < n && same; ++i, ++j) {
        if (j == skip) ++j;
        same = after[j] == before[i];
      }
      if (same) return true;
    }
  }
  const bool blank = n > 0 && !before.back().empty();
  if (after.size() != n + 2 + (blank ? 1 : 0)) return false;
  for (size_t i = 0; i < n; ++i) {
    if (after[i] != before[i]) return false;
  }
  if (blank && !after[n].empty()) return false;
  return after[after.size() - 2] == header && after.back() == newLine;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zq::StartTextUtil();
  char tmpl[] = "/tmp/zq-fuzz-ini-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) std::abort();
  gDir = tmpl;
  gPath = gDir + "/f.ini";
  std::atexit([] {
    ::unlink(gPath.c_str());
    ::rmdir(gDir.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t flags = data[0];
  const size_t secLen = data[1] % 16, keyLen = data[2] % 16, valLen = data[3] % 16;
  size_t pos = 4;
  auto take = [&](size_t len) {
    len = std::min(len, size - pos);
    std::string s(reinterpret_cast<const char*>(data + pos), len);
    pos += len;
    return s;
  };
  std::string section = take(secLen);
  std::string key = take(keyLen);
  const std::string value = take(valLen);
  const std::string file(reinterpret_cast<const char*>(data + pos), size - pos);
  const std::vector<std::string> before = SplitLines(file);

  // Names taken from the file itself reach the replace and insert paths.
  if (flags & 1) {
    std::vector<std::string> names;
    for (const auto& l : before) {
      if (IsSection(l)) names.push_back(l.substr(1, l.find(']') - 1));
    }
    if (!names.empty()) section = names[data[1] % names.size()];
  }
  if (flags & 2) {
    std::vector<std::string> keys;
    for (const auto& l : before) {
      const size_t p = l.find('=');
      if (p != std::string::npos && p > 0) keys.push_back(l.substr(0, p));
    }
    if (!keys.empty()) key = keys[data[2] % keys.size()];
  }
  if (flags & 4) {
    for (char& c : section) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }

  WriteFile(gPath, file);
  std::string got;
  (void)zq::ReadIniString(section, key, kDefault, got, gPath);
  Check(ReadFile(gPath) == file, "a read changed the file");

  Check(zq::WriteIniString(section, key, value, gPath), "write result");
  Check(OnlyTheFileInTheFolder(), "stray file beside the settings file");
  const std::string bytes = ReadFile(gPath);
  Check(zq::SharedIniFile().Lines.Count == 0, "lines kept after the call");
  if (Breaks(section) || Breaks(key) || Breaks(value)) {
    Check(bytes == file, "a line-breaking text was written");
    return 0;
  }

  Check(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0, "final CR LF");
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') Check(i + 1 < bytes.size() && bytes[i + 1] == '\n', "CR without LF");
    Check(bytes[i] != '\x1a', "Ctrl-Z written");
  }
  const std::vector<std::string> after = SplitLines(bytes);
  const std::string header = "[" + section + "]";
  const std::string newLine = key + "=" + value;
  Check(OnlyTheWriteChanged(before, after, header, newLine), "lines lost, moved or changed");

  // The write's section is the first line that begins with the header; a
  // read finds it only when that line is the header alone.
  const std::string upperHeader = zq::UpperCaseText(header);
  bool wholeHeader = false;
  for (const auto& l : after) {
    const std::string u = zq::UpperCaseText(l);
    if (u.compare(0, upperHeader.size(), upperHeader) == 0 && u.size() >= upperHeader.size()) {
      wholeHeader = u.size() == upperHeader.size();
      break;
    }
  }
  const bool keyReadable =
      !key.empty() && key.find('=') == std::string::npos && key[0] != ';' && !IsSection(newLine);
  std::string readBack;
  const bool found = zq::ReadIniString(section, key, kDefault, readBack, gPath);
  if (keyReadable && wholeHeader) {
    Check(found && readBack == value, "written value not read back");
  }
  if (key.empty() || key.find('=') != std::string::npos) Check(!found, "unmatchable key found");
  if (!found) Check(readBack == kDefault, "default not given");
  return 0;
}
