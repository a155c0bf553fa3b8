// One open table in a numbered work area: its orders, filter, relations and record position.
// The process-wide set of areas and the selection live in WorkAreas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rdd/DbfTable.h"
#include "platform/rdd/Order.h"
#include "platform/rdd/Status.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Value.h"

namespace rdd {

class WorkAreas;

// The drivers: how a table's memo file and index bags are written.
enum class Driver : uint8_t { Ntx, Cdx, Mdx };
// "DBFNTX", "DBFCDX", "DBFMDX" (case-insensitive); false for any other name.
bool ParseDriver(std::string_view name, Driver& out);
const char* DriverName(Driver d);
IndexKind IndexKindOf(Driver d);
MemoKind MemoKindOf(Driver d);

class WorkArea : public KeySource {
 public:
  struct Relation {
    int target = 0;      // area number of the child
    rt::BlockRef block;  // evaluated in this area; its value positions the child
    std::string text;
  };

  WorkArea(WorkAreas& areas, int number, std::string alias, Driver driver,
           std::unique_ptr<DbfTable> table);
  ~WorkArea() override;

  int number() const { return number_; }
  const std::string& alias() const { return alias_; }
  Driver driver() const { return driver_; }
  DbfTable& table() { return *table_; }
  const DbfTable& table() const { return *table_; }

  // Opens the production bag (<table>.CDX / .MDX) when the driver has one and the file exists.
  // The order stays natural.
  Status OpenProductionBag();

  // --- Navigation. Every move honours the controlling order, and (except Goto) the filter and
  // the deleted setting; afterwards related child areas are repositioned.
  // First / last visible record; the ghost record (EOF and BOF) when there is none.
  Status GoTop();
  Status GoBottom();
  // Moves n visible records. Past the end: the ghost record, EOF. Before the first: stays on the
  // first visible record with BOF. From the ghost record, -1 goes to the last visible record.
  Status Skip(int64_t n);
  // Skip(1) for as long as pass(recno) holds of the record reached, stopping on the first record
  // it does not hold of (or the ghost record, EOF). With no filter, no deleted setting and no
  // relations, the records passed are not read: only the one it stops on is.
  Status SkipWhile(const std::function<bool(uint32_t)>& pass);
  // Goes to record recno whatever the filter; 0 or LastRec + 1 is the ghost record. Any other
  // number the table does not have fails (and leaves the area on the ghost record).
  Status Goto(int64_t recno);
  // Seeks value in the controlling order (see Order::Seek), then forward to the first record
  // that the filter passes. Exact seeks that find nothing, a NIL value or no controlling order
  // leave the area on the ghost record with Found() false. Soft seeks stay on the next key.
  Status Seek(const rt::Value& value, bool soft);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool Found() const { return found_; }
  uint32_t RecNo() const { return table_->current(); }
  uint32_t RecCount() { return table_->shared() ? table_->RefreshRecCount() : table_->recCount(); }
  bool Deleted() const { return table_->deleted(); }

  // --- Fields (1-based positions).
  int FCount() const { return fieldCount_; }
  // 0 when there is no such field.
  int FieldPos(std::string_view name) const { return table_->FieldIndex(name) + 1; }
  Status FieldGet(int pos, rt::Value& out) {
    if (pos < 1 || pos > FCount()) [[unlikely]]
      return BadPosition("field get", pos, out);
    return table_->Get(static_cast<size_t>(pos - 1), out);
  }
  // Whether pos is a column whose reading cannot fail (a column that is no memo).
  bool PlainField(int pos) const {
    return pos >= 1 && pos <= FCount() && !table_->fields()[static_cast<size_t>(pos - 1)].IsMemo();
  }
  // The same as a value (NIL for a bad position); failures go to status.
  rt::Value FieldValue(int pos, Status& status) {
    if (pos < 1 || pos > FCount()) [[unlikely]] {
      rt::Value none;
      status = BadPosition("field get", pos, none);
      return none;
    }
    return table_->Value(static_cast<size_t>(pos - 1), status);
  }
  Status FieldPut(int pos, const rt::Value& v);
  Status Append();
  Status Delete();
  Status Recall();
  Status Zap();
  // Writes pending changes of the current record (orders included).
  Status Commit();

