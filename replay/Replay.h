// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The key-script runner: plays a script of keys and user actions into the
// program on the headless backend and prints what a person would see.
//
// One session at a time: the program lives in the platform's globals
// (Application, LaskinForm), so sessions must not overlap.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

namespace zq {
class HeadlessBackend;
class ProgramSession;
class TLaskinForm;
namespace test {
class TempFolder;
}
}  // namespace zq

namespace zq::replay {

enum class TokenKind {
  Key,     // key, shift, ch
  Click,   // text: component name
  Select,  // a: line
  DblClick,
  RClick,  // a, b: client point
  Clip,    // text: clipboard text (1252)
  Export,  // text: the path to save the tape to (file-system bytes)
  Answer,  // a: IDOK / IDCANCEL
  Minimize,
  Maximize,
  Restore,
  Resize,  // a, b: width, height
  Move,    // a, b: left, top
  Tray,    // a: mouse message
  Deactivate,
  Activate,
  Close,
  Restart,
  Clock,    // a, b, c, d: hours, minutes, seconds, hundredths
  Correct,  // text: the number the line editor is given (1252)
  Dump,
  Session,  // a: the tape's lines at the start, b: 1 the adding-machine mode
};

struct Token {
  TokenKind kind = TokenKind::Key;
  size_t pos = 0;      // 1-based character position in the script
  std::string source;  // the token as written (UTF-8)
  uint16_t key = 0;
  TShiftState shift = 0;
  char ch = 0;
  std::string text;
  int a = 0, b = 0, c = 0, d = 0;
};

struct ParseError {
  size_t pos = 0;      // 1-based character position of the token
  std::string source;  // the offending token as written (raw bytes)
  std::string reason;
};

// Reads the whole script; on the first malformed token returns false with
// the error and leaves tokens holding what came before it.
bool ParseScript(std::string_view utf8, std::vector<Token>& tokens, ParseError& error);
// The one line that names a malformed token (no line end).
std::string FormatParseError(const ParseError& error);

// A key code with scShift, scCtrl and scAlt as a script writes it: "{Ctrl+Ins}".
std::string KeyToken(int shortCut);
// The command line's help, its key list made from the window's commands.
std::string Usage();

// The menu item names a {click:NAME} may use.
const std::vector<std::string>& MenuItemNames();

class ReplaySession;

struct ReplayOptions {
  std::string dir;  // stands in for the executable's folder; empty: a new temporary one
  int screenW = 1920;
  int screenH = 1080;
  // Called after every token of the script, played or ignored.
  std::function<void(ReplaySession&, const Token&)> onEvent;
};

// What a state print shows, as 1252 text; for invariant checks.
struct ReplayState {
  std::vector<std::string> tape;
  std::string total;
  std::string entry;
  bool tapeMode = false;
  int decimals = -1;        // -2: no decimals item checked
  int checkedDecimals = 0;  // how many of the decimals items are checked
  int font = 0;
  std::string focus;   // entry, tape, other
  std::string window;  // normal, minimized, maximized, hidden
  int left = 0, top = 0, width = 0, height = 0;
};

class ReplaySession {
 public:
  // The folder must exist; without one a new temporary folder is made
  // (std::runtime_error when it cannot be) and removed with the session.
  // Output (boxes, state prints) goes to out.
  ReplaySession(const ReplayOptions& options, std::ostream& out);
  ~ReplaySession();  // Close() when still started
  ReplaySession(const ReplaySession&) = delete;
  ReplaySession& operator=(const ReplaySession&) = delete;

  // Starts the program as the desktop does; a no-op when started.
  void Start();
  // Plays one token. False when it was ignored: the program has closed.
  bool Play(const Token& token);
  // The state print.
  void Dump();
  void Dump(std::ostream& out);
  // Closes as by the title-bar button unless closed already, then ends
  // the program and the platform; the files are written.
  void Close();

  bool Started() const;
  // Started and its main window not closed.
  bool Running() const;
  ReplayState State() const;
  HeadlessBackend& Backend() { return *backend_; }
  TLaskinForm* Form() const;
  const std::string& Dir() const { return dir_; }
  const ReplayOptions& Options() const { return options_; }

 private:
  void NewBackend();
  void PlaySession(const Token& t);

  ReplayOptions options_;
  std::unique_ptr<test::TempFolder> folder_;  // without a folder of the caller's
  std::string dir_;
  std::ostream& out_;
  std::unique_ptr<HeadlessBackend> backend_;
  std::unique_ptr<ProgramSession> program_;
  bool sessionSeen_ = false;
};

// Plays one token as the session plays it, into a program already running
// over this backend: the clipboard, the answers and the clock reach the
// backend; the other actions reach the window, when there is one that has not
// closed (form; false otherwise). {restart} and {dump} need a session: false.
bool PlayToken(HeadlessBackend& backend, TLaskinForm* form, const Token& token);

// Parses, then plays the whole script and ends the program: 0 after the
// script ran, 2 for a malformed script or option (one line on err, nothing
// played, no files touched).
int RunReplay(const std::string& script, const ReplayOptions& options, std::ostream& out,
              std::ostream& err);

// The command line: zq-vudavu-replay [--dir DIR] [--screen WxH] [SCRIPT].
// Reads the script from in when none is given.
int ReplayMain(int argc, const char* const* argv, std::istream& in, std::ostream& out,
               std::ostream& err);

// A 1252 text as one UTF-8 line: control characters as \xNN; a message
// box's text may show its line feeds as \n.
enum class LineFeeds { AsHex, AsN };
std::string ShowText(std::string_view bytes, LineFeeds lineFeeds = LineFeeds::AsHex);

}  // namespace zq::replay
