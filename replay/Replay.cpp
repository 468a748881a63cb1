// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "replay/Replay.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "app/ProgramSession.h"
#include "app/ZQLask_U.h"
#include "calc/TapeExport.h"
#include "lib/IniFile.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"
#include "tests/support/TempFolder.h"

namespace zq::replay {

namespace {

// Plays a script of tokens into the calculator on a headless backend and writes its boxes, edits,
// dialogs and state as text. ReplayMain reads the options and the script, and RunReplay parses all
// of it before a ReplaySession starts the program. The session handles dumps, restarts and session
// tokens itself and hands the others to PlayToken, which drives the backend or the form. Each
// restart closes the program and builds a new backend and a new program over the same folder,
// carrying over only what belongs to the desktop. The session's callbacks on the backend print
// what happens while a token plays, so their lines come out in the order of events.
const char* WindowText(const TForm& f) {
  // Asked first: a hidden window still has a state, which would otherwise be reported.
  if (!f.Visible()) return "hidden";
  switch (f.WindowState()) {
    case TWindowState::wsMinimized: return "minimized";
    case TWindowState::wsMaximized: return "maximized";
    case TWindowState::wsNormal: break;
  }
  return "normal";
}

}  // namespace

// Printable bytes are gathered as a run from start to i and converted together when a control byte
// ends the run. A tab between A and B gives A\x09B; a line feed gives \n with AsN and \x0A
// without.
std::string ShowText(std::string_view bytes, LineFeeds lineFeeds) {
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b >= 32 && b != 127) continue;
    out += cp1252::ToUtf8(bytes.substr(start, i - start));
    if (b == '\n' && lineFeeds == LineFeeds::AsN) {
      out += "\\n";
    } else {
      // A backslash, an x, two digits and the closing zero take five of the eight bytes.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
    start = i + 1;
  }
  // The run after the last control byte, or the whole text if there was none.
  out += cp1252::ToUtf8(bytes.substr(start));
  return out;
}

// ---- the session

ReplaySession::ReplaySession(const ReplayOptions& options, std::ostream& out)
    : options_(options), out_(out) {
  // With no folder given, the session owns a temporary one, and every restart uses it again.
  if (options_.dir.empty()) folder_ = std::make_unique<test::TempFolder>("zq-vudavu-replay");
  dir_ = folder_ ? folder_->Path() : options_.dir;
  NewBackend();
}

// An exception must not leave a destructor, so one from Close is dropped here. A caller that wants
// to see it calls Close itself first, as RunReplay does.
ReplaySession::~ReplaySession() {
  try {
    Close();
  } catch (...) {
  }
}

// Makes the backend and the program for one run but does not start it. Answers still queued on the
// old backend are not copied, so they do not reach the new run.
void ReplaySession::NewBackend() {
  auto b = std::make_unique<HeadlessBackend>();
  if (backend_) {
    // The desktop outlives the program: its screen, clock and clipboard stay.
    b->clipboard = backend_->clipboard;
    b->screenWidth = backend_->screenWidth;
    b->screenHeight = backend_->screenHeight;
    b->clockSet = backend_->clockSet;
    b->clock = backend_->clock;
  } else {
    b->screenWidth = options_.screenW;
    b->screenHeight = options_.screenH;
  }
  b->onBox = [this](const HeadlessBackend::Box& box) {
    // Anything but IDCANCEL is shown as "ok", whatever button it stands for.
    out_ << "box: " << ShowText(box.caption, LineFeeds::AsN) << " | "
         << ShowText(box.text, LineFeeds::AsN) << " | "
         << (box.answer == IDCANCEL ? "cancel" : "ok") << '\n';
  };
  b->onEdit = [this](const HeadlessBackend::EditCall& e) {
    out_ << "edit: line " << e.line << " | " << ShowText(e.text) << " | "
         << (e.applied ? ShowText(e.answer) : std::string("cancel")) << '\n';
  };
  b->onDialog = [this](const HeadlessBackend::DialogCall& d) {
    // Only the part after the last slash is printed, so the output does not vary with the folder:
    // /tmp/a/tape.txt shows as tape.txt.
    const size_t slash = d.fileName.find_last_of('/');
    const std::string name = slash == std::string::npos ? d.fileName : d.fileName.substr(slash + 1);
    out_ << (d.print ? "print: " : "save: ") << ShowText(name);
    if (d.print) out_ << " | " << d.lines.size() << " lines";
    out_ << " | " << (d.answer == IDCANCEL ? "cancel" : "ok") << '\n';
  };
  // The old program was built on the old backend, so it must be destroyed before that backend is
  // replaced; the new one then gets the new backend.
  program_.reset();
  backend_ = std::move(b);
  program_ = std::make_unique<ProgramSession>(*backend_, dir_);
}

