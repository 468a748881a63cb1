#pragma once
// The program over a backend, in a folder that stands in for its executable's
// folder: how the key-script runner, the tests, the benchmarks and the fuzzer
// start it. One session at a time: the program lives in the platform's
// globals (Application, LaskinForm).
#include <functional>
#include <string>

namespace zq {

class TBackend;
class TLaskinForm;

class ProgramSession {
 public:
  // Who runs the message loop once the window is shown: the backend's own
  // (the headless one returns at once), or the caller, which then delivers
  // the events itself (a Qt test, a Qt benchmark).
  enum class Loop { Backend, Caller };

  // The backend and the folder must outlive the session; the folder exists.
  ProgramSession(TBackend& backend, std::string folder, Loop loop = Loop::Backend);
  ~ProgramSession();  // End() when still started
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  // Starts as the desktop starts it: the modules, the title, the main window
  // created and shown. A no-op when started.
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

  // With Loop::Caller, called wherever the backend may hold queued events:
  // after the start, after the close request and after the end.
  std::function<void()> settle;

 private:
  void Settle() const;

  TBackend& backend_;
  std::string folder_;
  Loop loop_;
  bool started_ = false;
};

}  // namespace zq
