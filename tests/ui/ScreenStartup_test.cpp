// Where windows appear: the start-up opens no display without DISPLAY, none that cannot be
// reached, and none when headless is forced by the environment or by KWWIN.INI.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "UiTestEnv.h"
#include "ui/ScreenStartup.h"

namespace {

// Sets (or with nullopt removes) an environment variable for the scope.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class ScreenStartupTest : public kwtest::UiTest {};

TEST_F(ScreenStartupTest, StaysHeadlessWithoutAReachableDisplayOrWhenForced) {
  struct Case {
    const char* what;
    std::optional<std::string> display, headless;
    const char* ini;
    bool forced;
  } const cases[] = {
      {"no DISPLAY", std::nullopt, std::nullopt, "", false},
      {"empty DISPLAY", "", std::nullopt, "", false},
      {"a display nobody serves", ":987", std::nullopt, "", false},
      {"forced by the environment", ":987", "1", "", true},
      {"KW_HEADLESS=0 forces nothing", ":987", "0", "", false},
      {"forced by the settings file", ":987", std::nullopt, "[Engine]\nHeadless=1\n", true},
      {"Headless=Yes", std::nullopt, std::nullopt, "[Engine]\nHeadless=Yes\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnvVar display("DISPLAY", c.display);
    EnvVar headless("KW_HEADLESS", c.headless);
    std::ofstream(Path("KWWIN.INI")) << c.ini;
    EXPECT_EQ(kw::HeadlessForced(), c.forced);
    EXPECT_FALSE(kw::OpenScreen());
    EXPECT_EQ(desktop_->GetBackend(), nullptr);
  }
}

}  // namespace