void ReplaySession::Start() { program_->Start(); }

void ReplaySession::Close() { program_->Close(); }

bool ReplaySession::Started() const { return program_->Started(); }

TLaskinForm* ReplaySession::Form() const { return program_->Form(); }

bool ReplaySession::Running() const { return program_->Running(); }

// False comes only from PlayToken, for a token that could not reach the program. The form is
// passed as null once the program has stopped running.
bool ReplaySession::Play(const Token& t) {
  bool played = true;
  switch (t.kind) {
    case TokenKind::Dump: Dump(); break;
    case TokenKind::Restart:
      // Close comes first because NewBackend destroys the old program.
      Close();
      NewBackend();
      Start();
      break;
    case TokenKind::Session: PlaySession(t); break;
    default: played = PlayToken(*backend_, Running() ? Form() : nullptr, t); break;
  }
  // Called after the token has taken effect, and also for one that was not played.
  if (options_.onEvent) options_.onEvent(*this, t);
  return played;
}

// In a session token, a is the number of tape lines and b the mode, 1 for tape.
void ReplaySession::PlaySession(const Token& t) {
  // The first session is the start the runner made; a later one is a
  // restart, with the mode its settings gave.
  if (sessionSeen_) {
    Close();
    // Written after the old program has closed and before the new one starts, so that the start
    // finds this mode.
    WriteIniInt("ZQ-Vudavu", "Nauhalaskin", t.b, dir_ + "/zq-vudavu.ini");
    NewBackend();
    Start();
  }
  sessionSeen_ = true;
  TLaskinForm* f = Running() ? Form() : nullptr;
  if (!f) return;
  // If the program is still not in the token's mode, it is switched by command.
  if (f->Calculator().FTapeMode != (t.b == 1))
    Application->Dispatch([&] { f->Pass(TCalcEvent::Of(TCalcCommand::SetMode, t.b)); });
  // The journal was written over a tape of that many lines, and the start
  // added its new current line.
  const int lines = f->ListBox->Items.Count() - 1;
  // A token with 12 lines expects 13 on the list. A difference is only noted; the replay goes on.
  if (lines != t.a)
    std::cerr << "zq-vudavu-replay: " << t.source << " at character " << t.pos << ": the tape had "
              << lines << " lines\n";
}

