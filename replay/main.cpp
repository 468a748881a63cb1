// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// zq-vudavu-replay: plays a key script into the program without a display.
#include <exception>
#include <iostream>

#include "replay/Replay.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  try {
    const int rc = zq::replay::ReplayMain(argc, argv, std::cin, std::cout, std::cerr);
    std::cout.flush();
    return rc;
  } catch (const std::exception& e) {
    // A fault the program's own handler never saw: not a result of the script.
    std::cout.flush();
    std::cerr << "zq-vudavu-replay: internal error: " << e.what() << '\n';
    return 1;
  }
}
