// A started library in a program folder of its own (with the English language library and a
// KWWIN.INI the test writes), a headless desktop that answers the error dialog and message
// boxes and records them, the fake engine classes and a sleeper that never sleeps.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FakeEngine.h"
#include "core/ErrorReporting.h"
#include "core/KwState.h"
#include "core/Library.h"
#include "core/ReportFile.h"
#include "platform/gui/Button.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/Environment.h"

namespace kwtest {

namespace fs = std::filesystem;

struct ShownDialog {
  std::string message;
  std::string caption;
  bool checkVisible = false;
};

class CoreEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    // A parameterised test's name holds "/": kept, it would make a nested folder whose parent
    // stays behind.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::temp_directory_path() / ("kwcore_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    previousWorkDir_ = rt::SetWorkDir(dir_.string());
    if (copyLanguageLibrary_)
      fs::copy_file(KW_LANG_MODULE, dir_ / "libKW2ENG32.so", fs::copy_options::overwrite_existing);
    if (!ini_.empty()) WriteIni(ini_);
    desktop_ = std::make_unique<gui::Desktop>();
    previousDesktop_ = gui::Desktop::MakeCurrent(desktop_.get());
    desktop_->AddResponder("KWERRORDIALOG", [this](gui::ModalDriver& d) {
      auto* dlg = dynamic_cast<kw::kwErrorDlg*>(&d.Modal());
      ShownDialog shown;
      if (dlg) {
        shown.message = dlg->Message();
        shown.caption = dlg->Caption();
        auto* box = dlg->Control<gui::CheckBox>(kw::kErrorSuppressBox);
        shown.checkVisible = box && box->IsVisible();
      }
      errorDialogs_.push_back(shown);
      if (tickSuppress_) d.Check(kw::kErrorSuppressBox, true);
      return d.Click(kw::kErrorCloseButton);
    });
    desktop_->AddResponder("TextBox", [this](gui::ModalDriver& d) {
      messageBoxes_.push_back(d.Modal().Caption());
      return d.Click(gui::IDOK);
    });
    previousSleeper_ = kw::SetReportFileSleeper(
        [this](std::chrono::milliseconds ms) { waits_.push_back(ms.count()); });
    ResetFakeEngine();
    RegisterFakeEngine();
    ASSERT_TRUE(kw::Library::Startup());
  }

  void TearDown() override {
    kw::Library::Shutdown();
    kw::SetReportFileSleeper(previousSleeper_);
    gui::Desktop::MakeCurrent(previousDesktop_);
    desktop_.reset();
    rt::SetWorkDir(previousWorkDir_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void WriteIni(const std::string& text) {
    std::ofstream(dir_ / "KWWIN.INI", std::ios::binary) << text;
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  // The message-box texts the desktop recorded.
  std::vector<std::string> MessageBoxTexts() const {
    std::vector<std::string> texts;
    for (const gui::ModalRecord& r : desktop_->Records())
      if (r.kind == "messagebox") texts.push_back(r.text);
    return texts;
  }

  // Set before SetUp runs (in the derived fixture's constructor).
  bool copyLanguageLibrary_ = true;
  std::string ini_;

  bool tickSuppress_ = false;
  fs::path dir_;
  std::unique_ptr<gui::Desktop> desktop_;
  std::vector<ShownDialog> errorDialogs_;
  std::vector<std::string> messageBoxes_;
  std::vector<long long> waits_;

 private:
  std::string previousWorkDir_;
  gui::Desktop* previousDesktop_ = nullptr;
  kw::Sleeper previousSleeper_;
};

}  // namespace kwtest
