/*
 * Holds the table of built-in export types and makes export objects from it, by type name or from
 * the user's choice. What a chooser answers is a position in this table, so it has to keep the
 * order of the list it was handed.
 */
#include "platform/export/ExportTypes.h"

#include <memory>

#include "platform/export/ExportTypeDlg.h"
#include "platform/export/HostExport.h"
#include "platform/export/PdfExport.h"
#include "platform/export/PngExport.h"
#include "platform/export/TextExport.h"
#include "platform/runtime/Text.h"

namespace xp {

namespace {

ExportTypeChooser& Chooser() {
  static ExportTypeChooser chooser;
  return chooser;
}

int BuiltInChoice(gui::Window* owner, const std::vector<ExportType>& types) {
  return ChooseExportType(owner, types);
}

}  // namespace

const std::vector<ExportType>& ExportTypes() {
  static const std::vector<ExportType> types = {
      {"PDF", "Portable Document Format (PDF)", "*.pdf",
       [] { return rt::ObjectRef(std::make_shared<PdfExport>()); }},
      {"PNG", "PNG image per page (PNG)", "*.png",
       [] { return rt::ObjectRef(std::make_shared<PngExport>()); }},
      {"TXT", "Plain text (TXT)", "*.txt",
       [] { return rt::ObjectRef(std::make_shared<TextExport>()); }},
  };
  return types;
}

rt::ObjectRef CreateExportFromType(std::string_view symbol) {
  // Only the argument is upper-cased: "pdf" matches "PDF", but a table symbol containing
  // lower-case letters could never match.
  const std::string wanted = rt::Upper(symbol);
  for (const ExportType& t : ExportTypes())
    if (t.symbol == wanted) return t.make();
  // A host's own export class, registered with the runtime under that name.
  rt::ObjectRef made = rt::ClassRegistry::Global().CreateInstance(symbol);
  // An object without the export calls is dropped here. For a host's object the test also creates
  // the adapter that later calls for the same object get back.
  return AsExportObject(made) ? made : nullptr;
}

ExportTypeChooser SetExportTypeChooser(ExportTypeChooser chooser) {
  ExportTypeChooser previous = std::move(Chooser());
  Chooser() = std::move(chooser);
  return previous;
}

ExportTypeChoice ShowExportTypeDlg(gui::Window* owner) {
  const std::vector<ExportType>& types = ExportTypes();
  const int chosen = Chooser() ? Chooser()(owner, types) : BuiltInChoice(owner, types);
  // A replacement chooser may answer any number; with three types, -1 and 3 both give result 0 and
  // no object.
  if (chosen < 0 || static_cast<size_t>(chosen) >= types.size()) return {};
  rt::ObjectRef object = types[static_cast<size_t>(chosen)].make();
  if (!object) return {};
  return ExportTypeChoice{1, std::move(object)};
}

}  // namespace xp
