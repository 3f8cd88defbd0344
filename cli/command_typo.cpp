/*
 * Measures how far a mistyped word lies from each command name and words the reply: empty for a
 * known name, the nearest name when close enough, the full list otherwise.
 */
#include "cli/command_typo.h"

#include <algorithm>

namespace korvane::cli {

int EditDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment: three rows of the table suffice.
  const size_t n = b.size();
  std::vector<int> before(n + 1), previous(n + 1), current(n + 1);
  for (size_t j = 0; j <= n; ++j) previous[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = static_cast<int>(i);
    for (size_t j = 1; j <= n; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        // For "ab" against "ba" the cell at i = 2, j = 2 takes before[0] + 1 = 1, where two
        // substitutions would cost 2.
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // After both swaps previous holds the row just filled, and current holds the oldest one, to be
    // overwritten.
    before.swap(previous);
    previous.swap(current);
  }
  return previous[n];
}

std::string UnknownCommandMessage(std::string_view word, const std::vector<std::string>& names) {
  if (std::find(names.begin(), names.end(), word) != names.end()) return {};
  const std::string quoted = "'" + std::string(word) + "' is not a command; ";
  // At most two edits, and fewer than the word has letters: "x" is not a
  // typo of "fit".
  const std::string* nearest = nullptr;
  // The cast comes before the subtraction, so an empty word gives -1 and matches nothing; "rn"
  // gives 1.
  int best = std::min<int>(2, static_cast<int>(word.size()) - 1);
  for (const std::string& name : names) {
    const int distance = EditDistance(word, name);
    // A later name must be strictly nearer, so a tie goes to the earlier one.
    if (distance <= best && (nearest == nullptr || distance < best)) {
      nearest = &name;
      best = distance;
    }
  }
  if (nearest != nullptr) return quoted + "did you mean '" + *nearest + "'?";
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return quoted + "the commands are " + list;
}

}  // namespace korvane::cli
