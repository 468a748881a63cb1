#include "calc/TapeLine.h"

#include "lib/TextUtil.h"

namespace zq {

std::string FormatTapeLine(std::string_view mark, std::string_view number) {
  std::string line(mark.substr(0, 2));
  line += ' ';
  line += number;
  return line;
}

TTapeLine ParseTapeLine(std::string_view line) {
  TTapeLine out;
  const std::string text(line);
  out.Number = WordOf(CopyFrom(text, 3), 1);
  out.Mark = CopyText(text, 1, 2);
  while (!out.Mark.empty() && out.Mark.back() == ' ') out.Mark.pop_back();
  return out;
}

bool TTapeLine::HoldsNumber() const {
  const std::string& s = Number;
  size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      digits = true;
    else if (s[i] == '.' && !point)
      point = true;
    else
      return false;
  }
  return digits;
}

}  // namespace zq
