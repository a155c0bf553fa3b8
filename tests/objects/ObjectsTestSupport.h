// Shared pieces of the report-object tests: object records written to a scratch file and
// opened as a definition file, a device context that logs the calls the objects make, and a
// device made of test contexts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/ReportFile.h"
#include "objects/ObjectInterfaces.h"
#include "platform/gdi/MeasureDC.h"

namespace objtest {

// A record as the definition file frames it: a 2-byte version, a 5-byte length and the fields
// joined with chr(1).
inline std::string Record(int version, const std::vector<std::string>& fields) {
  std::string payload;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) payload += '\x01';
    payload += fields[i];
  }
  char head[16];
  std::snprintf(head, sizeof head, "%2d%5zu", version, payload.size());
  return head + payload;
}

// Bytes written to a scratch file and opened for reading.
class ScratchReport {
 public:
  explicit ScratchReport(const std::string& bytes) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("kwobj_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + ".rpt");
    std::ofstream(path_, std::ios::binary) << bytes;
    file_ = std::make_unique<kw::ReportFile>(path_.string());
  }
  ~ScratchReport() {
    file_.reset();
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  kw::ReportFile& file() { return *file_; }
  kw::ObjectReadArgs Args(double h = 1, double v = 1, int32_t yOffset = 0) {
    return kw::ObjectReadArgs{*file_, nullptr, h, v, yOffset, {}, {}, {}, 0};
  }

 private:
  std::filesystem::path path_;
  std::unique_ptr<kw::ReportFile> file_;
};

// One logged call.
struct Call {
  std::string name;
  std::vector<int> args;
  std::string text;
};

// A measuring context (96 ppi) that logs the calls the layout and the objects make on it.
class LogDC : public gdi::MeasureDC {
 public:
  LogDC() : gdi::MeasureDC(Caps()) {}
  static gdi::DeviceCaps Caps() {
    gdi::DeviceCaps c;
    c.width = 2000;
    c.height = 2000;
    return c;
  }
  bool MoveToEx(int x, int y, gdi::POINT* old = nullptr) override {
    calls.push_back({"MoveToEx", {x, y}, {}});
    return gdi::MeasureDC::MoveToEx(x, y, old);
  }
  bool ExtTextOut(int x, int y, std::uint32_t o, const gdi::RECT* r, const char* s, int n,
                  const int* dx) override {
    calls.push_back({"ExtTextOut", {static_cast<int>(o)}, std::string(s, n)});
    return gdi::MeasureDC::ExtTextOut(x, y, o, r, s, n, dx);
  }
  bool SetTextJustification(int extra, int count) override {
    if (extra || count) calls.push_back({"SetTextJustification", {extra, count}, {}});
    return gdi::MeasureDC::SetTextJustification(extra, count);
  }
  gdi::COLORREF SetTextColor(gdi::COLORREF c) override {
    calls.push_back({"SetTextColor", {static_cast<int>(c)}, {}});
    return gdi::MeasureDC::SetTextColor(c);
  }
  bool GdiComment(std::uint32_t size, const void* data) override {
    Call c{"GdiComment", {}, {}};
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::uint32_t i = 0; i + 4 <= size; i += 4)
      c.args.push_back(static_cast<int>(b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) |
                                        (static_cast<unsigned>(b[i + 3]) << 24)));
    calls.push_back(c);
    return true;
  }
  std::vector<Call> Named(const std::string& name) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.name == name) out.push_back(c);
    return out;
  }
  std::string Drawn() const {
    std::string s;
    for (const Call& c : calls)
      if (c.name == "ExtTextOut") s += c.text + "|";
    return s;
  }
  std::vector<Call> calls;
};

}  // namespace objtest
