// The runtime's work-area functions, acting on the selected area of WorkAreas::Global().
//
// On an unused area (area 0 included) every function fails harmlessly: moves do nothing, EOF and
// BOF answer TRUE, counts 0, fields NIL, texts "". Failures that xBase reports as run-time
// errors are raised through the error block (rt::RaiseError) with the driver as subsystem and
// the file name, and the function then answers its failure value.
//
// Deleted records are visible unless rt::SetDeleted(TRUE) hides them.
// Shared opens take no locks, neither for reading nor for writing: the engine writes only the
// tables it opened exclusively (its temporary tables).
// DbGoto: 0 and LastRec() + 1 are the ghost record; a record number the table cannot have
// (negative, or beyond LastRec() + 1) raises a bound error and leaves the ghost record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/rdd/DbfField.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/Value.h"

namespace rdd {

// DbFieldInfo codes.
enum DbsCode : int { DBS_NAME = 1, DBS_TYPE = 2, DBS_LEN = 3, DBS_DEC = 4 };

// Opens a table: in a new area (the lowest free one) or into the selected one, which then stays
// selected. Driver "" is DBFNTX. A failure raises the open error (EG_OPEN) through the error block
// and answers false.
bool DbUseArea(bool newArea, std::string_view driver, std::string_view file,
               std::string_view alias = {}, bool shared = true, bool readOnly = false);
// Closes the table of the selected area.
void DbCloseArea();
void DbCloseAll();
// Creates a table from {{name, type, len, dec}, ...} (an rt array) with the driver's memo layout
// (DBFNTX: dBase III DBT, DBFCDX: FPT, DBFMDX: dBase IV DBT). With newArea it is then opened in
// a new area under alias, exclusive and read-write (or shared when the exclusive setting is off).
// Raises EG_CREATE and answers false on failure.
bool DbCreate(std::string_view file, const rt::Array& structure, std::string_view driver = {},
              bool newArea = false, std::string_view alias = {});
// The same from a C++ list of columns.
bool DbCreate(std::string_view file, const std::vector<FieldDef>& fields,
              std::string_view driver = {});

bool DbAppend();
bool DbDelete();
bool DbRecall();
bool DbZap();  // needs exclusive use; raises EG_SHARED otherwise
bool DbCommit();

uint32_t RecCount();
uint32_t LastRec();
uint32_t RecNo();
bool Deleted();
bool Eof();
bool Bof();
bool Found();

int FCount();
std::string FieldName(int pos);  // "" for a bad position
int FieldPos(std::string_view name);
rt::Value FieldGet(int pos);  // raises a bound error for a bad position
bool FieldPut(int pos, const rt::Value& v);
// DBS_NAME / TYPE / LEN / DEC of field pos; NIL for a bad position or code.
rt::Value DbFieldInfo(int code, int pos);

bool DbGoTop();
bool DbGoBottom();
bool DbSkip(int64_t n = 1);
// Skips forward for as long as pass(recno) holds of the record reached (WorkArea::SkipWhile):
// without a filter, reading only the record it stops on.
bool DbSkipWhile(const std::function<bool(uint32_t)>& pass);
bool DbGoto(int64_t recno);
// Seeks in the controlling order. NIL, or no controlling order: not found, without raising.
bool DbSeek(const rt::Value& value, bool soft = false);

bool DbSetFilter(rt::BlockRef block, std::string_view text);
bool DbClearFilter();
std::string DbFilter();

// Relates the selected area to the area of target (an alias text or an area number).
bool DbSetRelation(const rt::Value& target, rt::BlockRef block, std::string_view text);
std::string DbRelation(int n);  // "" past the last
int DbRSelect(int n);           // 0 past the last
bool DbClearRelation();

// The selected area number.
int Select();
// The area of an alias (0 when not open).
int Select(std::string_view alias);
// Selects an area by number (0: the lowest free) and answers the previous one.
int DbSelectArea(int area);
// Selects the area of an alias; raises EG_NOALIAS and answers false when it is not open.
bool DbSelectArea(std::string_view alias);
// The alias of area n (0 = selected); "" when unused.
std::string Alias(int area = 0);
int LowestFreeArea();

bool OrdListAdd(std::string_view bag);
bool OrdListClear(std::string_view bag = {});
// Sets the controlling order by tag (a string, case-insensitive) or number (0 = natural) and
// answers the previous order's tag name ("" when natural). An unknown order raises EG_NOORDER
// and leaves the focus unchanged.
std::string OrdSetFocus(const rt::Value& order, std::string_view bag = {});
int IndexOrd();
// Information on order n (0 = the controlling one): "" when there is none.
std::string OrdName(int n = 0);
std::string OrdKey(int n = 0);
std::string OrdFor(int n = 0);
std::string OrdBagName(int n = 0);
// The driver's bag extension (".NTX", ".CDX", ".MDX").
std::string OrdBagExt();
// Builds an order (see WorkArea::OrdCreate). keyBlock may be null (compiled from keyText).
bool OrdCreate(std::string_view bag, std::string_view tag, std::string_view keyText,
               rt::BlockRef keyBlock = {}, bool unique = false, bool descending = false,
               std::string_view forText = {}, rt::BlockRef forBlock = {});

// Registers the functions expressions call: Deleted RecNo RecCount LastRec EOF BOF Alias FieldGet
// FieldPut FieldPos FieldName FCount Found Select DbSeek DbGoto DbGoTop DbGoBottom DbSkip
// IndexOrd OrdKey OrdName DbFilter DbRelation DbRSelect Used.
void RegisterWorkAreaFunctions(rt::FunctionRegistry& registry);

// Start-up of the whole layer: installs WorkAreas::Global() as the runtime's work-area access,
// registers the functions above in rt::FunctionRegistry::Global() and the classes FileSpec,
// FieldSpec and DataServer with the class registry.
void InstallWorkAreaLayer();

}  // namespace rdd
