#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace korvane::cli {

// The version line of `korvane-cli --version`: the program, the project's
// version and the commit it was built from.
std::string VersionLine();

// Adds to the help of korvane-cli and of its subcommands what the options
// do not tell: the exit statuses, the files a command reads and writes, and
// examples. The man page is made from these texts, so they are written as
// help2man reads them ("Files:" and "Examples:" paragraphs, examples
// indented behind "$ ").
void AddHelpFooters(CLI::App& app);

}  // namespace korvane::cli
