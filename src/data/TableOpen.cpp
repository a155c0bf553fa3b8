#include "data/TableOpen.h"

#include "core/ErrorReporting.h"
#include "core/LanguageLibrary.h"
#include "data/SelectedArea.h"
#include "platform/rdd/Db.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Error.h"

namespace kw {

namespace {

class CancellingLocator : public TableLocator {
 public:
  std::string OpenFileName(gui::Window*, const std::string&, const std::string&, const std::string&,
                           const std::string&,
                           const std::function<bool(const std::string&)>&) override {
    return {};
  }
  bool ChooseDriver(gui::Window*, std::string&) override { return false; }
};

TableLocator* g_locator = nullptr;

// A table that opened with something accepted in a damaged file (a read-only table cut short)
// is usable, but its user learns that records are missing, through the error dialog.
void ShowOpenWarning(const std::string& driver) {
  const rdd::WorkArea* area = rdd::WorkAreas::Global().Current();
  if (!area || area->table().warning().empty()) return;
  rt::ErrorRef e = NewErrorObject();
  e->severity = rt::ES_WARNING;
  e->genCode = rt::EG_READ;
  e->subSystem = driver.empty() ? "DBFNTX" : driver;
  e->operation = "DBUSEAREA";
  e->fileName = area->table().path();
  e->description = area->table().path() + ": " + area->table().warning();
  ShowErrorDialog(e, true);
}

}  // namespace

bool KwVODbUseArea(bool newArea, const std::string& driver, const std::string& table,
                   const std::string& alias, bool shared, bool readOnly) {
  const bool opened = rt::Guarded(
      [&] { return rdd::DbUseArea(newArea, driver, table, alias, shared, readOnly); }, false, true);
  if (opened) ShowOpenWarning(driver);
  return opened;
}

bool OpenDatabase(const std::string& driver, const std::string& table, const std::string& alias,
                  uint16_t area, bool shared, bool readOnly, bool quiet) {
  const int previous = rdd::Select();
  // Area 0 is the runtime's "lowest free area".
  rdd::DbSelectArea(area);
  const bool opened =
      KwVODbUseArea(false, driver.empty() ? "DBFCDX" : driver, table, alias, shared, readOnly);
  if (!opened) {
    // Back first: the message box may end the call.
    rdd::DbSelectArea(previous);
    if (!quiet) ErrorMsg(nullptr, kwLangString(4058), kwLangString(kOpenTableText) + table);
  }
  return opened;
}

std::string GetUniqueAlias() {
  for (uint32_t n = 1;; ++n) {
    std::string alias = "_XY" + std::to_string(n);
    if (rdd::Select(alias) == 0) return alias;
  }
}

TableLocator& CurrentTableLocator() {
  static CancellingLocator cancelling;
  return g_locator ? *g_locator : cancelling;
}

TableLocator* SetTableLocator(TableLocator* locator) {
  TableLocator* previous = g_locator;
  g_locator = locator;
  return previous;
}

bool OpenDbfValid(gui::Window* owner, const std::string& file, std::string& driver) {
  // The caller's area comes back on every path, also when a dialog ends the call.
  SelectedArea keep(rdd::Select());
  bool opened = false;
  for (;;) {
    const int area = rdd::LowestFreeArea();
    rdd::DbSelectArea(area);
    opened = KwVODbUseArea(false, driver, file, "XY" + std::to_string(area), true, true);
    if (opened) break;
    if (!YesNo(owner, kwLangString(4058), kwLangString(4014) + "\r" + kwLangString(4105))) break;
    std::string chosen = driver;
    if (!CurrentTableLocator().ChooseDriver(owner, chosen)) break;
    driver = chosen;
  }
  if (opened) rdd::DbCloseArea();
  return opened;
}

}  // namespace kw
