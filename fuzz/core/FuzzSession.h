// Shared set-up of the fuzz targets that run the library as a host does: a private working
// folder (where the settings file and the report file go) and a desktop on which every dialog
// and message box closes as soon as it shows.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/ReportFile.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/Environment.h"

namespace fuzzsession {

// Makes the folder <temp>/<name>_<pid>, makes it the working folder and answers it.
inline std::string WorkFolder(const std::string& name) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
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

}  // namespace fuzzsession
