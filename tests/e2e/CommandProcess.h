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
  // Only reads text: safe in the child.
  const int fd = open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// In the child: a small disk of its own at `folder`, without needing root (a user namespace
// maps the user to root within it when the user is not root already). The texts are made
// before the fork: a child of a process with threads must not allocate.
struct SmallDisk {
  std::string folder, size, uidMap, gidMap;
};

inline bool MountSmallDisk(const SmallDisk& disk) {
  if (geteuid() != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    WriteProcFile("/proc/self/setgroups", "deny");
    if (!WriteProcFile("/proc/self/uid_map", disk.uidMap) ||
        !WriteProcFile("/proc/self/gid_map", disk.gidMap))
      return false;
  } else if (unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return mount("tmpfs", disk.folder.c_str(), "tmpfs", 0, disk.size.c_str()) == 0;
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
  // The child's environment, made here: the leak checker of a sanitizer build would list its
  // suppressions on stderr.
  std::vector<std::string> envText;
  const char* lsan = getenv("LSAN_OPTIONS");
  envText.push_back(std::string("LSAN_OPTIONS=") + (lsan && *lsan ? lsan + std::string(":") : "") +
                    "print_suppressions=0");
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("LSAN_OPTIONS=", 0) == 0) continue;
    bool replaced = false;
    for (const auto& [name, value] : options.env)
      if (entry.rfind(name + "=", 0) == 0) replaced = true;
    if (!replaced) envText.push_back(entry);
  }
  for (const auto& [name, value] : options.env) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  const SmallDisk disk{options.tmpfsAt, "size=" + std::to_string(options.tmpfsBytes) + ",mode=0700",
                       "0 " + std::to_string(geteuid()) + " 1\n",
                       "0 " + std::to_string(getegid()) + " 1\n"};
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
    if (!disk.folder.empty() && !MountSmallDisk(disk)) _exit(125);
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
    execve(command.c_str(), raw.data(), envp.data());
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
