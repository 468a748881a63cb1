// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program over a backend, in a folder of its own that stands in for the
// executable's folder: started before each test, closed after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/ProgramSession.h"
#include "app/ZQLask_U.h"
#include "tests/support/Files.h"
#include "tests/support/TempFolder.h"

namespace zq::test {

inline void NothingToSettle() {}

// Loop and Settle as ProgramSession takes them: a Qt test delivers the events
// itself.
template <class Backend, ProgramSession::Loop kLoop = ProgramSession::Loop::Backend,
          void (*kSettle)() = NothingToSettle>
class ProgramFixture : public ::testing::Test {
 protected:
  Backend backend;
  std::string dir;
  TLaskinForm* F = nullptr;
  // How each start starts the program, as the desktop's options do.
  ProgramSession::Options options{kLoop};

  void SetUp() override {
    folder_.emplace("zq-test");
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
    session_.emplace(backend, dir, options);
    session_->settle = kSettle;
    session_->Start();
    F = session_->Form();
    startLine_ = F && F->ListBox ? F->ListBox->Items.Count() - 1 : 0;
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
  // A new start without the files the runs before it left.
  void StartAfresh() {
    Stop();
    std::filesystem::remove(LogPath());
    std::filesystem::remove(IniPath());
    Start();
  }

  // The session of the last start; null after a stop.
  const ProgramSession* Session() const { return session_ ? &*session_ : nullptr; }

  std::string LogPath() const { return dir + "/zq-vudavu.log"; }
  std::string IniPath() const { return dir + "/zq-vudavu.ini"; }

  // The tape's lines written since the program last started, the current
  // line last.
  std::vector<std::string> Written() const {
    const std::vector<std::string>& all = F->ListBox->Items.Lines();
    return {all.begin() + startLine_, all.end()};
  }

 private:
  std::optional<TempFolder> folder_;
  std::optional<ProgramSession> session_;
  int startLine_ = 0;
};

}  // namespace zq::test
