// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A running program on the headless backend, in a folder of its own that
// stands in for the executable's folder.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/ZQLask_U.h"
#include "platform/Keys.h"
#include "platform/headless/Headless.h"
#include "replay/Replay.h"
#include "tests/support/ProgramFixture.h"

namespace zq::test {

// A file that is there but cannot be read: a socket cannot be opened even
// by root.
inline void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
}

// Lines as the runner prints them, each between bars, on one line.
inline std::string BetweenBars(const std::vector<std::string>& lines) {
  std::string out = "|";
  for (const std::string& line : lines) out += line + "|";
  return out;
}

class AppFixture : public ProgramFixture<HeadlessBackend> {
 protected:
  // As the runner starts without --dir: an empty folder and a new desktop.
  void StartAfresh() {
    Stop();
    backend = HeadlessBackend();
    ProgramFixture::StartAfresh();
  }
  // Types every character as one key: key down, then key press.
  void Type(const std::string& keys) {
    for (char c : keys) {
      const KeyStroke k = KeyForChar(c == '\n' ? '\r' : c);
      F->UserKey(k.key, k.shift, k.ch);
    }
  }
  void Key(uint16_t vk, TShiftState shift = 0) {
    F->UserKey(vk, shift, (shift == ssCtrl) ? CtrlChar(vk) : 0);
  }
  // Plays a script as zq-vudavu-replay plays it, so a failing case can be
  // pasted there as it stands.
  void Play(const std::string& script) {
    std::vector<replay::Token> tokens;
    replay::ParseError error;
    ASSERT_TRUE(replay::ParseScript(script, tokens, error)) << replay::FormatParseError(error);
    for (const replay::Token& t : tokens) {
      if (t.kind == replay::TokenKind::Restart)
        Restart();
      else
        replay::PlayToken(backend, F && !Application->Terminated() ? F : nullptr, t);
    }
  }

  std::vector<std::string> Tape() const { return F->ListBox->Items.Lines(); }
  // Tape lines without the leading empty ones and with runs of blanks
  // squeezed to one, for comparing with tapes written by hand.
  std::vector<std::string> Squeezed() const {
    std::vector<std::string> out;
    for (const std::string& line : Tape()) {
      std::string s;
      for (char c : line) {
        if (c == ' ' && !s.empty() && s.back() == ' ') continue;
        s += c;
      }
      while (!s.empty() && s.back() == ' ') s.pop_back();
      while (!s.empty() && s.front() == ' ') s.erase(0, 1);
      if (out.empty() && s.empty()) continue;
      out.push_back(s);
    }
    return out;
  }
  std::string Total() const { return F->SummaEdit->Text(); }
  // The calculator's state, as one value.
  const TCalculator& Calc() const { return F->Calculator(); }
  // Changes the calculator as no key would, and has the window show it.
  void Change(const std::function<void(TCalculator&)>& change) {
    TCalculator c = F->Calculator();
    change(c);
    F->SetCalculator(c);
  }
  void SetEntry(const std::string& text) {
    Change([&](TCalculator& c) { c.Entry = text; });
  }
  void SetTotal(const std::string& text) {
    Change([&](TCalculator& c) { c.Total = text; });
  }
  std::string Entry() const { return F->Edit->Text(); }
};

}  // namespace zq::test
