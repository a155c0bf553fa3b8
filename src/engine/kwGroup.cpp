#include "engine/kwGroup.h"

#include <exception>
#include <optional>

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/KwState.h"
#include "data/AccessFunctions.h"
#include "engine/kwBand.h"
#include "platform/runtime/CodeBlock.h"

namespace kw {

namespace {

void Describe(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> kwGroup& { return static_cast<kwGroup&>(o); };
  c.Access("cName", [=](rt::Object& o) { return rt::Value(self(o).cName); })
      .Access("cExp", [=](rt::Object& o) { return rt::Value(self(o).cExp); })
      .Access("xValue", [=](rt::Object& o) { return self(o).xValue; })
      .Access("nMembers", [=](rt::Object& o) { return rt::Value(self(o).nMembers); })
      .Assign("nMembers", [=](rt::Object& o, const rt::Value& v) { self(o).nMembers = v.AsLong(); })
      .Method("PrintInit", [=](rt::Object& o, rt::Args) { return rt::Value(self(o).PrintInit()); });
}

}  // namespace

RT_DEFINE_CLASS(kwGroup, rt::Object, "kwGroup", Describe)

bool kwGroup::ImportCfg(ReportFile& file) {
  SetKwertoState(kGroupReadState);
  CfgFields f = ReadRecord(file, 10, true).Fields();
  cName = f.Text();
  cExp = f.Text();
  return true;
}

bool kwGroup::InitExpressions(ExpressionCompiler& section) {
  SetKwertoState(kGroupCompileState);
  bBlk = section.ExpBlk(cExp);
  if (bBlk.IsNil()) {
    bBlk = rt::Value(rt::ConstBlock(rt::Value(true)));
    ShowErrorDialog(NewErrorObject(kGroupExpressionErrorText, cExp), true);
    return false;
  }
  return true;
}

bool kwGroup::ExecuteExpressions() {
  ExecuteCodeBlock(bBlk);
  return true;
}

rt::Value kwGroup::CurrentValue() {
  static const rt::BlockRef none;
  const rt::BlockRef& block = bBlk.IsBlock() ? bBlk.AsBlock() : none;
  // The block may be replaced at any time: what it reads is kept with the block it was found for.
  if (block != readBlock_) {
    readBlock_ = block;
    const std::optional<PlainFieldRead> read = PlainFieldReadOf(bBlk);
    readsField_ = read.has_value();
    readArea_ = read ? read->area : 0;
    readPos_ = read ? read->pos : 0;
  }
  if (!readsField_) return ExecuteCodeBlock(bBlk);
  // A failed read is NIL as in the block; only an exception of the library (no memory) takes the
  // block's way, which turns it into the block's error.
  try {
    return kwFieldGet(readArea_, readPos_);
  } catch (const std::exception&) {
    return ExecuteCodeBlock(bBlk);
  }
}

bool kwGroup::PrintInit() {
  xValue = CurrentValue();
  nMembers = 0;
  lBroken = false;
  if (oHeader) oHeader->lPrintPending = true;
  if (oFooter) oFooter->lPrintPending = false;
  return true;
}

}  // namespace kw
