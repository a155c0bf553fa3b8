/*
 * Opens definition files with retries and reads them, undoing the scrambling when it is switched
 * on. OpenReportFile answers an open ReportFile, SetScrambledFile sets the process-wide state and
 * key, and kwFileRead passes each raw read through Decrypt. Each such read is one unit: positions
 * and carry start afresh, so a scrambled unit must be read with the same length it was written
 * with.
 */
#include "core/ReportFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/ErrorReporting.h"
#include "core/LanguageLibrary.h"
#include "core/kwIniFileSpec.h"
#include "platform/rdd/FileNames.h"

namespace kw {

namespace {

constexpr int kOpenAttempts = 6;
constexpr double kRetryWait = 0.25;  // WaitFor units: 0.25 x 10 s = 2.5 s

struct ScrambleStateData {
  bool on = false;
  std::string key;  // taken once per read, not once per unit
};

ScrambleStateData& ScrambleState() {
  static ScrambleStateData state;
  return state;
}

Sleeper& CurrentSleeper() {
  static Sleeper sleeper;
  return sleeper;
}

uint64_t TickMs() {
  using namespace std::chrono;
  // The steady clock is unaffected by changes of the system time; its ticks compare only with each
  // other.
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr std::array<const char*, 7> kSignatures = {
    "REZ_V01.000_RPT_FILE", "REZ_V01.001_RPT_FILE", "REZ_V01.002_RPT_FILE", "REZ_V01.003_RPT_FILE",
    "REZ_V01.004_RPT_FILE", "REZ_V02.000_RPT_FILE", "REZ_V02.001_RPT_FILE",
};

}  // namespace

ReportFile::ReportFile(const std::string& path) : name_(path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  // Opening a folder as a stream can succeed on POSIX systems, so anything but a regular file is
  // refused first, with errno set for the caller's message.
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return;
  }
  in_.open(path, std::ios::binary);
  if (!in_) {
    if (errno == 0) errno = EACCES;
    return;
  }
  // The size is fixed at opening; bytes appended later are not read.
  size_ = static_cast<uint64_t>(st.st_size);
  open_ = true;
}

void ReportFile::Close() {
  if (open_) in_.close();
  open_ = false;
}

uint64_t ReportFile::Position() {
  if (!open_ || !in_) return size_;
  // The stored position holds until Stream() hands the stream out; then the stream is asked once.
  // A reader of raw blocks must therefore call Stream() again for each block rather than keep the
  // reference.
  if (dirty_) {
    std::streamoff at = in_.tellg();
    // A failed tellg answers -1, which counts as the end, so Remaining becomes 0.
    pos_ = at < 0 ? size_ : static_cast<uint64_t>(at);
    dirty_ = false;
  }
  return pos_;
}

uint64_t ReportFile::Remaining() {
  uint64_t at = Position();
  return size_ > at ? size_ - at : 0;
}

std::string ReportFile::ReadRaw(size_t n) {
  if (!open_ || !in_) return {};
  // Never more than the file holds, so a huge count cannot make a huge buffer.
  size_t want = static_cast<size_t>(std::min<uint64_t>(n, Remaining()));
  std::string out(want, '\0');
  // The request stops at the known size, so reading exactly to the end leaves the stream good.
  in_.read(out.data(), static_cast<std::streamsize>(want));
  out.resize(static_cast<size_t>(in_.gcount()));
  // Correct only because Remaining() above has already brought pos_ up to date.
  pos_ += out.size();
  return out;
}

Sleeper SetReportFileSleeper(Sleeper sleeper) {
  Sleeper previous = std::move(CurrentSleeper());
  CurrentSleeper() = std::move(sleeper);
  return previous;
}

uint64_t WaitFor(double n) {
  uint64_t t0 = TickMs();
  double ms = n * 10000.0;
  // Clamped to the range of 32 bits: 0.25 gives 2500 ms, a negative or NaN count gives 0.
  auto d = static_cast<uint32_t>(ms > 0 ? (ms < 4294967295.0 ? ms : 4294967295.0) : 0);
  if (CurrentSleeper())
    CurrentSleeper()(std::chrono::milliseconds(d));
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(d));
  return t0 + d;
}

std::unique_ptr<ReportFile> OpenReportFile(const std::string& name, int /*mode*/) {
  std::unique_ptr<ReportFile> file;
  int err = ENOENT;
  // An empty name skips the loop and is reported with the ENOENT set above.
  if (!name.empty()) {
    std::string path = rdd::ToPosixName(name);
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
      // No wait comes before the first attempt, so a lasting failure costs five waits, 12.5 s in
      // all.
      if (attempt > 1) WaitFor(kRetryWait);
      file = std::make_unique<ReportFile>(path);
      if (file->IsOpen()) return file;
      // Copied at once, because later calls may change errno before the message is built.
      err = errno;
      if (err == ENOENT) {
        // Names written on a case-blind system: try the file that matches without case.
        std::string resolved = rdd::ResolveFileName(name);
        if (resolved != path) {
          file = std::make_unique<ReportFile>(resolved);
          if (file->IsOpen()) return file;
          err = errno;
        }
      }
    }
  }
  ErrorMsg(nullptr, kwLangString(4058),
           kwLangString(4054) + name + "\r[" + std::strerror(err) + "]");
  return nullptr;
}

