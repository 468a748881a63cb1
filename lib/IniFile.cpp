// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "lib/IniFile.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "lib/NumText.h"
#include "lib/ProgramFiles.h"
#include "lib/TextUtil.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace zq {

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';
constexpr char CtrlZ = '\x1a';

// Upper-case matches are gated on length first, so a long line is only
// upper-cased as far as the name it is compared with.
bool MatchesWhole(const std::string& line, const std::string& upperName) {
  return line.size() == upperName.size() && UpperCaseText(line) == upperName;
}

bool BeginsWith(const std::string& line, const std::string& upperName) {
  return line.size() >= upperName.size() &&
         UpperCaseText(line.substr(0, upperName.size())) == upperName;
}

// A key line's key is what stands before its first "=", which must not be
// its first character.
bool KeyMatches(const std::string& line, const std::string& upperKey) {
  const size_t p = line.find('=');
  if (p == std::string::npos || p == 0 || p != upperKey.size()) return false;
  return UpperCaseText(line.substr(0, p)) == upperKey;
}

// A CR would split the line when the file is read back and a Ctrl-Z would
// cut the file off there, losing every line after it.
bool BreaksLines(const std::string& text) {
  return text.find(CR) != std::string::npos || text.find(CtrlZ) != std::string::npos;
}

}  // namespace

void TIniFile::Init(const std::string& fileName) {
  FileName = fileName.empty() ? IniFileName() : fileName;
  Lines.Init();
  Load();
}

void TIniFile::Done() {
  try {
    Save();
  } catch (...) {
    Release();
    throw;
  }
  Release();
}

void TIniFile::Load() {
  Lines.Done();
  Lines.Init();
  Modified = false;
  FUnreadable = false;
  FRead = false;
  FReadBytes.clear();

  std::string& data = FReadBytes;
  bool opened = false;
  const files::EntryKind kind = files::SureKindOf(FileName);
  if (FileName.empty()) {
    FUnreadable = true;  // no name to read or to write
  } else if (kind == files::EntryKind::Missing) {
    // Only a name that is surely not there may be created by a write.
  } else if (kind != files::EntryKind::RegularFile) {
    FUnreadable = true;  // a folder, a pipe, a device, or a name past a locked folder
  } else {
    // A second try, as the file may have been held for a moment.
    opened = files::ReadWholeFile(FileName, data) || files::ReadWholeFile(FileName, data);
    FUnreadable = !opened;
  }
  if (!opened) return;
  FRead = true;

  const size_t eof = data.find(CtrlZ);
  const size_t n = eof == std::string::npos ? data.size() : eof;
  const char* p = data.data();
  size_t pos = 0;
  while (pos < n) {
    const void* cr = std::memchr(p + pos, CR, n - pos);
    const size_t end = cr == nullptr ? n : static_cast<size_t>(static_cast<const char*>(cr) - p);
    Lines.Append(std::string(p + pos, end - pos));
    pos = end + 1;
    if (pos < n && p[pos] == LF) ++pos;
  }
}

void TIniFile::Save() {
  if (!Modified || FUnreadable) return;
  std::string text;
  Lines.Current = nullptr;
  for (TListaRivi* line = Lines.MoveNext(1); line != nullptr; line = Lines.MoveNext(1)) {
    text += line->Text;
    text += "\r\n";
  }
  // The file holds these bytes already: the write would change nothing.
  if (FRead && text == FReadBytes) {
    Modified = false;
    return;
  }
  files::AtomicWriter out(FileName);
  if (!out.Open()) return;
  if (!out.Write(text) || !out.Commit()) throw EInOutError(errno != 0 ? errno : EIO);
  Modified = false;
}

void TIniFile::Release() { Lines.Done(); }

bool TIniFile::IsSectionLine(const std::string& S) {
  return S.size() >= 3 && S[0] == '[' && S.find(']') != std::string::npos;
}

