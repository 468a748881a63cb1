// The desktop program reads the font configuration on a thread of its own
// from its very start, while Qt sets itself up; Qt then finds it read.
#include <fontconfig/fontconfig.h>

#include <thread>

namespace {

struct EarlyFontConfig {
  EarlyFontConfig() : reader([] { FcInit(); }) {}
  ~EarlyFontConfig() { reader.join(); }
  std::thread reader;
};

const EarlyFontConfig early;

}  // namespace
