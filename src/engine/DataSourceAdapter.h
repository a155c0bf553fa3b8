// The standard data source (kwDataSource) as a section sees a data source: the data layer cannot
// know the engine's roles, so the section holds one of these next to the kwDataSource it created
// and talks to the source through it.
#pragma once

#include <string>

#include "data/kwDataSource.h"
#include "engine/kwBaseSection.h"

namespace kw {

class DataSourceAdapter final : public SectionDataSource, public RecordCursor {
 public:
  // Uses `source` (owned by the section, which outlives this adapter).
  explicit DataSourceAdapter(kwDataSource& source) : source_(source) {}

  kwDataSource& Source() const { return source_; }

  // Reads the source's record and its tables with the read's table overrides.
  bool ImportCfg(const SectionReadArgs& args) override;
  bool Connect2Source(gui::Window* owner, const std::string& dataPath,
                      const std::string& rptPath) override;
  bool PrepareData(bool connect) override;
  bool InitExpressions(ExpressionCompiler& section, bool filter) override;
  bool ExecuteExpressions() override;
  // `values` are {driver, table, index, tag}; missing ones are NIL.
  bool SetTableAttributes(const std::string& table, rt::Args values) override;
  void Close() override;
  // The source's field and table objects as an array of objects.
  rt::Array Fields() override;
  rt::Array Tables() override;

  bool GoTop() override;
  bool SkipNext() override;
  bool SkipPrior() override;
  // The source's EOF flag.
  bool AtEnd() const override;

 private:
  kwDataSource& source_;
};

}  // namespace kw
