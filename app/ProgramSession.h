// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program over a backend: how the desktop, the key-script runner, the
// tests, the benchmarks and the fuzzer start it, each with the options it
// needs. One session at a time: the program lives in the platform's globals
// (Application, LaskinForm).
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace zq {

class TBackend;
class TLaskinForm;
struct TLibModules;
struct TFormsModules;

class ProgramSession {
 public:
  // Who runs the message loop once the window is shown: the backend's own
  // (the headless one returns at once), or the caller, which then delivers
  // the events itself (a Qt test, a Qt benchmark).
  enum class Loop { Backend, Caller };

  struct Options {
    Loop loop = Loop::Backend;
    // One running copy per tape: a second start hands over to the first and
    // ends without a window.
    bool claimInstance = false;
    // A termination signal ends the session as the session manager does.
    bool catchStopSignals = false;
  };

  // The backend must outlive the session. The folder stands in for the
  // executable's and exists; empty: the executable's own (the desktop).
  ProgramSession(TBackend& backend, std::string folder, Options options);
  ProgramSession(TBackend& backend, std::string folder, Loop loop = Loop::Backend)
      : ProgramSession(backend, std::move(folder), Options{loop}) {}
  ~ProgramSession();  // End() when still started
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  // The modules start; the claim and the signals where asked for; then the
  // title, the main window created and shown. A no-op when started.
  void Start();
  // Closes as by the title-bar button unless it has closed already, then
  // End(): the program writes its files.
  void Close();
  // The modules end and the platform goes, without a close: nothing is saved.
  void End();

  bool Started() const { return started_; }
  // The main window of this run; null when not started, never a stale one.
  TLaskinForm* Form() const;
  // Started and its main window not closed.
  bool Running() const;
  TBackend& Backend() const { return backend_; }
  const std::string& Folder() const { return folder_; }
  // The process's exit status: 1 when another copy holds the tape and does
  // not answer, else 0.
  int ExitStatus() const { return exitStatus_; }

  // With Loop::Caller, called wherever the backend may hold queued events:
  // after the start, after the close request and after the end.
  std::function<void()> settle;

 private:
  void Settle() const;
  // Whether this copy goes on; the status and the messages of one that does not.
  bool ClaimInstance();

  TBackend& backend_;
  std::string folder_;
  // What the modules keep, from their start to their end: fresh each run.
  std::unique_ptr<TLibModules> libModules_;
  std::unique_ptr<TFormsModules> formsModules_;
  Options options_;
  bool started_ = false;
  int exitStatus_ = 0;
};

// The tape's line index beside it (TapeFileName's, ".idx" for ".log"), and
// its writing once the window has closed and the tape is saved.
std::string TapeIndexFileName();
void SaveTapeIndex();

}  // namespace zq
