/*
 * Turns the source records of a data source into a cross-tab matrix kept in a temporary table,
 * then lets callers walk that table in place of the source. PrepareData runs the base class over
 * the source, and AppendRecord writes one record for each source record; BuildOrders and
 * IndexColumns finish the fill. GoTop, SkipNext and the bookmarks then move in the temporary
 * table, and FieldGet and RawValue read from it. The in-memory stores are indexed by that table's
 * record numbers, so table and stores have to be emptied together. _RefreshIndices must have run
 * with a row block before any order is built.
 */
#include "data/kwDataSourceCT.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/KwState.h"
#include "core/LanguageLibrary.h"
#include "core/TempFiles.h"
#include "data/AccessFunctions.h"
#include "data/CrossTabAggregates.h"
#include "data/SelectedArea.h"
#include "data/TableOpen.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Pointer.h"
#include "platform/gui/Resources.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Operators.h"
#include "platform/runtime/Settings.h"
#include "platform/runtime/Text.h"

namespace kw {

namespace {

// Row texts are cut to this width before they are stored and numbered, so two texts that agree in
// their first 128 characters become one row.
constexpr size_t kRowWidth = 128;
constexpr size_t kValueWidth = 25;
constexpr size_t kSortWidth = 80;
constexpr int kSortNumberWidth = 30;
constexpr int kSortNumberDecimals = 10;

// The position matters: entry 0 is the sign for one quarter, entry 3 the full one. CursorImage and
// PrepareData both index by it.
const char* const kCursorNames[] = {"KWCT1", "KWCT2", "KWCT3", "KWCT4"};

// Character columns come back padded with blanks to their full width. Trimming both the text
// stored in rows_ and the text read back makes the two compare equal.
std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Cut(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  return s;
}

// The key blocks of the two orders read the table's columns by position from the area the
// index evaluates them in.
rt::BlockRef MainKeyBlock() {
  return rt::MakeBlock(
      [](rt::Args) {
        // SORT leads, so rows follow the order of their values and not of their printed text. ROW
        // breaks ties, such as two long strings that share their first 40 characters, and so keeps
        // each one's records together for SkipNext.
        return rt::Value(rdd::FieldGet(kCTFieldSort).AsString() +
                         rdd::FieldGet(kCTFieldRow).AsString());
      },
      "SORT+ROW");
}

rt::BlockRef ColumnKeyBlock() {
  return rt::MakeBlock(
      [](rt::Args) {
        // Str right-justifies the id in 10 places so that text order is number order: column 9
        // comes before column 10, where plain "9" would sort after "10".
        return rt::Value(rdd::FieldGet(kCTFieldRow).AsString() +
                         rt::Str(rdd::FieldGet(kCTFieldColRec), 10, 0));
      },
      "ROW+STR(COLREC,10,0)");
}

// A 32 x 32 monochrome progress sign: a frame whose inside fills by quarters.
gui::ImageResource CursorImage(int quarters) {
  gui::ImageResource img;
  img.name = kCursorNames[quarters - 1];
  img.width = img.height = 32;
  img.argb.assign(32 * 32, 0u);
  const uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
  for (int y = 2; y < 30; ++y) {
    for (int x = 2; x < 30; ++x) {
      const bool frame = x == 2 || x == 29 || y == 2 || y == 29;
      // The square covers y 2 to 29, which is 28 lines, so a quarter is 7. One quarter fills from
      // y 23 down; four quarters give y >= 2, the whole square.
      const bool filled = y >= 30 - quarters * 7;
      img.argb[static_cast<size_t>(y * 32 + x)] = frame || filled ? black : white;
    }
  }
  return img;
}

// Without the named image in the library the pointer stays as it is.
void ShowCursor(const char* name) {
  const gui::ResourceModule& lib = gui::ResourceRegistry::Instance().Library();
  if (!lib.CursorImage(name)) return;
  gui::Desktop::Current().SetCursor(gui::Pointer(lib, name));
}

// Publishes the members by name. An entry with Access but no Assign can be read but not set this
// way, as with CROWALIAS, CSUMTYPE and the accumulators.
void DescribeCrossTab(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> kwDataSourceCT& { return static_cast<kwDataSourceCT&>(o); };
  auto text = [](std::string kwDataSourceCT::*member) {
    return [member](rt::Object& o) { return rt::Value(static_cast<kwDataSourceCT&>(o).*member); };
  };
  auto setText = [](std::string kwDataSourceCT::*member) {
    return [member](rt::Object& o, const rt::Value& v) {
      static_cast<kwDataSourceCT&>(o).*member = v.AsString();
    };
  };
  auto block = [](rt::Value kwDataSourceCT::*member) {
    return [member](rt::Object& o) { return static_cast<kwDataSourceCT&>(o).*member; };
  };
  auto setBlock = [](rt::Value kwDataSourceCT::*member) {
    return [member](rt::Object& o, const rt::Value& v) {
      // Anything but a block is stored as NIL, so the IsBlock test in _RefreshIndices is enough to
      // tell whether a row block was given.
      static_cast<kwDataSourceCT&>(o).*member = v.IsBlock() ? v : rt::Value();
    };
  };
  c.Access("CCOLUMNPICTURE", text(&kwDataSourceCT::CCOLUMNPICTURE))
      .Assign("CCOLUMNPICTURE", setText(&kwDataSourceCT::CCOLUMNPICTURE))
      .Access("CROWPICTURE", text(&kwDataSourceCT::CROWPICTURE))
      .Assign("CROWPICTURE", setText(&kwDataSourceCT::CROWPICTURE))
      .Access("CSUMPICTURE", text(&kwDataSourceCT::CSUMPICTURE))
      .Assign("CSUMPICTURE", setText(&kwDataSourceCT::CSUMPICTURE))
      .Access("CROWALIAS", text(&kwDataSourceCT::CROWALIAS))
      .Access("CSUMTYPE", text(&kwDataSourceCT::CSUMTYPE))
      .Access("BCOLUMNBLK", block(&kwDataSourceCT::BCOLUMNBLK))
      .Assign("BCOLUMNBLK", setBlock(&kwDataSourceCT::BCOLUMNBLK))
      .Access("BROWBLK", block(&kwDataSourceCT::BROWBLK))
      .Assign("BROWBLK", setBlock(&kwDataSourceCT::BROWBLK))
      .Access("BSUMBLK", block(&kwDataSourceCT::BSUMBLK))
      .Assign("BSUMBLK", setBlock(&kwDataSourceCT::BSUMBLK))
      .Access("XVALUE1", block(&kwDataSourceCT::XVALUE1))
      .Access("XVALUE2", block(&kwDataSourceCT::XVALUE2))
      .Access("NCOLREC", [=](rt::Object& o) { return rt::Value(self(o).NCOLREC); })
      .Assign("NCOLREC", [=](rt::Object& o, const rt::Value& v) { self(o).NCOLREC = v.AsLong(); })
      .Access("NSUMFUNCTION", [=](rt::Object& o) { return rt::Value(self(o).NSUMFUNCTION); })
      .Assign("NSUMFUNCTION",
              [=](rt::Object& o, const rt::Value& v) { self(o).NSUMFUNCTION = v.AsLong(); })
      .Access("NCOLLENGTH", [=](rt::Object& o) { return rt::Value(self(o).NCOLLENGTH); })
      .Access("LSUMMARY", [=](rt::Object& o) { return rt::Value(self(o).LSUMMARY); })
      .Assign("LSUMMARY",
              [=](rt::Object& o, const rt::Value& v) {
                self(o).LSUMMARY = v.IsLogical() && v.AsLogical();
              })
      .Access("LICOUNT1", [=](rt::Object& o) { return rt::Value(self(o).LICOUNT1); })
      .Access("LICOUNT2", [=](rt::Object& o) { return rt::Value(self(o).LICOUNT2); })
      .Access("FSUM1", [=](rt::Object& o) { return rt::Value(self(o).FSUM1); })
      .Access("FSUM2", [=](rt::Object& o) { return rt::Value(self(o).FSUM2); })
      .Access("ACOLUMN",
              [=](rt::Object& o) {
                // The array is built anew on each read as {text, id, value, total, count} per
                // column. Replacing its entries does not change ACOLUMN.
                rt::Array out = rt::Array::New();
                for (const CrossTabColumn& col : self(o).ACOLUMN)
                  out.Add(rt::Value(rt::Array::Of(
                      {rt::Value(col.text), rt::Value(col.id), col.value, col.total, col.count})));
                return rt::Value(out);
              })
      .Method("_RefreshIndices",
              [=](rt::Object& o, rt::Args) { return rt::Value(self(o)._RefreshIndices()); })
      .Method("PrepareData",
              [=](rt::Object& o, rt::Args a) {
                // A missing or non-logical argument counts as FALSE and so asks for the full fill.
                return rt::Value(
                    self(o).PrepareData(!a.empty() && a[0].IsLogical() && a[0].AsLogical()));
              })
      .Method("Close", [=](rt::Object& o, rt::Args) { return rt::Value(self(o).Close()); })
      .Method("FieldGet",
              [=](rt::Object& o, rt::Args a) {
                return self(o).FieldGet(a.empty() ? rt::Value() : a[0]);
              })
      .Method("_GetSumText",
              [=](rt::Object& o, rt::Args) { return rt::Value(self(o)._GetSumText()); })
      .Method("TranslateColumnRecord", [=](rt::Object& o, rt::Args a) {
        // A missing argument becomes id 0, which no column has as ids start at 1, so the answer is
        // 0.
        return rt::Value(self(o).TranslateColumnRecord(a.empty() ? 0 : a[0].AsLong()));
      });
}

}  // namespace

RT_DEFINE_CLASS(kwDataSourceCT, kwDataSource, "kwDataSourceCT", DescribeCrossTab)

kwDataSourceCT::kwDataSourceCT(DataSection* section) : kwDataSource(section) {
  // The table is made here and stays open until Close or the destructor; each PrepareData only
  // empties it.
  CreateTable();
}

kwDataSourceCT::kwDataSourceCT(rt::Args args) : kwDataSource(args) {
  CreateTable();
}

// The work area is closed before the files are erased, because it holds them open. After Close the
// alias is empty, so no area is looked for again.
kwDataSourceCT::~kwDataSourceCT() {
  if (const int area = TableArea()) {
    SelectedArea guard(area);
    rdd::DbCloseArea();
  }
  EraseFiles();
}

void kwDataSourceCT::CreateTable() {
  CROWALIAS = GetUniqueAlias();
  LSUMMARY = true;
  // Both names are reserved in the library's private temporary folder; a file that cannot be
  // had raises the create error (what is already reserved is erased at unload).
  cTempTableFile = RequireTempFile("DBF");
  cTempIndexFile = RequireTempFile("CDX");
  // VALUE holds only the formatted text, cut to 25 characters. The typed value that sums need is
  // kept in raw_ under the same record number. The order of the columns must match the kCTField
  // positions used with FieldGet and FieldPut.
  const std::vector<rdd::FieldDef> fields = {
      {"ROW", 'C', static_cast<int>(kRowWidth), 0},
      {"COLREC", 'N', 7, 0},
      {"VALUE", 'C', static_cast<int>(kValueWidth), 0},
      {"SORT", 'C', static_cast<int>(kSortWidth), 0},
  };
  rt::Array structure = rt::Array::New();
  for (const rdd::FieldDef& f : fields)
    structure.Add(rt::Value(rt::Array::Of({rt::Value(f.name), rt::Value(std::string(1, f.type)),
                                           rt::Value(f.length), rt::Value(f.decimals)})));
  // Both settings are global to the runtime, and creating a table can change the current work
  // area. The earlier values are noted here and put back below, so the caller's environment is
  // unchanged.
  const bool exclusive = rt::SetExclusive(true);
  const bool ansi = rt::SetAnsi(true);
  const int previous = rdd::Select();
  // Zapping needs exclusive use; the area stays open until Close.
  const bool created = rdd::DbCreate(cTempTableFile, structure, "DBFCDX", true, CROWALIAS);
  rdd::DbSelectArea(previous);
  rt::SetAnsi(ansi);
  rt::SetExclusive(exclusive);
  // With the alias cleared TableArea answers 0, and the other methods then behave as for an empty
  // matrix instead of touching a table that does not exist.
  if (!created) {
    EraseFiles();
    CROWALIAS.clear();
  }
}

// Call it only when the table's area is closed or was never opened.
void kwDataSourceCT::EraseFiles() {
  kwDeleteFile(cTempTableFile);
  kwDeleteFile(cTempIndexFile);
  cTempTableFile.clear();
  cTempIndexFile.clear();
}

// Answers 0 when there is no table. Callers test for that before they select the area.
int kwDataSourceCT::TableArea() const {
  return CROWALIAS.empty() ? 0 : rdd::Select(CROWALIAS);
}

// Evaluates the row and sum blocks once on the current record to learn their types. A picture that
// is already set is kept; an empty one gets the default for the type found. CSUMTYPE from this
// trial is replaced during a fill by the type of the first value that is not NIL.
bool kwDataSourceCT::_RefreshIndices() {
  if (!BROWBLK.IsBlock()) return false;
  const rt::Value row = ExecuteCodeBlock(BROWBLK);
  if (CROWPICTURE.empty()) CROWPICTURE = _DefaultPicture(row);
  // Has to be set before the call below, since BuildOrders returns at once while it is FALSE.
  ordered_ = true;
  BuildOrders();
  const rt::Value sum = ExecuteCodeBlock(BSUMBLK);
  if (CSUMPICTURE.empty()) CSUMPICTURE = _DefaultPicture(sum);
  CSUMTYPE = std::string(1, sum.ValType());
  return true;
}

void kwDataSourceCT::BuildOrders() {
  const int area = TableArea();
  if (!area || !ordered_) return;
  SelectedArea guard(area);
  // The order list is closed first, so that the bag file is no longer in use when it is removed.
  rdd::OrdListClear();
  // The orders are made anew: the bag reserved for them holds no tags yet, or old ones.
  std::remove(cTempIndexFile.c_str());
  rdd::OrdCreate(cTempIndexFile, "MAIN", "SORT+ROW", MainKeyBlock());
  rdd::OrdCreate(cTempIndexFile, "COL", "ROW+STR(COLREC,10,0)", ColumnKeyBlock());
  // COL was created last, so MAIN is put in control explicitly. GoTop and SkipNext rely on its
  // order to find the records of a row side by side.
  rdd::OrdSetFocus(rt::Value("MAIN"));
}

// Zapping restarts record numbers at 1, so raw_ and cells_, which are indexed by them, must be
// emptied in the same step or new records would meet old entries. The pictures and CSUMTYPE
// survive.
void kwDataSourceCT::ClearFill() {
  ACOLUMN.clear();
  positions_.clear();
  NCOLREC = 0;
  NCOLLENGTH = 0;
  LICOUNT1 = LICOUNT2 = 0;
  FSUM1 = FSUM2 = 0;
  XVALUE1 = XVALUE2 = rt::Value();
  sumType_ = 0;
  raw_.Clear();
  cells_.clear();
  rows_.clear();
  if (const int area = TableArea()) {
    SelectedArea guard(area);
    rdd::DbZap();
  }
}

// Adds one matrix record for the current source record. All three blocks are evaluated before the
// temporary table is selected, so they still run in the source's work areas.
void kwDataSourceCT::AppendRecord() {
  KwEval& eval = EvalObject();
  const rt::Value column = eval.Eval(BCOLUMNBLK);
  const std::string columnText = rt::Transform(column, CCOLUMNPICTURE);
  // This is the column's id, given in order of first appearance, and not its place in the sorted
  // ACOLUMN.
  NCOLREC = FindColumnRecord(ACOLUMN, columnText, column);
  const rt::Value row = eval.Eval(BROWBLK);
  const rt::Value value = eval.Eval(BSUMBLK);
  const std::string valueText =
      CSUMPICTURE.empty() ? rt::AsText(value) : rt::Transform(value, CSUMPICTURE);
  // The first value that is not NIL fixes the type for the whole fill.
  if (!sumType_ && !value.IsNil()) {
    sumType_ = value.ValType();
    CSUMTYPE = std::string(1, sumType_);
  }
  // A value of another type keeps its text in the table but is stored as NIL in raw_. If the first
  // value is a number, a later string is still shown but has no raw value.
  const bool hasRaw = sumType_ && value.ValType() == sumType_;

  SelectedArea guard(TableArea());
  rdd::DbAppend();
  // The cut comes before the row is numbered. The key in rows_ is then the same text that SkipNext
  // reads back from the column.
  const std::string rowText = Cut(rt::Transform(row, CROWPICTURE), kRowWidth);
  rdd::FieldPut(kCTFieldRow, rt::Value(rowText));
  rdd::FieldPut(kCTFieldColRec, rt::Value(NCOLREC));
  rdd::FieldPut(kCTFieldValue, rt::Value(Cut(valueText, kValueWidth)));
  rdd::FieldPut(kCTFieldSort, rt::Value(Cut(CrossTabSortKey(row), kSortWidth)));
  const uint32_t record = rdd::RecNo();
  raw_.Put(record, hasRaw ? value : rt::Value());
  const auto number = static_cast<uint32_t>(rows_.size());
  // try_emplace uses the new number only for a text not seen yet. Rows "North", "South", "North"
  // get the numbers 0, 1, 0.
  const uint32_t rowNumber = rows_.try_emplace(RightTrimmed(rowText), number).first->second;
  // Record numbers start at 1 and cells_ at 0. Entries added to close a gap carry kNoRow, which
  // Holds never matches.
  if (cells_.size() < record) cells_.resize(record, Cell{kNoRow, 0});
  cells_[record - 1] = Cell{rowNumber, NCOLREC};
}

bool kwDataSourceCT::PrepareData(bool currentOnly) {
  // The message loop below may lead back into this method. The inner call is refused, since it
  // would empty the table while the outer one is filling it.
  if (filling_) return false;
  struct FillingFlag {
    bool& flag;
    explicit FillingFlag(bool& f) : flag(f) { flag = true; }
    // The destructor resets the flag on every way out, including an error that leaves the method.
    ~FillingFlag() { flag = false; }
  } marker(filling_);

  const bool prepared = kwDataSource::PrepareData(currentOnly);
  ClearFill();
  // No records (or no root table): an empty matrix, never the rows of an earlier fill.
  if (!prepared || !TableArea()) {
    BuildOrders();
    return false;
  }
  // The orders are built once over the whole fill rather than kept up record by record.
  {
    SelectedArea guard(TableArea());
    rdd::OrdListClear();
  }

  // Without a section the message loop gets its turn after every 100 records.
  const uint32_t yieldAfter = Section() ? Section()->YieldAfter() : 100;
  uint32_t yieldCounter = 1;
  uint32_t cursorCounter = 0;
  rt::ErrorRef failure;
  bool failed = false;
  // During the fill lEOF describes the source, not the temporary table.
  while (!lEOF) {
    // Each record is evaluated inside a guarded region; the host's message loop runs outside it,
    // so an error raised by a host handler is not taken for an error of the fill.
    {
      rt::EvalDepthGuard depth;
      rt::ErrorBlockGuard trap(rt::TrapErrorBlock());
      rt::Sequence(
          [&] {
            // An error is reported as one of preparing the data, whichever step raised it.
            SetKwertoState(4109);
            AppendRecord();
            // The base class method is named explicitly: this class's own SkipNext moves in the
            // temporary table and would never advance the source. When only the current record is
            // wanted, setting lEOF ends the loop after one pass.
            if (currentOnly)
              lEOF = true;
            else
              kwDataSource::SkipNext();
          },
          [&](const rt::Value& broken) {
            failed = true;
            failure = rt::AsError(broken);
          });
    }
    if (failed) break;
    // The counter starts at 1, so with yieldAfter 100 it reaches 101 after the hundredth record
    // and the loop runs then.
    if (++yieldCounter > yieldAfter) {
      gui::ApplicationExec(gui::EXECWHILEEVENT);
      yieldCounter = 1;
    }
    // Counts 25, 50, 75 and 100 give the indexes 0 to 3. The reset after 100 keeps the index
    // inside kCursorNames.
    if (++cursorCounter % 25 == 0) {
      ShowCursor(kCursorNames[cursorCounter / 25 - 1]);
      if (cursorCounter == 100) cursorCounter = 1;
    }
  }
  gui::Desktop::Current().SetCursor(gui::Pointer(gui::POINTER_HOURGLASS));
  if (failed) {
    // A matrix missing the records after the failure would print as if it were complete.
    ClearFill();
    BuildOrders();
    lEOF = true;
    // The dialog comes last, when the matrix is already empty and consistent. A break that carried
    // no error object is reported with a new one.
    ShowErrorDialog(failure ? failure : NewErrorObject(), true);
    return false;
  }
  BuildOrders();
  IndexColumns();
  NCOLLENGTH = static_cast<int32_t>(ACOLUMN.size());
  // The source is used up and the matrix has no position yet; GoTop sets lEOF from the temporary
  // table.
  lEOF = true;
  return true;
}

// Turns the sorted columns into a lookup from id to 1-based position. If "B" arrives first and "A"
// second, their ids are 1 and 2 but the sorted order is A, B, so positions_ becomes {2, 1}.
void kwDataSourceCT::IndexColumns() {
  positions_.assign(ACOLUMN.size(), 0);
  for (size_t i = 0; i < ACOLUMN.size(); ++i) {
    const int32_t id = ACOLUMN[i].id;
    if (id >= 1 && static_cast<size_t>(id) <= positions_.size())
      positions_[static_cast<size_t>(id - 1)] = static_cast<int32_t>(i + 1);
  }
}

// Gives the 1-based place in ACOLUMN of a column id, or 0 for an unknown one. The lookup table is
// used only when it has as many entries as there are columns; during a fill, before IndexColumns
// has run, the columns are searched instead.
int32_t kwDataSourceCT::TranslateColumnRecord(int32_t id) const {
  if (positions_.size() == ACOLUMN.size()) {
    if (id < 1 || static_cast<size_t>(id) > positions_.size()) return 0;
    return positions_[static_cast<size_t>(id - 1)];
  }
  for (size_t i = 0; i < ACOLUMN.size(); ++i)
    if (ACOLUMN[i].id == id) return static_cast<int32_t>(i + 1);
  return 0;
}

bool kwDataSourceCT::GoTop() {
  SetKwertoState(4110);
  const int area = TableArea();
  if (!area) {
    lEOF = true;
    return false;
  }
  {
    SelectedArea guard(area);
    rdd::DbGoTop();
    lEOF = rdd::Eof();
  }
  // The matrix starts again (a new run, or a restart from page 1): the row and grand
  // accumulators start again with the column totals, so no total counts a cell twice.
  LICOUNT1 = LICOUNT2 = 0;
  FSUM1 = FSUM2 = 0;
  XVALUE1 = XVALUE2 = rt::Value();
  // For functions 3 and 4 the totals start as NIL, which marks a column without a value so far. A
  // 0 there could pass for a real value.
  const bool extremes = NSUMFUNCTION == 3 || NSUMFUNCTION == 4;
  for (CrossTabColumn& col : ACOLUMN) {
    col.total = extremes ? rt::Value() : rt::Value(0.0);
    col.count = extremes ? rt::Value() : rt::Value(0.0);
  }
  return !lEOF;
}

// Moves to the first record of the next row, not to the next record. With rows North, North, South
// in MAIN order, one call from the first North lands on South.
bool kwDataSourceCT::SkipNext() {
  SetKwertoState(4112);
  const int area = TableArea();
  if (!area) {
    lEOF = true;
    return false;
  }
  SelectedArea guard(area);
  // The records of one row text are passed without reading them: the fill noted each one's row.
  const uint32_t row = RowNumber(RightTrimmed(rdd::FieldGet(kCTFieldRow).AsString()));
  // Column -1 accepts every column. The ghost record past the end lies outside cells_, so Holds
  // refuses it and the skip stops there.
  rdd::DbSkipWhile([&](uint32_t record) { return Holds(record, row, -1); });
  lEOF = rdd::Eof();
  lBOF = false;
  return !lEOF;
}

// Steps back a single record, whereas SkipNext passes a whole row. lBOF tells when the step ran
// into the top.
bool kwDataSourceCT::SkipPrior() {
  const int area = TableArea();
  if (!area) return false;
  SelectedArea guard(area);
  if (rdd::Bof()) return false;
  SetKwertoState(4113);
  rdd::DbSkip(-1);
  lEOF = rdd::Eof();
  lBOF = rdd::Bof();
  return true;
}

// The mark holds a record number of the temporary table, 0 without one. It is good only until the
// next fill, which numbers the records anew.
rt::Array kwDataSourceCT::GetBookMark() {
  SetKwertoState(4108);
  const int area = TableArea();
  int64_t record = 0;
  if (area) {
    SelectedArea guard(area);
    record = rdd::RecNo();
  }
  return rt::Array::Of({rt::Value(lBOF), rt::Value(lEOF), rt::Value(record)});
}

// A mark of the wrong shape or range is refused before anything is changed. The accumulators and
// column totals are not part of a mark and stay as they are.
bool kwDataSourceCT::GotoBookMark(const rt::Value& markValue) {
  SetKwertoState(4111);
  const int area = TableArea();
  if (!area || !markValue.IsArray() || markValue.AsArray().IsNull()) return false;
  const rt::Array mark = markValue.AsArray();
  if (mark.Len() < 3 || !mark.At(1).IsLogical() || !mark.At(2).IsLogical() ||
      !mark.At(3).IsNumber())
    return false;
  const int64_t record = mark.At(3).AsLong();
  SelectedArea guard(area);
  // One past the last record is allowed, as that is where a mark taken at the end of the data
  // stands: with 10 records, 11 is accepted and 12 is not.
  if (record < 0 || record > static_cast<int64_t>(rdd::LastRec()) + 1) return false;
  lBOF = mark.At(1).AsLogical();
  lEOF = mark.At(2).AsLogical();
  rdd::DbGoto(record);
  return true;
}

// The table is created by the constructors, not by PrepareData, so after Close a PrepareData finds
// no area and answers FALSE.
bool kwDataSourceCT::Close() {
  kwDataSource::Close();
  if (const int area = TableArea()) {
    SelectedArea guard(area);
    rdd::DbCloseArea();
  }
  EraseFiles();
  CROWALIAS.clear();
  ACOLUMN.clear();
  positions_.clear();
  raw_.Clear();
  cells_.clear();
  rows_.clear();
  return true;
}

// An id that is not a number gives NIL.
rt::Value kwDataSourceCT::FieldGet(const rt::Value& id) {
  return id.IsNumber() ? FieldGet(id.AsLong()) : rt::Value();
}

// NCOLREC is read here as a place in the sorted ACOLUMN, while AppendRecord leaves a column id in
// it; TranslateColumnRecord converts an id to a place. Outside the columns, the column text and
// the total both give the text of the sum function.
rt::Value kwDataSourceCT::FieldGet(int32_t id) {
  const bool column = NCOLREC >= 1 && static_cast<size_t>(NCOLREC) <= ACOLUMN.size();
  auto tableText = [&](int field) {
    const int area = TableArea();
    if (!area) return std::string();
    SelectedArea guard(area);
    return RightTrimmed(rdd::FieldGet(field).AsString());
  };
  switch (id) {
    case kCTRow:
      return rt::Value(tableText(kCTFieldRow));
    case kCTColumn:
      if (!column) return rt::Value(_GetSumText());
      return rt::Value(RightTrimmed(ACOLUMN[static_cast<size_t>(NCOLREC - 1)].text));
    case kCTValue:
      return rt::Value(tableText(kCTFieldValue));
    case kCTTotal: {
      if (!column) return rt::Value(_GetSumText());
      const CrossTabColumn& col = ACOLUMN[static_cast<size_t>(NCOLREC - 1)];
      if (NSUMFUNCTION != 1) return col.total;
      // Function 1 divides the total by the count: 30 over 4 gives 7.5. A column with no count
      // divides by 1, which avoids a division by zero.
      const double count = col.count.IsNumber() ? col.count.AsDouble() : 0;
      return rt::Value(col.total.AsDouble() / (count > 0 ? count : 1));
    }
    case kCTTag:
      return rt::Value(_GetSumText());
    default:
      return {};
  }
}

std::string kwDataSourceCT::_GetSumText() const {
  // Functions 1 to 5 map to the language texts 4009 to 4013.
  if (NSUMFUNCTION >= 1 && NSUMFUNCTION <= 5) return kwLangString(4008 + NSUMFUNCTION);
  return "Internal Error: Please notify Vantrel Technical Support (55)";
}

rt::Value kwDataSourceCT::RawValue() const {
  const int area = TableArea();
  if (!area) return {};
  SelectedArea guard(area);
  // Past the end the number is 0, for which raw_ answers NIL.
  const uint32_t record = rdd::Eof() ? 0 : rdd::RecNo();
  return raw_.Get(record);
}

// The text must be cut and right-trimmed as AppendRecord stored it. An unknown text gives kNoRow.
uint32_t kwDataSourceCT::RowNumber(const std::string& row) const {
  const auto it = rows_.find(row);
  return it == rows_.end() ? kNoRow : it->second;
}

// A negative column matches all columns. Refusing kNoRow matters because gap entries in cells_
// carry it too and would otherwise match an unknown row.
bool kwDataSourceCT::Holds(uint32_t record, uint32_t row, int32_t column) const {
  if (record == 0 || record > cells_.size() || row == kNoRow) return false;
  const Cell& cell = cells_[record - 1];
  return cell.row == row && (column < 0 || cell.column == column);
}

void CrossTabRawValues::Clear() {
  numbers_.clear();
  nil_.clear();
  values_.clear();
  general_ = false;
  shaped_ = false;
}

// While all values are NIL or floats of one width and decimals, each takes just a double and a NIL
// mark. The first value that differs, an integer for example, moves everything to whole values,
// and that lasts until Clear.
void CrossTabRawValues::Put(uint32_t record, const rt::Value& value) {
  if (record == 0) return;
  const rt::Float* f = value.FloatPtr();
  if (!general_ && f && !shaped_) {
    shape_ = *f;
    shaped_ = true;
  }
  if (!general_ && !value.IsNil() &&
      (!f || f->width != shape_.width || f->decimals != shape_.decimals)) {
    // A value that is no float of the first one's width and decimals: every value is kept
    // whole from here on.
    for (size_t i = 0; i < numbers_.size(); ++i)
      values_.push_back(Get(static_cast<uint32_t>(i + 1)));
    // The switch to general_ comes after the copying, because Get must still read from numbers_
    // and nil_ in the loop above.
    numbers_.clear();
    nil_.clear();
    general_ = true;
  }
  const size_t at = record - 1;
  if (general_) {
    if (values_.size() <= at) values_.resize(at + 1);
    values_[at] = value;
    return;
  }
  if (numbers_.size() <= at) {
    numbers_.resize(at + 1, 0.0);
    // Records skipped over are marked NIL, so Get does not report their 0.0 as a value.
    nil_.resize(at + 1, true);
  }
  nil_[at] = value.IsNil();
  numbers_[at] = f ? f->value : 0.0;
}

// Compact values are rebuilt with the width and decimals of the first float, which Put has checked
// to be those of every one stored. A record never stored gives NIL.
rt::Value CrossTabRawValues::Get(uint32_t record) const {
  if (record == 0) return {};
  const size_t at = record - 1;
  if (general_) return at < values_.size() ? values_[at] : rt::Value();
  if (at >= numbers_.size() || nil_[at]) return {};
  return rt::Value::FromFloat(numbers_[at], shape_.width, shape_.decimals);
}

// Keeps the columns sorted by their text while ids follow arrival. "B" gets id 1; "A" then gets id
// 2 but is inserted before it. An id therefore stays valid for records already written, though
// positions shift.
int32_t FindColumnRecord(std::vector<CrossTabColumn>& columns, const std::string& text,
                         const rt::Value& value) {
  const int32_t id = static_cast<int32_t>(columns.size()) + 1;
  auto at = std::lower_bound(columns.begin(), columns.end(), text,
                             [](const CrossTabColumn& c, const std::string& t) {
                               return rt::CompareStrings(c.text, t, true) < 0;
                             });
  if (at != columns.end() && at->text == text) return at->id;
  // The column keeps the value of the first record that showed this text. Total and count stay NIL
  // until GoTop sets their start values.
  columns.insert(at, CrossTabColumn{text, id, value, rt::Value(), rt::Value()});
  return id;
}

// Gives a text whose order follows the value's own order. Dates become YYYYMMDD, so they sort by
// time; strings ignore case and count only their first 40 characters; TRUE comes before FALSE.
// Other types, NIL among them, give an empty key.
std::string CrossTabSortKey(const rt::Value& value) {
  if (value.IsNumber())
    return kwNum2Str(value, rt::Value(kSortNumberWidth), rt::Value(kSortNumberDecimals));
  if (value.IsDate()) return rt::DToS(value.AsDate());
  if (value.IsString()) return rt::Upper(value.AsString().substr(0, 40));
  if (value.IsLogical()) return value.AsLogical() ? "1" : "2";
  return {};
}

std::string _DefaultPicture(const rt::Value& value) {
  if (value.IsDate()) {
    std::string format = rt::DateFormat();
    // Each pair of letters becomes "99" until none is left, so "DD/MM/YYYY" turns into
    // "99/99/9999", with YY replaced twice.
    for (const char* part : {"MM", "YY", "DD"}) {
      for (size_t at = rt::Upper(format).find(part); at != std::string::npos;
           at = rt::Upper(format).find(part))
        format.replace(at, 2, "99");
    }
    return format;
  }
  if (value.IsFloat()) {
    // The template's decimal position is "."; Transform shows it as the separator setting.
    const int digits = std::abs(rt::Digits());
    const int decimals = rt::Decimals();
    // With 10 digits and 2 decimals this gives ten nines, a point and two nines; with no decimals
    // the point is left out.
    return std::string(static_cast<size_t>(digits), '9') +
           (decimals > 0 ? "." + std::string(static_cast<size_t>(decimals), '9') : "");
  }
  if (value.IsLong()) return "999,999,999,999";
  if (value.IsLogical()) return "L";
  // Strings and NIL get no picture; AppendRecord then shows a sum value with AsText.
  return {};
}

void RegisterCrossTabClasses() {
  kwDataSourceCT::StaticClass();
  RegisterCrossTabAggregates(rt::FunctionRegistry::Global());
  gui::ResourceModule& lib = gui::ResourceRegistry::Instance().Library();
  // Cursors already in the library are left alone, so a repeated call adds none twice.
  for (int q = 1; q <= 4; ++q)
    if (!lib.CursorImage(kCursorNames[q - 1])) lib.AddCursor(CursorImage(q));
}

}  // namespace kw
