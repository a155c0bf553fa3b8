// Small pieces shared by the fuzz targets: a private temporary file to hand the input to a
// reader of files, the record framing that lets mutations reach field values, and a reader that
// takes typed values off the input (zeros once it runs out).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzzinput {

// Removes the given file or folder when the process ends (libFuzzer ends a timed run by exit),
// so that runs leave nothing behind in the temporary folder.
inline void RemoveAtExit(const std::string& path) {
  struct Made {
    std::vector<std::string> paths;
    ~Made() {
      std::error_code ec;
      for (const std::string& p : paths) std::filesystem::remove_all(p, ec);
    }
  };
  static Made made;
  if (std::find(made.paths.begin(), made.paths.end(), path) == made.paths.end())
    made.paths.push_back(path);
}

// <temp>/<stem><pid><ext>, so that targets run side by side keep apart; removed at exit.
inline std::string TempPath(const std::string& stem, const std::string& ext = "") {
  std::string path =
      (std::filesystem::temp_directory_path() / (stem + std::to_string(getpid()) + ext)).string();
  RemoveAtExit(path);
  return path;
}

// A new private folder <temp>/<stem>XXXXXX, removed at exit.
inline std::string TempFolder(const std::string& stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) std::abort();
  RemoveAtExit(pattern);
  return pattern;
}

// Replaces the file at path with the bytes.
inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Splits the bytes at newlines into records, each led by its first two bytes as its version,
// and frames each as stored: version, a five-digit length, then the rest.
inline std::string FrameRecords(const std::string& bytes) {
  std::string framed;
  size_t at = 0;
  while (at <= bytes.size()) {
    size_t nl = bytes.find('\n', at);
    if (nl == std::string::npos) nl = bytes.size();
    std::string rec = bytes.substr(at, nl - at);
    std::string version = rec.substr(0, std::min<size_t>(2, rec.size()));
    version.resize(2, ' ');
    const std::string payload = rec.size() > 2 ? rec.substr(2) : std::string();
    char len[8];
    std::snprintf(len, sizeof len, "%5zu", payload.size() % 100000);
    framed += version + len + payload;
    at = nl + 1;
  }
  return framed;
}

// Takes values off the front of the input.
struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  // Four bytes, most significant first.
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<int32_t>(v);
  }
  // The next eight bytes (or what is left) as a double, any bit pattern.
  double Number() {
    double d = 0;
    size_t k = n < sizeof d ? n : sizeof d;
    std::memcpy(&d, p, k);
    p += k;
    n -= k;
    return d;
  }
  // A number in the 32-bit range (any other double would be undefined to convert).
  int32_t Long() {
    const double d = Number();
    return d > -2147483648.0 && d < 2147483648.0 ? static_cast<int32_t>(d) : 0;
  }
  // A length byte (below 32) and that many bytes.
  std::string Text() {
    size_t len = Byte() % 32;
    if (len > n) len = n;
    std::string s(reinterpret_cast<const char*>(p), len);
    p += len;
    n -= len;
    return s;
  }
};

}  // namespace fuzzinput