bool TIniFile::ReadValue(const std::string& Section, const std::string& Key,
                         const std::string& Default, std::string& Value) {
  const std::string header = "[" + UpperCaseText(Section) + "]";
  const std::string key = UpperCaseText(Key);
  bool inSection = false;
  bool stop = false;
  const std::string* found = nullptr;
  for (const TListaRivi* node = Lines.First; node != nullptr && !stop; node = node->Next) {
    const std::string& s = node->Text;
    if (s.empty() || s[0] == ';') continue;
    if (!inSection) {
      inSection = MatchesWhole(s, header);
    } else if (IsSectionLine(s)) {
      inSection = false;
      stop = true;
    } else if (KeyMatches(s, key)) {
      stop = true;
      found = &s;
    }
  }
  if (stop && inSection) {
    Value = found->substr(key.size() + 1);
    return true;
  }
  Value = Default;
  return false;
}

void TIniFile::WriteValue(const std::string& Section, const std::string& Key,
                          const std::string& Value) {
  if (BreaksLines(Section) || BreaksLines(Key) || BreaksLines(Value)) return;
  const std::string header = "[" + Section + "]";
  const std::string upperHeader = UpperCaseText(header);
  const std::string upperKey = UpperCaseText(Key);
  std::string newLine = Key + "=" + Value;

  bool inSection = false;
  bool stop = false;
  Lines.Current = nullptr;
  while (!stop && Lines.MoveNext(1) != nullptr) {
    const std::string& s = Lines.Current->Text;
    if (inSection && IsSectionLine(s)) {
      stop = true;
      inSection = false;
    } else if (inSection) {
      stop = KeyMatches(s, upperKey);
    } else {
      inSection = BeginsWith(s, upperHeader);
    }
  }

  // New lines follow the section's last non-empty line, so the empty lines
  // that part it from what comes next stay where they are.
  auto backOverEmptyLines = [this] {
    while (Lines.Current != Lines.First && Lines.Current->Prev->Text.empty()) Lines.MoveBack(1);
  };
  if (inSection && stop) {
    Lines.Current->Text = std::move(newLine);
  } else if (stop) {
    backOverEmptyLines();
    Lines.InsertBefore(std::move(newLine));
  } else if (inSection) {
    Lines.Current = Lines.Last;
    Lines.Index = Lines.Count;
    if (!Lines.Last->Text.empty()) {
      Lines.Append(std::move(newLine));
    } else {
      backOverEmptyLines();
      Lines.InsertBefore(std::move(newLine));
    }
  } else {
    if (Lines.Last != nullptr && !Lines.Last->Text.empty()) Lines.Append(std::string());
    Lines.Append(header);
    Lines.Append(std::move(newLine));
  }
  Modified = true;
}

bool ReadIniString(const std::string& Section, const std::string& Key, const std::string& Default,
                   std::string& Value, const std::string& fileName) {
  TIniFile& ini = SharedIniFile();
  bool found = false;
  try {
    ini.Init(fileName);
    found = ini.ReadValue(Section, Key, Default, Value);
    ini.Done();
  } catch (...) {
    ini.Release();
    throw;
  }
  return found;
}

bool ReadIniInt(const std::string& Section, const std::string& Key, int32_t Default, int32_t& Value,
                const std::string& fileName) {
  std::string text;
  const bool found = ReadIniString(Section, Key, IntToText(Default), text, fileName);
  Value = TextToInt(text);
  return found;
}

bool WriteIniString(const std::string& Section, const std::string& Key, const std::string& Value,
                    const std::string& fileName) {
  TIniFile& ini = SharedIniFile();
  try {
    ini.Init(fileName);
    ini.WriteValue(Section, Key, Value);
    ini.Done();
  } catch (...) {
    ini.Release();
    throw;
  }
  return true;
}

bool WriteIniInt(const std::string& Section, const std::string& Key, int32_t Value,
                 const std::string& fileName) {
  return WriteIniString(Section, Key, IntToText(Value), fileName);
}

}  // namespace zq
