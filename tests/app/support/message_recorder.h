// Records the window's messages instead of showing boxes, answering each
// with OK.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/qt_window_services.h"

namespace korvane::testing {

struct MessageRecorder {
  explicit MessageRecorder(QtWindowServices& services) {
    services.SetAnswerer([this](std::string_view text, MessageButtons) {
      messages.emplace_back(text);
      return MessageAnswer::kOk;
    });
  }
  std::vector<std::string> messages;
};

}  // namespace korvane::testing
