// The run shared by the section fuzz targets: the input as a report file, read by a new section
// of the given class into a report with dialogs answered at once; the read must end, with or
// without an error, never crash or read past the data; the sections are then destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "core/ReportFile.h"
#include "engine/kwSection.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/Error.h"
#include "report/KwReport.h"

namespace fuzzinput {

inline void ReadSection(const uint8_t* data, size_t size, const std::string& pathStem,
                        const char* className) {
  static const std::string path = TempPath(pathStem, ".rpt");
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  kw::ReportFile file(path);
  if (!file.IsOpen()) return;

  // Message boxes and dialogs are answered at once.
  static gui::Desktop desktop;
  static const bool current = (gui::Desktop::MakeCurrent(&desktop), true);
  (void)current;
  desktop.SetPolicy(gui::ModalPolicy::AnswerCancel);

  auto report = std::make_shared<kw::KwReport>();
  const rt::Value args[] = {rt::Value(rt::ObjectRef(report)), rt::Value(0),
                            rt::Value::NullObject()};
  auto section = std::dynamic_pointer_cast<kw::kwSection>(
      rt::ClassRegistry::Global().CreateInstance(className, args));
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
}

}  // namespace fuzzinput
