// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The key-stream fuzzer's decoder and checker: a fuzz input becomes a key
// script, and the script is played into the program with every invariant
// checked after every event. The unit tests replay the seeds through it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "replay/Replay.h"

namespace zq::fuzzkeys {

struct Step {
  replay::Token token;
  int fromEnd = -1;  // a {select:} counted back from the tape's last line
};

// The events an input stands for, as the runner would read them.
std::vector<Step> Decode(const uint8_t* data, size_t size);

// A token as the runner reads it, for the script a violation prints.
std::string ScriptText(const replay::Token& t);

struct RunOptions {
  // Called after every event, before the check: tests corrupt the state here
  // to see that the check notices.
  std::function<void(replay::ReplaySession&, const replay::Token&, size_t step)> tamper;
};

// Plays one input; the first violation with the script that shows it, or
// empty.
std::string Run(const uint8_t* data, size_t size, const RunOptions& options = {});

}  // namespace zq::fuzzkeys
