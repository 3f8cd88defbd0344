/*
 * Appends printf-style output to a std::string; both variadic functions go through StringAppendV,
 * which formats into a stack buffer and repeats the work only for longer results.
 */
#include "base/text_format.h"

#include <cstdio>

namespace korvane {

void StringAppendV(std::string& text, const char* format, va_list args) {
  char small[512];
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) return;
  // The count excludes the terminator, so 511 characters fit and 512 need the second pass.
  if (static_cast<size_t>(needed) < sizeof small) {
    text.append(small, static_cast<size_t>(needed));
    return;
  }
  const size_t start = text.size();
  text.resize(start + static_cast<size_t>(needed) + 1);
  // The first pass used up its copy, so this one needs another.
  va_copy(copy, args);
  std::vsnprintf(text.data() + start, static_cast<size_t>(needed) + 1, format, copy);
  va_end(copy);
  text.resize(start + static_cast<size_t>(needed));
}

void StringAppendF(std::string& text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  StringAppendV(text, format, args);
  va_end(args);
}

std::string StringPrintf(const char* format, ...) {
  std::string text;
  va_list args;
  va_start(args, format);
  StringAppendV(text, format, args);
  va_end(args);
  return text;
}

}  // namespace korvane
