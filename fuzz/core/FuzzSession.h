// Shared set-up of the fuzz targets that run the library as a host does: a private working
// folder (where the settings file and the report file go) and a desktop on which every dialog
// and message box closes as soon as it shows.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "core/ErrorReporting.h"
#include "core/ReportFile.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/Environment.h"
#include "report/KwReport.h"

namespace fuzzsession {

// Makes the folder <temp>/<name>_<pid>, makes it the working folder and answers it.
inline std::string WorkFolder(const std::string& name) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  fuzzinput::RemoveAtExit(dir);
  rt::SetWorkDir(dir);
  return dir;
}

// The working folder as above, a desktop that closes every modal at once, and no waiting
// between attempts to open a report file.
inline std::string Start(const std::string& name) {
  const std::string dir = WorkFolder(name);
  static gui::Desktop desktop;
  gui::Desktop::MakeCurrent(&desktop);
  desktop.AddResponder("*", [](gui::ModalDriver& d) {
    d.End(0);
    return true;
  });
  kw::SetReportFileSleeper([](std::chrono::milliseconds) {});
  return dir;
}

// Font lookups cache what they load on first use; a dialog shown once at start-up fills the
// cache, so that it does not count as a leak of the first input that shows one.
inline void WarmUpDialogs() {
  kw::ShowErrorDialog(kw::NewErrorObject(), false);
  kw::ErrorMsg(nullptr, "", "");
}

// Writes the bytes as the report file at path and reads it as a host does. The read must end
// in a valid report or a clean failure, with every guarded region and the scrambled state left.
inline void ReadReport(const std::string& path, std::string_view bytes) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  gui::Desktop::Current().ClearRecords();
  gui::Desktop::Current().ClearLog();
  auto report = kw::KwReport::Create(nullptr, rt::Value(path));
  if (report->IsValid()) report->Close();
  if (rt::EvalDepth() != 0 || kw::ScrambledFile()) std::abort();
}

}  // namespace fuzzsession
