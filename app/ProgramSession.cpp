#include "app/ProgramSession.h"

#include <utility>

#include "app/ZQLask_U.h"
#include "platform/Files.h"

namespace zq {

ProgramSession::ProgramSession(TBackend& backend, std::string folder, Loop loop)
    : backend_(backend), folder_(std::move(folder)), loop_(loop) {}

ProgramSession::~ProgramSession() {
  try {
    End();
  } catch (...) {
  }
}

void ProgramSession::Start() {
  if (started_) return;
  files::SetExecutablePath(folder_ + "/zq-vudavu");
  SetupPlatform(backend_);
  started_ = true;
  ProgramStart();
  if (loop_ == Loop::Backend) {
    Application->Run();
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
  End();
}

void ProgramSession::End() {
  if (!started_) return;
  started_ = false;
  struct Teardown {
    const ProgramSession& session;
    ~Teardown() {
      TeardownPlatform();
      LaskinForm = nullptr;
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
  if (loop_ == Loop::Caller && settle) settle();
}

}  // namespace zq
