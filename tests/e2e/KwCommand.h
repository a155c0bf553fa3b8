// The kwreport command run as a user runs it, in a folder of the test's: its exit status, its
// standard output and its standard error.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kw::e2e {

struct CommandOutcome {
  int status = -1;
  std::string out, err;
};

// Runs kwreport with `args` (shell words) in `dir`.
inline CommandOutcome RunKwCommand(const std::filesystem::path& dir, const std::string& args) {
  const std::string err = (dir / "stderr.txt").string();
  // Under the leak checker the command would list the suppressions it used on its stderr.
  const std::string command =
      std::string("cd '") + dir.string() +
      "' && LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0\" '" KW_COMMAND
      "' " +
      args + " 2>'" + err + "'";
  CommandOutcome o;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) o.out.append(buf.data(), n);
    const int raw = pclose(p);
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::ifstream in(err);
  o.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::filesystem::remove(err);
  return o;
}

}  // namespace kw::e2e
