// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program on the headless backend, started in a given folder as the
// desktop starts it, changing and saving its tape and its settings over and
// over until it is killed. It tells the test through a pipe how far it got:
//   A <hex> / B <hex>  the settings file after each of the two resizes it uses
//   R                  ready: started, nothing saved since
//   T <v> / t <v> <i>  tape version v: save begins / save done, the file's
//                      inode then <i> (the same after a save in place)
//   i <v>              settings of version v written
//   E <text>           an error box opened (it exits at once)
// Usage: crash_child <folder> <versions, 0: until killed> <pipe fd> [blank|cut|wide]
// With "blank" each version adds one empty line instead of a calculation,
// as a show of the window does; with "wide" each is 300 calculations, more
// than a page of the file. With "cut" it waits after R until another
// program has cut the tape file short, then goes on.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ProgramSession.h"
#include "app/ZQLask_U.h"
#include "lib/ProgramFiles.h"
#include "platform/Files.h"
#include "platform/Keys.h"
#include "platform/headless/Headless.h"

namespace {

int pipeFd = -1;

void Say(const std::string& message) {
  const std::string line = message + "\n";
  const char* p = line.data();
  size_t n = line.size();
  while (n > 0) {
    const ssize_t w = ::write(pipeFd, p, n);
    if (w <= 0) _exit(4);  // the test is gone
    p += w;
    n -= static_cast<size_t>(w);
  }
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

void Type(zq::TForm& form, const std::string& keys) {
  for (char c : keys) {
    const zq::KeyStroke k = zq::KeyForChar(c);
    form.UserKey(k.key, k.shift, k.ch);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zq;
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s <folder> <versions> <pipe fd> [blank|cut|wide]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const long versions = std::strtol(argv[2], nullptr, 10);
  pipeFd = static_cast<int>(std::strtol(argv[3], nullptr, 10));
  const bool blank = argc == 5 && std::string(argv[4]) == "blank";
  const bool cut = argc == 5 && std::string(argv[4]) == "cut";
  const bool wide = argc == 5 && std::string(argv[4]) == "wide";

  HeadlessBackend backend;
  backend.onBox = [](const HeadlessBackend::Box& box) {
    Say("E " + box.caption + ": " + box.text);
    _exit(3);
  };
  ProgramSession session(backend, dir);
  session.Start();
  TLaskinForm& form = *session.Form();

  // Two widths taken in turn, so every settings write changes the file.
  const int widths[2] = {300, 340};
  const int height = form.Height();
  for (int n = 0; n < 2; ++n) {
    form.UserResize(widths[n], height);
    std::string ini;
    if (!files::ReadWholeFile(IniFileName(), ini)) {
      Say("E no settings file after a resize");
      _exit(3);
    }
    Say(std::string(n == 0 ? "A " : "B ") + Hex(ini));
  }
  Say("R");
  if (cut) {
    struct stat st {};
    const off_t loaded = ::stat(TapeFileName.c_str(), &st) == 0 ? st.st_size : -1;
    for (int waited = 0; ::stat(TapeFileName.c_str(), &st) == 0 && st.st_size == loaded; ++waited) {
      if (waited == 20000) {
        Say("E the tape was never cut");
        _exit(3);
      }
      ::usleep(1000);
    }
  }
  for (long v = 1; versions == 0 || v <= versions; ++v) {
    const std::string version = std::to_string(v);
    if (blank)
      form.ListBox->Items.Add("");
    else
      for (int n = 0; n < (wide ? 300 : 1); ++n) Type(form, "1+");
    Say("T " + version);
    form.DoDeactivate();
    struct stat st {};
    Say("t " + version + " " +
        std::to_string(::stat(TapeFileName.c_str(), &st) == 0 ? st.st_ino : 0));
    form.UserResize(widths[v % 2 == 1 ? 0 : 1], height);
    Say("i " + version);
  }
  // Nothing else is written: the settings stay as the last resize left them.
  _exit(0);
}
