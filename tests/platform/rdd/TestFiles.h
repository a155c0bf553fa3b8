// Test helpers: a scratch folder per test and a writer of raw DBF bytes for the variants our
// own writer does not produce (FoxPro binary columns, dBase IV memos, Clipper long text).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace rddtest {

class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rddtestXXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct RawField {
  std::string name;
  char type;
  int length;
  int decimals = 0;
  uint8_t flags = 0;
};

inline void PutLE(std::string& s, size_t at, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutBE(std::string& s, size_t at, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) s[at + i] = static_cast<char>((v >> (8 * (n - 1 - i))) & 0xFF);
}
inline std::string LE(uint64_t v, int n) {
  std::string s(n, '\0');
  PutLE(s, 0, v, n);
  return s;
}

// A DBF file: header, descriptors, records (each the bytes after the deletion flag, padded or cut
// to the record length; a leading '*' in deleted marks the record deleted).
inline std::string RawDbf(uint8_t version, const std::vector<RawField>& fields,
                          const std::vector<std::string>& records,
                          const std::vector<bool>& deleted = {}, uint8_t codePage = 0x03,
                          size_t backlink = 0) {
  size_t recLen = 1;
  for (const auto& f : fields) recLen += static_cast<size_t>(f.length);
  size_t headerLen = 32 + 32 * fields.size() + 1 + backlink;
  std::string h(headerLen, '\0');
  h[0] = static_cast<char>(version);
  h[1] = 125, h[2] = 6, h[3] = 1;
  PutLE(h, 4, records.size(), 4);
  PutLE(h, 8, headerLen, 2);
  PutLE(h, 10, recLen, 2);
  h[29] = static_cast<char>(codePage);
  size_t offset = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    size_t p = 32 + 32 * i;
    const auto& f = fields[i];
    for (size_t k = 0; k < f.name.size() && k < 10; ++k) h[p + k] = f.name[k];
    h[p + 11] = f.type;
    PutLE(h, p + 12, offset, 4);
    h[p + 16] = static_cast<char>(f.length & 0xFF);
    h[p + 17] = static_cast<char>(f.type == 'C' ? (f.length >> 8) : f.decimals);
    h[p + 18] = static_cast<char>(f.flags);
    offset += static_cast<size_t>(f.length);
  }
  h[32 + 32 * fields.size()] = 0x0D;
  std::string out = h;
  for (size_t r = 0; r < records.size(); ++r) {
    std::string rec = records[r];
    rec.resize(recLen - 1, ' ');
    out += (r < deleted.size() && deleted[r]) ? '*' : ' ';
    out += rec;
  }
  out += '\x1A';
  return out;
}

// Python 3 with the Debian DBF modules, or "" when it is missing.
inline std::string SystemPython() {
  for (const char* p : {"/usr/bin/python3", "/usr/local/bin/python3"})
    if (std::filesystem::exists(p)) return p;
  return {};
}

}  // namespace rddtest
