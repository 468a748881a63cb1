// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ProgramSession.h"

#include <cstdio>
#include <utility>

#include "app/ZQLask_U.h"
#include "forms/ZQForms.h"
#include "lib/Modules.h"
#include "platform/Files.h"

namespace zq {

// Takes the program from platform set-up to teardown, with the event loop run either by the
// backend or by the caller. Start sets up the platform and modules, claims the tape if asked and
// creates the main window; with Loop::Backend it then stays in Run, otherwise it shows the window
// and settles. Close asks the window to close and goes on to End, which the destructor also calls.
// The started_ flag keeps a second Start or End from doing anything.
ProgramSession::ProgramSession(TBackend& backend, std::string folder, Options options)
    : backend_(backend), folder_(std::move(folder)), options_(options) {}

ProgramSession::~ProgramSession() {
  try {
    End();
  } catch (...) {
  }
}

void ProgramSession::Start() {
  if (started_) return;
  if (!folder_.empty()) files::SetExecutablePath(folder_ + "/zq-vudavu");
  SetupPlatform(backend_);
  // Set as soon as the platform stands, so that End also takes down a start that throws or returns
  // early after this.
  started_ = true;
  libModules_ = std::make_unique<TLibModules>();
  formsModules_ = std::make_unique<TFormsModules>();
  UseLibModules(libModules_.get());
  UseFormsModules(formsModules_.get());
  StartModules();
  if (options_.claimInstance && !ClaimInstance()) return;
  if (options_.catchStopSignals) Application->CatchStopSignals();
  CreateMainWindow();
  if (options_.loop == Loop::Backend) {
    Application->Run();
    if (Application->Terminated()) SaveTapeIndex();
    return;
  }
  // What Run does before the backend's loop.
  if (TForm* main = Application->MainForm()) Application->Dispatch([main] { main->Show(); });
  Settle();
}

void ProgramSession::Close() {
  if (!started_) return;
  if (TLaskinForm* f = Form(); f && !Application->Terminated()) f->UserClose();
  Settle();
  // The close may not have ended the application, so this is asked after settling; End follows
  // either way.
  if (Application->Terminated()) SaveTapeIndex();
  End();
}

void ProgramSession::End() {
  if (!started_) return;
  started_ = false;
  // A destructor does the teardown so that it also runs when ProgramEnd throws.
  struct Teardown {
    const ProgramSession& session;
    ~Teardown() {
      TeardownPlatform();
      LaskinForm = nullptr;
      UseFormsModules(nullptr);
      UseLibModules(nullptr);
      session.Settle();
    }
  } teardown{*this};
  ProgramEnd();
}

TLaskinForm* ProgramSession::Form() const {
  if (!started_ || !Application || !LaskinForm) return nullptr;
  if (Application->MainForm() != LaskinForm) return nullptr;
  return LaskinForm;
}

bool ProgramSession::Running() const { return Form() && !Application->Terminated(); }

void ProgramSession::Settle() const {
  if (options_.loop == Loop::Caller && settle) settle();
}

bool ProgramSession::ClaimInstance() {
  // One copy per tape: two would each save their own list over the other's.
  ResolveTapeFileName();
  switch (Application->ClaimInstance(TapeFileName)) {
    case TSingleInstance::TResult::Claimed:
      if (!Application->InstanceProblem().empty())
        std::fprintf(stderr, "zq-vudavu: %s; a later start cannot bring this window forward\n",
                     Application->InstanceProblem().c_str());
      return true;
    // Start then ends without a window, and unlike NoAnswer this leaves the exit status as it was.
    case TSingleInstance::TResult::Handed: return false;
    case TSingleInstance::TResult::NoAnswer:
      std::fprintf(stderr, "zq-vudavu: another copy is running for %s and does not answer\n",
                   TapeFileName.c_str());
      exitStatus_ = 1;
      return false;
    case TSingleInstance::TResult::Unavailable:
      std::fprintf(stderr, "zq-vudavu: %s; a second copy is not stopped\n",
                   Application->InstanceProblem().c_str());
      return true;
  }
  return true;
}

}  // namespace zq
