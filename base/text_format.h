// printf-style formatting into strings of any length.
#pragma once

#include <cstdarg>
#include <string>

namespace korvane {

// Appends the formatted text to `text`.
void StringAppendV(std::string& text, const char* format, va_list args);
__attribute__((format(printf, 2, 3))) void StringAppendF(std::string& text, const char* format,
                                                         ...);

// The formatted text.
__attribute__((format(printf, 1, 2))) std::string StringPrintf(const char* format, ...);

}  // namespace korvane
