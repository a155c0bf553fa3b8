// A started library in a program folder of its own (with the English language library and a
// KWWIN.INI the test writes), the DBF layer and the runtime's functions installed, and a
// headless desktop that answers the error dialog and message boxes and records them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorReporting.h"
#include "core/KwState.h"
#include "core/Library.h"
#include "data/DataStartup.h"
#include "data/ExpressionFunctions.h"
#include "platform/gui/Button.h"
#include "platform/gui/Desktop.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/Environment.h"
#include "platform/runtime/MacroCompiler.h"
#include "platform/runtime/RuntimeFunctions.h"
#include "platform/runtime/Settings.h"

namespace kwtest {

namespace fs = std::filesystem;

class DataEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kwdata_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    previousWorkDir_ = rt::SetWorkDir(dir_.string());
    fs::copy_file(KW_LANG_MODULE, dir_ / "libKW2ENG32.so", fs::copy_options::overwrite_existing);
    if (!ini_.empty()) WriteIni(ini_);
    desktop_ = std::make_unique<gui::Desktop>();
    previousDesktop_ = gui::Desktop::MakeCurrent(desktop_.get());
    desktop_->AddResponder("KWERRORDIALOG", [this](gui::ModalDriver& d) {
      auto* dlg = dynamic_cast<kw::kwErrorDlg*>(&d.Modal());
      errorDialogs_.push_back(dlg ? dlg->Message() : std::string("?"));
      return d.Click(kw::kErrorCloseButton);
    });
    desktop_->AddResponder("TextBox", [](gui::ModalDriver& d) { return d.Click(gui::IDOK); });
    rt::RegisterRuntimeFunctions();
    rdd::InstallWorkAreaLayer();
    kw::AddDataStartupSteps();
    ASSERT_TRUE(kw::Library::Startup());
  }

  void TearDown() override {
    rdd::DbCloseAll();
    kw::Library::Shutdown();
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
  // The texts of the message boxes the desktop recorded.
  std::vector<std::string> MessageBoxTexts() const {
    std::vector<std::string> texts;
    for (const gui::ModalRecord& r : desktop_->Records())
      if (r.kind == "messagebox") texts.push_back(r.text);
    return texts;
  }

 public:
  // Compiles and evaluates an expression inside a guarded region: NIL when it fails.
  static rt::Value Eval(const std::string& text) {
    return rt::Guarded([&] { return rt::MacroCompile(text)->Eval(); }, rt::Value(), true);
  }

 protected:
  // Set before SetUp runs (in the derived fixture's constructor).
  std::string ini_;

  fs::path dir_;
  std::unique_ptr<gui::Desktop> desktop_;
  std::vector<std::string> errorDialogs_;
  rt::SettingsGuard settings_;

 private:
  std::string previousWorkDir_;
  gui::Desktop* previousDesktop_ = nullptr;
};

}  // namespace kwtest
