// korvane-cli run as a separate process, as a user runs it: standard input
// closed, the exit status, standard output and standard error kept.
// Header-only: the program's path comes from the test's KORVANE_BINARY_DIR.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_case.h"

namespace korvane::testing {

inline const std::string kCli = std::string(KORVANE_BINARY_DIR) + "/bin/korvane-cli";

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs korvane-cli with the arguments, in the folder `where` when one is
// given (folders then named relative to it, as a user names them); its
// output streams go to files of the scratch folder.
inline CliResult RunCli(const std::string& arguments, const TempCase& scratch,
                        const std::string& where = {}) {
  const std::string outFile = scratch.Path("cli.out").string();
  const std::string errFile = scratch.Path("cli.err").string();
  const std::string command = (where.empty() ? std::string() : "cd " + where + " && ") + kCli +
                              " " + arguments + " </dev/null >" + outFile + " 2>" + errFile;
  CliResult result;
  const int raw = std::system(command.c_str());
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = scratch.Read("cli.out");
  result.err = scratch.Read("cli.err");
  return result;
}

}  // namespace korvane::testing
