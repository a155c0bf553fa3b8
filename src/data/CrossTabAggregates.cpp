/*
 * Computes cross-tab cells one at a time from the records of a temporary table and keeps running
 * totals in the data source as it goes. A cell call scans forward from the table's current record,
 * so calls must follow the table's order, and a row total must be read through column -1 before
 * the next row's cells are added. The aggregates share the source's accumulators and the total of
 * its columns, so the totals of two aggregates run together over one source would mix. By-name
 * calls arrive through one wrapper template that unpacks the arguments.
 */
#include "data/CrossTabAggregates.h"

#include "data/kwDataSourceCT.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Operators.h"

namespace kw {

namespace {

// Null when the field has no readable DATASOURCE, or when that value is no object or one of
// another class; the aggregates turn this into NIL. The pointer owns nothing, so the source must
// be held elsewhere during the call.
kwDataSourceCT* SourceOf(const rt::Value& field) {
  static const rt::Symbol dataSource("DATASOURCE");
  if (!rt::IsAccess(field, dataSource)) return nullptr;
  const rt::Value v = rt::IVarGet(field, dataSource);
  return v.IsObject() ? dynamic_cast<kwDataSourceCT*>(v.AsObject().get()) : nullptr;
}

// NCOLREC counts from 1: 3 means ACOLUMN[2]. Outside the list the answer is null, and the callers
// then skip the column total but still add to the row and grand totals.
CrossTabColumn* ColumnOf(kwDataSourceCT& source) {
  const int32_t k = source.NCOLREC;
  if (k < 1 || static_cast<size_t>(k) > source.ACOLUMN.size()) return nullptr;
  return &source.ACOLUMN[static_cast<size_t>(k - 1)];
}

// Lets a total that is still NIL start at 0. A record whose value is no number adds nothing to a
// sum but still counts as a record.
double Number(const rt::Value& v) {
  return v.IsNumber() ? v.AsDouble() : 0;
}

// Walks the records of one cell from the temporary table's current record on, handing each
// record's raw value to `each`; leaves the table on the first record after the cell. Answers the
// number of records.
template <class Each>
int64_t ScanCell(kwDataSourceCT& source, int32_t column, const std::string& row, Each each) {
  const int area = source.TableArea();
  if (!area) return 0;
  // Eof, RecNo and the skip work on the selected area, so the temporary table is selected for the
  // scan and the caller's area put back afterwards.
  const int previous = rdd::DbSelectArea(area);
  int64_t records = 0;
  // The cell's records are passed without reading them: the fill noted each one's row and
  // column, and keeps its raw value.
  const uint32_t rowNumber = source.RowNumber(row);
  // Test and action in one: a record of another cell is refused before its value is handed on.
  auto take = [&](uint32_t record) {
    if (!source.Holds(record, rowNumber, column)) return false;
    each(source.RawValueOf(record));
    ++records;
    return true;
  };
  // The current record is tested before any move. When it belongs to another cell, nothing is
  // skipped and the table stays there for the call that wants it.
  if (!rdd::Eof() && take(rdd::RecNo())) rdd::DbSkipWhile(take);
  rdd::DbSelectArea(previous);
  return records;
}

// The larger (larger TRUE) or smaller of two values; NIL gives way to the other.
rt::Value Extreme(const rt::Value& a, const rt::Value& b, bool larger) {
  if (a.IsNil()) return b;
  if (b.IsNil()) return a;
  // Equal values, and a comparison that does not answer a logical, keep a.
  const rt::Value better = larger ? rt::Greater(b, a) : rt::Less(b, a);
  return better.IsLogical() && better.AsLogical() ? b : a;
}

rt::Value ExtremeCell(const rt::Value& field, int32_t column, const std::string& row, bool larger) {
  kwDataSourceCT* source = SourceOf(field);
  if (!source) return {};
  if (column == -1 || column == -2) {
    // Reading a total hands it out and sets it back to NIL, so the next row starts without a
    // value.
    rt::Value& held = column == -1 ? source->XVALUE1 : source->XVALUE2;
    rt::Value answer = held;
    held = rt::Value();
    return answer;
  }
  rt::Value w;
  ScanCell(*source, column, row, [&](const rt::Value& v) { w = Extreme(w, v, larger); });
  if (w.IsNil()) return rt::Value(std::string());
  // Folding in the cell's extreme is enough, because the largest of the cells' maxima is the
  // largest of all values: cells with maxima 3 and 9 leave 9.
  source->XVALUE1 = Extreme(source->XVALUE1, w, larger);
  source->XVALUE2 = Extreme(source->XVALUE2, w, larger);
  if (CrossTabColumn* col = ColumnOf(*source)) col->total = Extreme(col->total, w, larger);
  return w;
}

rt::Value Arg(rt::Args a, size_t i) {
  return i < a.size() ? a[i] : rt::Value();
}

// F is a template argument, so each aggregate gets its own plain function that the registry can
// hold. The arguments are field, column and row, in that order.
template <rt::Value (*F)(const rt::Value&, int32_t, const std::string&)>
rt::Value Native(rt::Args a) {
  const rt::Value row = Arg(a, 2);
  return F(Arg(a, 0), Arg(a, 1).AsLong(), row.IsString() ? row.AsString() : std::string());
}

}  // namespace

rt::Value _CTAverage(const rt::Value& field, int32_t column, const std::string& row) {
  kwDataSourceCT* source = SourceOf(field);
  if (!source) return {};
  if (column == -1 || column == -2) {
    double& sum = column == -1 ? source->FSUM1 : source->FSUM2;
    int64_t& cells = column == -1 ? source->LICOUNT1 : source->LICOUNT2;
    // With no cell since the last reading the answer is 0, which also avoids dividing by zero.
    const double answer = cells > 0 ? sum / static_cast<double>(cells) : 0.0;
    sum = 0;
    cells = 0;
    return rt::Value(answer);
  }
  double u = 0;
  const int64_t i = ScanCell(*source, column, row, [&](const rt::Value& v) { u += Number(v); });
  source->FSUM1 += u;
  // Sums and cell counts are kept, not averages. Cells {10, 20} and {30} answer 15 and 30; FSUM1
  // reaches 60 and LICOUNT1 2, so the row average is 30.
  source->FSUM2 += u;
  ++source->LICOUNT1;
  ++source->LICOUNT2;
  if (CrossTabColumn* col = ColumnOf(*source)) {
    // The column's total holds the plain sum and its count the number of cells, so the column
    // average still has to be divided out.
    col->total = rt::Value(Number(col->total) + u);
    col->count = rt::Value(Number(col->count) + 1);
  }
  return rt::Value(i > 0 ? u / static_cast<double>(i) : 0.0);
}

rt::Value _CTCount(const rt::Value& field, int32_t column, const std::string& row) {
  kwDataSourceCT* source = SourceOf(field);
  if (!source) return {};
  if (column == -1 || column == -2) {
    int64_t& count = column == -1 ? source->LICOUNT1 : source->LICOUNT2;
    const int64_t answer = count;
    count = 0;
    return rt::Value(answer);
  }
  const int64_t i = ScanCell(*source, column, row, [](const rt::Value&) {});
  // LICOUNT1 and LICOUNT2 hold records here, whereas the average counts cells in them.
  source->LICOUNT1 += i;
  source->LICOUNT2 += i;
  if (CrossTabColumn* col = ColumnOf(*source))
    col->total = rt::Value(static_cast<int64_t>(Number(col->total)) + i);
  return rt::Value(i);
}

rt::Value _CTMaximum(const rt::Value& field, int32_t column, const std::string& row) {
  return ExtremeCell(field, column, row, true);
}

rt::Value _CTMinimum(const rt::Value& field, int32_t column, const std::string& row) {
  return ExtremeCell(field, column, row, false);
}

rt::Value _CTSum(const rt::Value& field, int32_t column, const std::string& row) {
  kwDataSourceCT* source = SourceOf(field);
  if (!source) return {};
  if (column == -1 || column == -2) {
    double& sum = column == -1 ? source->FSUM1 : source->FSUM2;
    const double answer = sum;
    sum = 0;
    return rt::Value(answer);
  }
  double b = 0;
  ScanCell(*source, column, row, [&](const rt::Value& v) { b += Number(v); });
  // The cell's sum goes into the row and grand accumulators separately, because each is cleared by
  // its own reading.
  source->FSUM1 += b;
  source->FSUM2 += b;
  if (CrossTabColumn* col = ColumnOf(*source)) col->total = rt::Value(Number(col->total) + b);
  return rt::Value(b);
}

void RegisterCrossTabAggregates(rt::FunctionRegistry& registry) {
  registry.Register("_CTAverage", &Native<_CTAverage>);
  registry.Register("_CTCount", &Native<_CTCount>);
  registry.Register("_CTMaximum", &Native<_CTMaximum>);
  registry.Register("_CTMinimum", &Native<_CTMinimum>);
  registry.Register("_CTSum", &Native<_CTSum>);
}

}  // namespace kw
