// Any text reads as a finite number; only an integer part past the double
// range may fault, and then only with an overflow.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/NumText.h"
#include "platform/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const double value = zq::TextToFloat(text);
    if (!std::isfinite(value)) abort();
  } catch (const zq::EOverflow&) {
  } catch (...) {
    abort();
  }
  return 0;
}
