// Test classes registered under the names the report core creates by name: the output device
// "PtrDevice" and the section classes. They read the framing the ReportWriter writes and log
// what the core asks of them, so tests can check the order of calls.
#pragma once

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "core/EngineInterfaces.h"

namespace kwtest {

// What the fakes do, set by a test before it reads a report.
struct FakeEngineConfig {
  bool deviceValid = true;
  bool previewShown = false;    // the device reports a running preview
  bool previewRefuses = false;  // QuitPreview answers false
  int failConnectOf = 0;        // the n-th section created raises while connecting (0: none)
  int failConstructOf = 0;      // the n-th section's constructor raises (0: none)
};

FakeEngineConfig& FakeConfig();
// Calls in order: "ImportCfg kwSection#1", "CalcBandPosition kwSection#1",
// "InitExpressions kwSection#1", "Connect2Source ...", "PrepareData ...", "Destroy ...",
// "Device ImportCfg", ...
std::vector<std::string>& FakeLog();
// Resets the config, the log and the section counter.
void ResetFakeEngine();

// Registers "PtrDevice" and the section classes kwSection, kwTitleSection, kwSummarySection,
// kwCrossTabSection and kwEmbeddedSection.
void RegisterFakeEngine();

class FakeDevice : public kw::OutputDevice {
 public:
  bool IsValid() const override;
  bool SetNoSelection(bool on) override;
  bool SetReportOwner(const rt::ObjectRef& owner) override;
  bool ImportCfg(const std::string& header, std::istream& file) override;
  bool InPreview() const override;
  bool QuitPreview(bool force) override;
  const rt::ClassInfo& Class() const override;

  std::string header;  // as handed over
  bool noSelection = false;
  std::weak_ptr<rt::Object> owner;  // weak: the report owns its device
};

class FakeSection : public kw::ReportSection {
 public:
  FakeSection(std::string className, rt::Args args);
  const rt::ClassInfo& Class() const override;

  bool ImportCfg(const kw::SectionReadArgs& args) override;
  void CalcBandPosition() override;
  bool InitExpressions() override;
  bool Connect2Source(gui::Window* owner, const std::string& dataPath,
                      const std::string& rptPath) override;
  bool PrepareData(bool connect) override;
  bool ExecuteExpressions() override;
  bool Destroy() override;
  kw::ReportSection* ParentSection() const override { return parent_; }

  // "kwSection#3": the class name and the order of creation.
  const std::string& Tag() const { return tag_; }
  std::vector<std::string> fields;  // of the section record
  int bands = 0, objects = 0, groups = 0, variables = 0;
  std::vector<std::string> variableNames;

 private:
  void ReadBand(kw::ReportFile& file);
  std::string className_;
  std::string tag_;
  int ordinal_ = 0;
  kw::ReportSection* parent_ = nullptr;
};

}  // namespace kwtest
