// The case folder as the window names it: its absolute path with the
// platform's separators.
#pragma once

#include <QString>

#include "base/case_folder.h"

namespace korvane {

QString ShownFolder(const CaseFolder& folder);

}  // namespace korvane
