// Shared pieces of the output-device tests: a printer catalogue set by hand, a scripted print
// dialog, and Windows settings and names blocks written byte by byte from their published
// layout (never through the code under test).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/PtrDevice.h"
#include "platform/gdi/PrinterRecordingSource.h"
#include "platform/gui/PrintDialog.h"

namespace kw::test {

// Two office printers (the laser is the default) and one that vanished after it was listed.
inline gdi::PrinterCapabilities LaserCaps() {
  gdi::PrinterCapabilities c;
  c.papers = {
      {9, "A4", 2100, 2970},
      {1, "Letter", 2159, 2794},
      {70, "A6", 1050, 1480},
      {66, "   A2 Poster Sheet With A Rather Long Descriptive Name For Tests  ", 4200, 5940}};
  c.bins = {{7, "Automatically Select"}, {4, "Manual Feed"}};
  c.minExtent = {500, 800};
  c.maxExtent = {4318, 5588};
  c.dpi = 300;
  c.defaultPaper = 9;
  return c;
}

inline gdi::PrinterCapabilities InkjetCaps() {
  gdi::PrinterCapabilities c;
  c.papers = {{1, "Letter", 2159, 2794}, {5, "Legal", 2159, 3556}};
  c.bins = {{7, "Auto"}};
  c.dpi = 1200;
  c.defaultPaper = 1;
  return c;
}

struct Printers {
  gdi::PrinterRecordingSource* source = nullptr;
  std::unique_ptr<gdi::PrinterCatalogue> catalogue;
};

inline Printers MakePrinters(bool withPrinters = true) {
  auto source = std::make_unique<gdi::PrinterRecordingSource>();
  Printers p;
  p.source = source.get();
  if (withPrinters) {
    source->AddPrinter({"Office Laser", "HP LaserJet 4", "ipp://office/laser", false}, LaserCaps());
    source->AddPrinter({"Office Inkjet", "Epson Stylus", "usb://epson/ink", false}, InkjetCaps());
    source->AddPrinter({"Gone Printer", "Old", "lpd://gone", false}, std::nullopt);
    source->SetDefault("Office Laser");
  }
  p.catalogue = std::make_unique<gdi::PrinterCatalogue>(std::move(source));
  return p;
}

// A print dialog that answers from a script. Default-printer queries (PD_RETURNDEFAULT) go to
// the window layer's own query unless `failDefault` is set; every other call takes the next
// scripted outcome (cancelled when the script is empty) and is logged with the flags it saw.
struct ScriptedDialog {
  struct Call {
    uint32_t flags;
    int fromPage;
    int toPage;
    bool hasHook;
    std::string device;  // the names block's device at the call
    uint16_t namesFlags;
    int16_t orientation;
  };
  std::deque<gui::PrintDlgOutcome> script;
  std::vector<Call> calls;
  bool failDefault = false;
  uint32_t defaultError = gui::PDERR_NODEFAULTPRN;
  int defaultQueries = 0;

  PtrDevice::DialogFn Fn() {
    return [this](gui::PrintDlgData& d, const gdi::PrinterCatalogue& cat) {
      if (d.flags & gui::PD_RETURNDEFAULT) {
        ++defaultQueries;
        if (failDefault) return gui::PrintDlgOutcome{false, defaultError};
        return gui::PrintDlg(d, cat);
      }
      calls.push_back({d.flags, d.fromPage, d.toPage, static_cast<bool>(d.hook),
                       d.devNames ? d.devNames->device : "",
                       d.devNames ? d.devNames->flags : uint16_t(0),
                       d.devMode ? d.devMode->orientation : int16_t(0)});
      if (script.empty()) return gui::PrintDlgOutcome{false, 0};
      gui::PrintDlgOutcome o = script.front();
      script.pop_front();
      return o;
    };
  }
};

// Little-endian writers over a byte vector.
inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline void PutText(std::vector<uint8_t>& b, size_t at, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) b[at + i] = uint8_t(s[i]);
}

// The members a stored DEVMODEA carries, at their published offsets.
struct RawDevMode {
  std::string deviceName = "Office Laser";
  uint16_t dmSize = 156;
  uint16_t dmDriverExtra = 0;
  uint32_t fields = 0x1 | 0x2 | 0x100 | 0x200 | 0x800 | 0x1000 | 0x10000;
  int16_t orientation = 1;
  int16_t paperSize = 9;
  int16_t paperLength = 0;
  int16_t paperWidth = 0;
  int16_t copies = 1;
  int16_t defaultSource = 7;
  int16_t printQuality = 600;
  int16_t color = 2;
  int16_t duplex = 1;
  int16_t yResolution = 600;
  std::string formName = "A4";
  size_t privateBytes = 0;  // driver-private bytes after the public part
  size_t cutTo = 0;         // when set, the block is cut to this many bytes

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b(156 + privateBytes, 0);
    PutText(b, 0, deviceName.substr(0, 31));
    Put16(b, 32, 0x0401);
    Put16(b, 34, 0x0100);
    Put16(b, 36, dmSize);
    Put16(b, 38, dmDriverExtra);
    Put32(b, 40, fields);
    Put16(b, 44, uint16_t(orientation));
    Put16(b, 46, uint16_t(paperSize));
    Put16(b, 48, uint16_t(paperLength));
    Put16(b, 50, uint16_t(paperWidth));
    Put16(b, 52, 100);
    Put16(b, 54, uint16_t(copies));
    Put16(b, 56, uint16_t(defaultSource));
    Put16(b, 58, uint16_t(printQuality));
    Put16(b, 60, uint16_t(color));
    Put16(b, 62, uint16_t(duplex));
    Put16(b, 64, uint16_t(yResolution));
    PutText(b, 70, formName.substr(0, 32));
    for (size_t i = 156; i < b.size(); ++i) b[i] = 0xEE;  // private noise
    if (cutTo) b.resize(cutTo);
    return b;
  }
};

// A DEVNAMES block: the header offsets, then the texts in the order device, driver, port.
inline std::vector<uint8_t> RawDevNames(const std::string& driver, const std::string& device,
                                        const std::string& port, uint16_t wDefault = 0) {
  std::vector<uint8_t> b(8, 0);
  const uint16_t dev = 8;
  const uint16_t drv = uint16_t(dev + device.size() + 1);
  const uint16_t out = uint16_t(drv + driver.size() + 1);
  for (const std::string* s : {&device, &driver, &port}) {
    b.insert(b.end(), s->begin(), s->end());
    b.push_back(0);
  }
  b.push_back(0);
  Put16(b, 0, drv);
  Put16(b, 2, dev);
  Put16(b, 4, out);
  Put16(b, 6, wDefault);
  return b;
}

inline std::string Field(const std::string& text, size_t width) {
  std::string s = text.substr(0, width);
  return std::string(width - s.size(), ' ') + s;
}

// A whole device block from its parts, as a report file stores it.
inline std::string BlockBytes(const std::vector<uint8_t>& devMode,
                              const std::vector<uint8_t>& devNames, const std::string margins[4]) {
  std::string s = "01" + Field(std::to_string(devMode.size()), 5);
  s.append(devMode.begin(), devMode.end());
  s += Field(std::to_string(devNames.size()), 5);
  s.append(devNames.begin(), devNames.end());
  for (int i = 0; i < 4; ++i) s += Field(margins[i], 10);
  return s;
}

}  // namespace kw::test
