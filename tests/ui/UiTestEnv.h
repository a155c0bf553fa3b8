// The dialogs' test setting: the English language library loaded, a fresh headless desktop that
// fails fast on an unanswered modal window, and a working folder of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/LanguageLibrary.h"
#include "platform/gui/Desktop.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Environment.h"

namespace kwtest {

namespace fs = std::filesystem;

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kwui_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    previousWorkDir_ = rt::SetWorkDir(dir_.string());
    kw::SetKwRunLangDLL(KW_LANG_MODULE);
  }
  void TearDown() override {
    rdd::WorkAreas::Global().CloseAll();
    rt::SetWorkDir(previousWorkDir_);
    fs::remove_all(dir_);
  }
  // A responder that runs `steps` one per idle call of the modal window named `key` and then
  // fails the test (the window should have ended).
  void Script(const std::string& key, std::vector<std::function<void(gui::ModalDriver&)>> steps) {
    auto index = std::make_shared<size_t>(0);
    desktop_->AddResponder(key, [steps, index, key](gui::ModalDriver& d) {
      if (*index >= steps.size()) {
        ADD_FAILURE() << key << " stayed open after its script";
        d.End(-1);
        return true;
      }
      steps[(*index)++](d);
      return true;
    });
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  gui::ScopedDesktop desktop_;
  fs::path dir_;
  std::string previousWorkDir_;
};

}  // namespace kwtest

#include "platform/rdd/Db.h"
#include "platform/rdd/DbfField.h"

namespace kwtest {

// Writes table `file` with `fields` and one record per row of `rows` (values by field order).
inline void WriteTable(const std::string& file, const std::vector<rdd::FieldDef>& fields,
                       const std::vector<std::vector<rt::Value>>& rows,
                       const std::string& driver = "DBFCDX") {
  ASSERT_TRUE(rdd::DbCreate(file, fields, driver)) << file;
  const int previous = rdd::Select();
  ASSERT_TRUE(rdd::DbUseArea(true, driver, file, "FIXTURE", false, false)) << file;
  for (const auto& row : rows) {
    ASSERT_TRUE(rdd::DbAppend());
    for (size_t i = 0; i < row.size(); ++i) rdd::FieldPut(static_cast<int>(i) + 1, row[i]);
  }
  rdd::DbCloseArea();
  rdd::DbSelectArea(previous);
}

}  // namespace kwtest
