#pragma once
// A running program on the headless backend, in a folder of its own that
// stands in for the executable's folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/ProgramSession.h"
#include "app/ZQLask_U.h"
#include "platform/Files.h"
#include "platform/Keys.h"
#include "platform/headless/Headless.h"

namespace zq::test {

class AppFixture : public ::testing::Test {
 protected:
  HeadlessBackend backend;
  std::string dir;
  TLaskinForm* F = nullptr;

  void SetUp() override {
    folder_.emplace("zq-app");
    dir = folder_->Path();
    BeforeStart();
    Start();
  }
  void TearDown() override {
    Stop();
    folder_.reset();
  }
  // Override to prepare files before the program starts.
  virtual void BeforeStart() {}

  void Start() {
    session_.emplace(backend, dir);
    session_->Start();
    F = session_->Form();
  }
  // Ends as the title-bar button does, then the modules end.
  void Stop() {
    if (session_) session_->Close();
    session_.reset();
    F = nullptr;
  }
  void Restart() {
    Stop();
    Start();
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
  std::string Entry() const { return F->Edit->Text(); }

  std::string LogPath() const { return dir + "/zq-vudavu.log"; }
  std::string IniPath() const { return dir + "/zq-vudavu.ini"; }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
  }

 private:
  std::optional<TempFolder> folder_;
  std::optional<ProgramSession> session_;
};

}  // namespace zq::test