// Works in two steps. The first switch takes the tokens that need no window: clipboard, answers
// and clock change the backend even after the window has closed, and session-level tokens are
// refused. The second drives the form and is reached only when there is one.
bool PlayToken(HeadlessBackend& backend, TLaskinForm* f, const Token& t) {
  switch (t.kind) {
    case TokenKind::Clip: backend.clipboard = t.text; return true;
    case TokenKind::Answer: backend.answers.push_back(t.a); return true;
    case TokenKind::Clock: backend.SetClock(t.a, t.b, t.c, t.d); return true;
    case TokenKind::Dump:
    case TokenKind::Restart:
    case TokenKind::Session: return false;
    default: break;
  }
  // Once the window has closed nothing reaches the program.
  if (!f) return false;
  TListBox* list = f->ListBox;
  switch (t.kind) {
    case TokenKind::Key: f->UserKey(t.key, t.shift, t.ch); break;
    case TokenKind::Click:
      // A name that finds no menu item clicks nothing, and the token still counts as played.
      if (auto* item = dynamic_cast<TMenuItem*>(f->FindComponent(t.text))) item->Click();
      break;
    case TokenKind::Select:
      if (list) list->UserSelect(t.a);
      break;
    case TokenKind::DblClick:
      if (list) list->UserDblClick();
      break;
    case TokenKind::RClick:
      if (list) list->UserMouseDown(TMouseButton::mbRight, 0, t.a, t.b);
      break;
    case TokenKind::Minimize: f->UserMinimize(); break;
    case TokenKind::Maximize: f->UserMaximize(); break;
    case TokenKind::Restore: f->UserRestore(); break;
    case TokenKind::Resize: f->UserResize(t.a, t.b); break;
    case TokenKind::Move: f->UserMove(t.a, t.b); break;
    case TokenKind::Tray: Application->UserTrayMouse(t.a); break;
    case TokenKind::Correct:
      // F2 on the selected line, the number typed into its editor, Enter.
      backend.editAnswers.push_back({t.text});
      // The answer must be queued before the key, since the editor takes it while the key is being
      // handled.
      f->UserKey(VK_F2, 0, 0);
      // If F2 opened no editor, the answer is still there and would go to some later edit.
      backend.editAnswers.clear();
      break;
    case TokenKind::Deactivate: f->DoDeactivate(); break;
    case TokenKind::Activate: Application->UserActivate(); break;
    case TokenKind::Close: f->UserClose(); break;
    case TokenKind::Export:
      // The save command once its dialog has been answered with this file.
      Application->Dispatch(
          [&] { f->ExportTape(t.text, TapeFormatOf(t.text, TTapeFormat::Text)); });
      break;
    default: break;
  }
  return true;
}

namespace {

// Sets the values for "no window" first, so a null form gives a complete state. The decimals stay
// -2 when no item is checked. Dump passes withTape as false because it writes the tape itself.
void FillState(const TLaskinForm* f, ReplayState& s, bool withTape) {
  s.decimals = -2;
  s.focus = "other";
  s.window = "hidden";
  if (!f) return;
  if (withTape && f->ListBox) s.tape = f->ListBox->Items.Lines();
  if (f->SummaEdit) s.total = f->SummaEdit->Text();
  if (f->Edit) s.entry = f->Edit->Text();
  s.tapeMode = f->MnNauhalaskin && f->MnNauhalaskin->Checked;
  const TMenuItem* items[] = {f->MnLiukuva, f->MnN0, f->MnN1, f->MnN2, f->MnN3};
  for (int i = 0; i < 5; ++i) {
    // The first checked item decides: MnLiukuva at index 0 gives -1, MnN2 at index 3 gives 2.
    // Further checked items only raise checkedDecimals, so a caller can tell when more than one is
    // set.
    if (!items[i] || !items[i]->Checked) continue;
    if (s.checkedDecimals++ == 0) s.decimals = i - 1;
  }
  s.font = f->Font.Size();
  // The null test keeps a missing entry field from matching when no control is active.
  const TWinControl* active = f->ActiveControl();
  if (active && active == f->Edit)
    s.focus = "entry";
  else if (active && active == f->ListBox)
    s.focus = "tape";
  s.window = WindowText(*f);
  s.left = f->Left(), s.top = f->Top(), s.width = f->Width(), s.height = f->Height();
}

}  // namespace

ReplayState ReplaySession::State() const {
  ReplayState s;
  FillState(Form(), s, true);
  return s;
}

void ReplaySession::Dump() { Dump(out_); }

void ReplaySession::Dump(std::ostream& out) {
  const TLaskinForm* f = Form();
  std::string text = "tape:\n";
  // The tape may be long: streamed line by line, never copied.
  if (f && f->ListBox) {
    const TStrings& tape = f->ListBox->Items;
    for (int i = 0; i < tape.Count(); ++i) {
      text += '|';
      text += ShowText(tape.View(i));
      text += "|\n";
      // Written out in pieces of about 64 KB, so the buffer stays small however long the tape is.
      if (text.size() > 65536) {
        out << text;
        text.clear();
      }
    }
  }
  ReplayState s;
  FillState(f, s, false);
  text += "total: |" + ShowText(s.total) + "|\n";
  text += "entry: |" + ShowText(s.entry) + "|\n";
  text += "mode: ";
  text += s.tapeMode ? "tape" : "normal";
  // The -2 for "no item checked" is shown as a question mark.
  text += " decimals: " + (s.decimals >= -1 ? std::to_string(s.decimals) : std::string("?"));
  text += " font: " + std::to_string(s.font);
  text += " focus: " + s.focus;
  text += " window: " + s.window + ' ' + std::to_string(s.left) + ',' + std::to_string(s.top) +
          ',' + std::to_string(s.width) + ',' + std::to_string(s.height) + '\n';
  out << text;
}

