// The report definition file: opening with retries, plain and descrambling reads, the scramble
// functions and the stand-alone checks of a file's signature and of a folder.
//
// Scrambling is obfuscation, not protection: the key is fixed and ships with the library.
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace kw {

// An open definition file, read-only, read front to back.
class ReportFile {
 public:
  // Opens `path` (a regular file) for reading; IsOpen() tells whether it worked (errno
  // describes a failure).
  explicit ReportFile(const std::string& path);
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  bool IsOpen() const { return open_; }
  const std::string& Name() const { return name_; }
  // Bytes from the start, and bytes left to the end.
  uint64_t Position();
  uint64_t Remaining();
  // Reads up to n bytes (fewer at the end of the file; never more than Remaining()), plain.
  std::string ReadRaw(size_t n);
  // The stream itself, for readers of raw blocks (the device block); they leave it positioned
  // after what they read. A failed stream makes every later read short.
  std::istream& Stream() {
    dirty_ = true;
    return in_;
  }
  void Close();

 private:
  std::ifstream in_;
  std::string name_;
  uint64_t size_ = 0;
  uint64_t pos_ = 0;
  bool dirty_ = false;  // the stream was handed out: ask it where it stands
  bool open_ = false;
};

// How long one wait between open attempts takes, replaceable for tests (so no test sleeps).
using Sleeper = std::function<void(std::chrono::milliseconds)>;
// Installs the sleeper (an empty one restores the real sleep) and answers the previous one.
Sleeper SetReportFileSleeper(Sleeper sleeper);

// Opens the file for reading, with up to 6 attempts 2.5 s apart. When every attempt fails,
// shows a message box (4058 / 4054 + name + CR + "[" + the system's error text + "]") and
// answers null. An empty name fails at once. `mode` is the runtime's open mode; there are no
// share modes here, so every mode opens read-only. A name that does not exist as written is
// also sought case-insensitively.
std::unique_ptr<ReportFile> OpenReportFile(const std::string& name, int mode);
// Waits n x 10 s through the sleeper; answers the tick (ms) at which the wait ends.
uint64_t WaitFor(double n);

// The process-wide scramble state of the read in progress: while true, kwFileRead descrambles
// with the key taken (odbc_key2) when the state was turned on.
bool ScrambledFile();
bool SetScrambledFile(bool on);

// Reads up to `count` bytes (fewer at the end), descrambled when the scramble state is on.
std::string kwFileRead(ReportFile& file, size_t count);

// Scrambles / descrambles one unit with a key; both keep the length, and
// Decrypt(Encrypt(t, k), k) == t for every t and k.
std::string Encrypt(std::string_view text, std::string_view key);
std::string Decrypt(std::string_view text, std::string_view key);
// The 10-byte scramble key: ScrambleKey of section Engine in KWWIN.INI when that holds exactly
// 10 bytes, else the built-in key.
std::string odbc_key2();
// The built-in key.
std::string BuiltInScrambleKey();

// The seven signatures a definition file can start with.
bool IsKnownSignature(std::string_view header);
// A header is stored plain when it starts with the signature's two letters "RE".
bool IsPlainHeader(std::string_view header);

// True when the file starts with a known plain signature; otherwise a message box (4056 / 4057)
// and false. A file that cannot be opened answers false after the open message.
bool ValidReportFile(const std::string& name);
// True when both are non-empty and drive + dir names an existing folder.
bool ValidDir(const std::string& drive, const std::string& dir);
// The length of the text in bytes.
int32_t LSlen(std::string_view text);

}  // namespace kw