  // --- Filter. Setting or clearing does not move the record pointer.
  void SetFilter(rt::BlockRef block, std::string text);
  void ClearFilter();
  const std::string& FilterText() const { return filterText_; }

  // --- Relations. The child is repositioned whenever this area moves: a seek of the block's
  // value in the child's controlling order, or a go-to of that record number when it has none.
  // A relation that would lead back to this area (directly or through children) is refused.
  Status SetRelation(int target, rt::BlockRef block, std::string text);
  void ClearRelations() { relations_.clear(); }
  const std::vector<Relation>& relations() const { return relations_; }
  // Positions every child for the current record (and their children in turn).
  Status ApplyRelations();

  // --- Orders. Numbered 1.. over the bags in the order they were added.
  int OrderCount() const;
  // nullptr for 0 or a number past the last.
  Order* OrderAt(int n) const;
  // The controlling order's number, 0 for the natural order.
  int IndexOrd() const;
  Order* controlling() const { return focus_; }
  // Opens an index file into the list (resolved with the driver's extension). A bag already open
  // succeeds quietly. When no order controls, the first order of the new bag does.
  Status OrdListAdd(std::string_view bagName);
  // Closes every bag but the production bag (bagName empty), or only the named bag. The natural
  // order controls when the controlling order's bag was closed.
  Status OrdListClear(std::string_view bagName = {});
  // Controlling order by tag name (case-insensitive; optionally within one bag) or number
  // (0 = natural). An unknown tag or number fails and changes nothing.
  Status OrdSetFocus(std::string_view tag, std::string_view bagName = {});
  Status OrdSetFocus(int n);
  // Builds a new order over all records (whatever the filter) into bagName (the driver's
  // extension by default), adds it without closing other bags and makes it controlling; the
  // area then stands on the first record of the new order.
  Status OrdCreate(std::string_view bagName, OrderSpec spec);

  // --- KeySource, for the orders.
  uint32_t RecordCount() override { return table_->recCount(); }
  rt::Value EvalAt(uint32_t recno, rt::CodeBlock& block) override;
  bool Deleted(uint32_t recno) override;
  rt::BlockRef Compile(const std::string& text, std::string* error) override;

  // Evaluates a block with this area selected, the previous selection restored afterwards.
  rt::Value EvalHere(rt::CodeBlock& block);

 private:
  bool Visible();
  // Raw order steps (no filter): record numbers, 0 for none.
  uint32_t RawFirst();
  uint32_t RawLast();
  uint32_t RawNext(uint32_t recno);
  uint32_t RawPrior(uint32_t recno);
  Status Position(uint32_t recno);  // loads recno (0: ghost), clears eof/bof accordingly
  // Walks the order from start (a raw record number, 0 = none), forward or backward, to the
  // first visible record; landed tells whether there was one.
  Status WalkToVisible(uint32_t start, bool forward, bool& landed);
  Status ForwardToVisible(uint32_t start, bool& landed) {
    return WalkToVisible(start, true, landed);
  }
  Status BackwardToVisible(uint32_t start, bool& landed) {
    return WalkToVisible(start, false, landed);
  }
  // Moves to the first (top) or last visible record.
  Status GoEnd(bool top);
  // One more step of a walk through the order; fails once the walk is longer than the table.
  Status WalkStep(uint64_t& steps) const;
  Status Moved();         // after a move: relations
  Status FinishChange();  // ends pending order maintenance for the current record
  Status OrderFault(Order* order) const;
  bool KeyMatches(const rt::Value& value);
  // Engine text as the table holds it (converted to its DOS code page when it has one).
  std::string TableText(std::string text) const;
  Status BadPosition(const char* operation, int pos, rt::Value& out) const;
  std::string ResolveBag(std::string_view bagName) const;

  WorkAreas& areas_;
  int number_;
  std::string alias_;
  Driver driver_;
  std::unique_ptr<DbfTable> table_;
  int fieldCount_ = 0;  // the table's columns never change while it is open
  std::vector<std::unique_ptr<OrderBag>> bags_;
  OrderBag* production_ = nullptr;
  Order* focus_ = nullptr;
  rt::BlockRef filter_;
  std::string filterText_;
  std::vector<Relation> relations_;
  bool eof_ = true;
  bool bof_ = true;
  bool found_ = false;
  bool changing_ = false;  // orders were told BeforeChange for the current record
  int relationDepth_ = 0;
};

}  // namespace rdd