// ---- whole runs

int RunReplay(const std::string& script, const ReplayOptions& options, std::ostream& out,
              std::ostream& err) {
  std::vector<Token> tokens;
  ParseError error;
  // Parsed to the end before anything starts, so a malformed script leaves the folder untouched.
  if (!ParseScript(script, tokens, error)) {
    err << FormatParseError(error) << '\n';
    return 2;
  }
  if (options.screenW <= 0 || options.screenH <= 0) {
    err << "zq-vudavu-replay: bad screen size " << options.screenW << 'x' << options.screenH
        << '\n';
    return 2;
  }
  ReplayOptions opts = options;
  if (!opts.dir.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(opts.dir, ec)) {
      err << "zq-vudavu-replay: no such folder \"" << opts.dir << "\"\n";
      return 2;
    }
    // Made absolute so that the session's paths do not depend on the working directory.
    opts.dir = std::filesystem::absolute(opts.dir, ec).string();
    // A failed call leaves the path empty, and an empty folder would mean a temporary one; the
    // given path is put back.
    if (ec) opts.dir = options.dir;
  }

  ReplaySession session(opts, out);
  // A journal's first session began in the mode its settings gave.
  if (!tokens.empty() && tokens.front().kind == TokenKind::Session)
    WriteIniInt("ZQ-Vudavu", "Nauhalaskin", tokens.front().b, session.Dir() + "/zq-vudavu.ini");
  session.Start();
  // The result is not looked at: tokens that come after the window has closed are passed over.
  for (const Token& t : tokens) session.Play(t);
  // Before Close, since the state is read from the live form.
  session.Dump();
  session.Close();
  out.flush();
  return 0;
}

namespace {

// The command table's keys, as the script writes them.
std::string CommandKeys() {
  std::string out;
  for (const TCommand& c : TLaskinForm::Commands()) {
    std::string keys;
    for (int k : c.Keys)
      if (k != 0) keys += KeyToken(k) + ' ';
    // Commands without a key are left out of the list.
    if (keys.empty()) continue;
    // Pads the keys to 22 columns so the names line up; a longer list keeps its full length, and
    // its last blank still parts it from the name.
    keys.resize(std::max<size_t>(keys.size(), 22), ' ');
    out += "  " + keys + c.Name;
    if (c.Caption) {
      std::string caption;
      // In a menu caption the ampersand marks the access key and is not part of the text.
      for (char ch : std::string(c.Caption))
        if (ch != '&') caption += ch;
      out += " \"" + cp1252::ToUtf8(caption) + "\"";
    }
    out += '\n';
  }
  return out;
}

}  // namespace

