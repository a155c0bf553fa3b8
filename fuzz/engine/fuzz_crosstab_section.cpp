// Feeds arbitrary bytes to a cross-tab section reading its block and then its cross-tab record
// (expressions, pictures, aggregate): the read must end, with or without an error, never crash
// or read past the data; a cross-tab data source named by the input makes its temporary table,
// which the section's destruction erases.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/KwReport.h"
#include "core/ReportFile.h"
#include "data/kwDataSource.h"
#include "engine/kwCrossTabSection.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (kw::RegisterSectionClasses(), kw::RegisterTableClasses(), true);
  (void)registered;
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("fuzz_crosstab_" + std::to_string(getpid()) + ".rpt"))
                                      .string();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  kw::ReportFile file(path);
  if (!file.IsOpen()) return 0;

  static gui::Desktop desktop;
  static const bool current = (gui::Desktop::MakeCurrent(&desktop), true);
  (void)current;
  desktop.SetPolicy(gui::ModalPolicy::AnswerCancel);

  auto report = std::make_shared<kw::KwReport>();
  const rt::Value args[] = {rt::Value(rt::ObjectRef(report)), rt::Value(0),
                            rt::Value::NullObject()};
  auto section = std::dynamic_pointer_cast<kw::kwCrossTabSection>(
      rt::ClassRegistry::Global().CreateInstance(kw::kCrossTabSectionClass, args));
  if (!section) __builtin_trap();
  report->aSections.push_back(section);
  kw::SectionReadArgs readArgs{file, *report, 1, 1, {}, {}, {}, 0};
  const bool ok = rt::Sequence([&] { return section->ImportCfg(readArgs); },
                               [](const rt::Value&) { return false; });
  if (file.Position() > size) __builtin_trap();
  // Expressions are left uncompiled: text from the input could name any runtime function.
  if (ok) section->CalcBandPosition();
  for (auto it = report->aSections.rbegin(); it != report->aSections.rend(); ++it) (*it)->Destroy();
  report->aSections.clear();
  return 0;
}
