#include "core/KwEval.h"

#include <memory>

#include "core/RunErrors.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"

namespace kw {

namespace {

void Describe(rt::ClassInfo& c) {
  c.Method("Eval", [](rt::Object& self, rt::Args a) {
     return static_cast<KwEval&>(self).Eval(a.empty() ? rt::Value() : a[0]);
   }).Method("EvalTransform", [](rt::Object& self, rt::Args a) {
    rt::Value block = a.empty() ? rt::Value() : a[0];
    std::string picture = a.size() > 1 ? a[1].AsString() : std::string();
    return rt::Value(static_cast<KwEval&>(self).EvalTransform(block, picture));
  });
}

// The evaluator is asked for around every expression of every record: a plain global, without
// the guard of a function-local static.
constinit std::shared_ptr<KwEval> gInstance;

std::shared_ptr<KwEval>& Instance() {
  return gInstance;
}

}  // namespace

RT_DEFINE_CLASS(KwEval, rt::Object, "KwEval", Describe)

rt::Value KwEval::Eval(const rt::Value& block) {
  if (!block.IsBlock() || !block.AsBlock()) return {};
  return block.AsBlock()->Eval();
}

std::string KwEval::EvalTransform(const rt::Value& block, const std::string& picture) {
  if (!block.IsBlock() || !block.AsBlock()) return {};
  return TransformedText(block.AsBlock()->Eval(), picture);
}

std::string TransformedText(rt::Value value, const std::string& picture) {
  if (picture.empty()) {
    // A text is answered as it is: moved out, not copied.
    if (std::string* text = value.StringPtr()) return std::move(*text);
    return rt::AsText(value);
  }
  return rt::Transform(value, picture);
}

std::string TransformedText(rt::Value value, const rt::PreparedPicture& picture) {
  if (picture.Text().empty()) {
    if (std::string* text = value.StringPtr()) return std::move(*text);
    return rt::AsText(value);
  }
  return rt::Transform(value, picture);
}

KwEval& InitKwEvalObject() {
  Instance() = std::make_shared<KwEval>();
  return *Instance();
}

KwEval& EvalObject() {
  if (!Instance()) InitKwEvalObject();
  return *Instance();
}

rt::Value ExecuteCodeBlock(const rt::Value& block) {
  // The NIL test comes first, so an empty expression costs neither a counter change nor a
  // recover point.
  if (block.IsNil()) return {};
  KwEval& evaluator = EvalObject();
  rt::EvalDepthGuard depth;
  return rt::Sequence([&] { return evaluator.Eval(block); },
                      [&](const rt::Value& error) {
                        // The value prints as NIL; the run learns of the failure once.
                        ReportExpressionError(block.IsBlock() ? block.AsBlock().get() : nullptr,
                                              error);
                        return rt::Value();
                      });
}

void TrapError(const rt::Value& error) {
  rt::Break(error);
}

}  // namespace kw