std::string Usage() {
  return "usage: zq-vudavu-replay [--dir DIR] [--screen WxH] [SCRIPT]\n"
         "\n"
         "Plays SCRIPT (or standard input) into the calculator without a display and\n"
         "prints the message boxes and the state. DIR stands in for the program's\n"
         "folder (its tape and settings files); without it, a temporary folder.\n"
         "\n"
         "Outside braces every character is one key; blanks and line ends are\n"
         "passed over. Inside braces:\n"
         "  {Enter} {Esc} {Back} {Space} {Ins} {Del} {Up} {Down} {PgUp} {PgDn}\n"
         "  {F1} {F2} {F4} {F10} {Num+} {Num-}, a letter or a digit, with modifiers\n"
         "  before it (Ctrl+, Shift+, Alt+): the window's keys are listed below\n"
         "  {click:NAME}        the popup menu item of that name (MnTallenna...)\n"
         "  {select:N}          select tape line N (0 is the first)\n"
         "  {dblclick}          double-click the tape\n"
         "  {rclick:X,Y}        right button on the tape at X,Y\n"
         "  {clip:TEXT}         the clipboard's text becomes TEXT (}} for })\n"
         "  {export:PATH}       the tape's save command to PATH; .txt is text,\n"
         "                      .csv is CSV (}} for })\n"
         "  {answer:ok} {answer:cancel}  the next message box or dialog\n"
         "  {minimize} {maximize} {restore} {resize:W,H} {move:X,Y}\n"
         "  {tray:left} {tray:right} {tray:NNN}\n"
         "  {deactivate} {activate} {close} {restart}\n"
         "  {clock:HH:MM:SS.CC} {dump}\n"
         "  {correct:NUMBER}    F2 on the selected line, NUMBER typed into its\n"
         "                      editor, Enter: the line's number corrected\n"
         "  {Del} on the tape removes the selected line's number and its key;\n"
         "  {Ctrl+Z} undoes the last change of the tape, {Ctrl+Y} redoes it\n"
         "  {session:LINES,MODE}  a session of the program, as its journal file\n"
         "                      (zq-vudavu.jnl) writes one: the first is the start\n"
         "                      the runner made, a later one {restart} with MODE\n"
         "                      (normal or tape) from its settings; LINES: the\n"
         "                      tape's lines then (a note on standard error if not)\n"
         "\n"
         "The window's keys and what they give:\n" +
         CommandKeys() +
         "\n"
         "Exit status 0 after the script ran, 2 for a malformed script or option.\n";
}

namespace {

// Splits at the first x, so 1024x768 gives 1024 and 768. A second x fails as a character that is
// no digit. The outputs may already be changed when this returns false, so they are of use only on
// true.
bool ParseScreen(const std::string& s, int& w, int& h) {
  const size_t x = s.find('x');
  if (x == std::string::npos || x == 0 || x + 1 >= s.size()) return false;
  auto num = [](const std::string& t, int& v) {
    // Five digits reach 99999 at most, so the sum below cannot overflow an int.
    if (t.empty() || t.size() > 5) return false;
    v = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    // Zero is refused; a minus sign already failed as no digit.
    return v > 0;
  };
  return num(s.substr(0, x), w) && num(s.substr(x + 1), h);
}

}  // namespace

// Reads the arguments from left to right and stops at the first error or help request, so an error
// before --help wins. Returns 0 for help, 2 for a bad argument, and otherwise what RunReplay
// gives.
int ReplayMain(int argc, const char* const* argv, std::istream& in, std::ostream& out,
               std::ostream& err) {
  ReplayOptions opts;
  bool haveDir = false, haveScreen = false, haveScript = false, optionsEnd = false;
  std::string script;
  auto bad = [&](const std::string& what) {
    err << "zq-vudavu-replay: " << what
        << " (usage: zq-vudavu-replay [--dir DIR] [--screen WxH] [SCRIPT])\n";
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (!optionsEnd && (a == "--help" || a == "-h")) {
      out << Usage();
      return 0;
    } else if (!optionsEnd && a == "--") {
      // From here on even a word that looks like an option is taken as the script.
      optionsEnd = true;
    } else if (!optionsEnd && a == "--dir") {
      if (haveDir) return bad("--dir given twice");
      // An empty name is refused because an empty folder means a temporary one further on.
      if (i + 1 >= argc || argv[i + 1][0] == 0) return bad("--dir needs a folder");
      opts.dir = argv[++i];
      haveDir = true;
    } else if (!optionsEnd && a == "--screen") {
      if (haveScreen) return bad("--screen given twice");
      if (i + 1 >= argc) return bad("--screen needs WxH");
      const std::string s = argv[++i];
      if (!ParseScreen(s, opts.screenW, opts.screenH)) return bad("bad screen size \"" + s + "\"");
      haveScreen = true;
    } else {
      if (haveScript) return bad("more than one script: \"" + a + "\"");
      // The argument is the script's text itself, not the name of a file.
      script = a;
      haveScript = true;
    }
  }
  // Asks the flag, not the text: an empty script argument is a valid script and must not make the
  // program wait on standard input.
  if (!haveScript) {
    script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return RunReplay(script, opts, out, err);
}

}  // namespace zq::replay