bool ScrambledFile() {
  return ScrambleState().on;
}

bool SetScrambledFile(bool on) {
  bool previous = ScrambleState().on;
  ScrambleState().on = on;
  ScrambleState().key = on ? odbc_key2() : std::string();
  // The answer lets a caller put the former state back; turning it on again takes the key anew.
  return previous;
}

std::string kwFileRead(ReportFile& file, size_t count) {
  std::string bytes = file.ReadRaw(count);
  return ScrambleState().on ? Decrypt(bytes, ScrambleState().key) : bytes;
}

// Adds the carry, the position and every key byte to each byte modulo 256; the number of wraps is
// the carry into the next byte. With the one-byte key 200, "AA" (65, 65) goes 65 + 1 + 200 = 266,
// giving 10 and carry 1, then 1 + 65 + 2 + 200 = 268, giving 12.
std::string Encrypt(std::string_view text, std::string_view key) {
  std::string out(text.size(), '\0');
  unsigned carry = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Positions count from 1 and wrap at 32 bits like the carry arithmetic they feed.
    uint64_t v = carry + static_cast<unsigned char>(text[i]) + (i + 1);
    carry = 0;
    // The position term alone can exceed a byte in long units: fold it before the key steps.
    carry += static_cast<unsigned>(v / 256);
    v %= 256;
    for (unsigned char k : key) {
      v += k;
      if (v >= 256) {
        carry += static_cast<unsigned>(v / 256);
        v %= 256;
      }
    }
    out[i] = static_cast<char>(v);
  }
  return out;
}

// Subtracts what Encrypt added and counts the borrows, which equal its carries. With key 200, byte
// 10 goes 10 - 1 - 200 = -191, giving 65 and carry 1; byte 12 goes 12 - 1 - 2 - 200 = -191, giving
// 65 again.
std::string Decrypt(std::string_view text, std::string_view key) {
  std::string out(text.size(), '\0');
  unsigned carry = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int64_t v = static_cast<int64_t>(static_cast<unsigned char>(text[i])) - carry -
                static_cast<int64_t>(i + 1);
    carry = 0;
    if (v < 0) {
      // Rounds up to the fewest wraps that reach 0 or more: -256 needs one, -257 needs two.
      int64_t wraps = (-v + 255) / 256;
      v += wraps * 256;
      carry += static_cast<unsigned>(wraps);
    }
    for (unsigned char k : key) {
      v -= k;
      while (v < 0) {
        v += 256;
        ++carry;
      }
    }
    out[i] = static_cast<char>(v);
  }
  return out;
}

std::string BuiltInScrambleKey() {
  // Built from pieces at run time so the key does not stand whole in the binary's strings.
  const char first[] = {'K', 'w', 0};
  const char second[] = {'9', 0};
  std::string key(first);
  key += static_cast<char>(0x23);
  key += second;
  for (int code : {0x71, 0x2A, 0x5E, 0x33, 0x7E, 0x21}) key += static_cast<char>(code);
  return key;
}

std::string odbc_key2() {
  std::string configured = kwIniFileSpec::Engine().GetString("Engine", "ScrambleKey");
  return configured.size() == 10 ? configured : BuiltInScrambleKey();
}

bool IsKnownSignature(std::string_view header) {
  for (const char* s : kSignatures)
    if (header == s) return true;
  return false;
}

bool IsPlainHeader(std::string_view header) {
  return header.size() >= 2 && header[0] == 'R' && header[1] == 'E';
}

bool ValidReportFile(const std::string& name) {
  std::unique_ptr<ReportFile> file = OpenReportFile(name, 0);
  if (!file) return false;
  // Read raw whatever the scramble state, so a file with a scrambled header fails this check.
  std::string header = file->ReadRaw(20);
  file->Close();
  if (IsKnownSignature(header)) return true;
  ErrorMsg(nullptr, kwLangString(4056), kwLangString(4057));
  return false;
}

bool ValidDir(const std::string& drive, const std::string& dir) {
  if (drive.empty() || dir.empty()) return false;
  std::error_code ec;
  // With the error code, a path that cannot be examined answers false instead of throwing.
  return std::filesystem::is_directory(rdd::ResolveFileName(drive + dir), ec);
}

int32_t LSlen(std::string_view text) {
  return static_cast<int32_t>(text.size());
}

}  // namespace kw
