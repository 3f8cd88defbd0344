// A first argument that names no subcommand: the message that names the
// nearest one, so that a typo such as "rn" is not taken for a missing
// subcommand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

// The edit distance of two words (insertions, deletions, substitutions and
// swaps of neighbouring letters each count one).
int EditDistance(std::string_view a, std::string_view b);

// "" when word is one of names; else "'rn' is not a command; did you mean
// 'run'?" when one name is within two edits (and fewer edits than the
// word has letters), or "'xyz' is not a command; the commands are run,
// fit, ...".
std::string UnknownCommandMessage(std::string_view word, const std::vector<std::string>& names);

}  // namespace korvane::cli
