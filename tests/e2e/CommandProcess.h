// The kwreport command as a child process of the test: its arguments passed as they are (no
// shell), its environment and file-size limit set, its stdout and stderr captured, and a hook
// that runs while it is under way (to send it a signal).
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kw::e2e {

struct CommandRun {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out, err;
};

struct CommandOptions {
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
  long fileSizeLimit = 0;                                // RLIMIT_FSIZE in bytes; 0: none
  // A tmpfs of tmpfsBytes mounted over this folder for the child alone (a mount namespace of
  // its own); a system that allows none ends the child with status 125.
  std::string tmpfsAt;
  long tmpfsBytes = 0;
  // Runs once the child started, with its pid; the child is waited for afterwards.
  std::function<void(pid_t)> whileRunning;
  int timeoutSeconds = 20;  // the child is killed (status 128 + 9) past this
};

inline bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// In the child: a small disk of its own at `folder`, without needing root (a user namespace
// maps the user to root within it when the user is not root already).
inline bool MountSmallDisk(const std::string& folder, long bytes) {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (uid != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    WriteProcFile("/proc/self/setgroups", "deny");
    if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
      return false;
  } else if (unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string size = "size=" + std::to_string(bytes) + ",mode=0700";
  return mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `command` with `args` in folder `dir`; stdout and stderr go through files in dir.
inline CommandRun RunCommandIn(const std::string& dir, const std::string& command,
                               const std::vector<std::string>& args,
                               const CommandOptions& options = {}) {
  const std::string outFile = dir + "/.command-stdout", errFile = dir + "/.command-stderr";
  std::vector<std::string> argv{command};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    if (!options.tmpfsAt.empty() && !MountSmallDisk(options.tmpfsAt, options.tmpfsBytes))
      _exit(125);
    // The leak checker of a sanitizer build would list its suppressions on stderr.
    setenv("LSAN_OPTIONS", "print_suppressions=0", 0);
    if (options.fileSizeLimit > 0) {
      // Writing past the limit then fails with EFBIG instead of ending the process.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                   static_cast<rlim_t>(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The test runner's own blocked signals must not reach the command blocked.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(command.c_str(), raw.data());
    _exit(127);
  }
  CommandRun run;
  if (pid < 0) return run;
  if (options.whileRunning) options.whileRunning(pid);
  int raw_status = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  while (waitpid(pid, &raw_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &raw_status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.status = WIFEXITED(raw_status)     ? WEXITSTATUS(raw_status)
               : WIFSIGNALED(raw_status) ? 128 + WTERMSIG(raw_status)
                                         : -1;
  run.out = ReadWhole(outFile);
  run.err = ReadWhole(errFile);
  unlink(outFile.c_str());
  unlink(errFile.c_str());
  return run;
}

}  // namespace kw::e2e
