/*
 * Supplies the answers a report owner gives when it has no callback of its own, and an adapter
 * that forwards callbacks to a runtime object by method name. Each adapter callback boxes its
 * extra argument, if it has one, and goes through Send, which turns the callback into a name,
 * calls the object and returns its answer as a number. Offers looks up the same name, so the check
 * and the call cannot disagree on spelling. The adapter holds its object weakly and locks it anew
 * on each use.
 */
#include "engine/ReportOwner.h"

#include "engine/PtrDevice.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Object.h"

namespace kw {

std::string_view OwnerCallbackName(OwnerCallback callback) {
  switch (callback) {
    case OwnerCallback::PrintStart:
      return "PrintStart";
    case OwnerCallback::PrintSetPage:
      return "PrintSetPage";
    case OwnerCallback::PrintPreBody:
      return "PrintPreBody";
    case OwnerCallback::PrintPageHeader:
      return "PrintPageHeader";
    case OwnerCallback::PrintPageBody:
      return "PrintPageBody";
    case OwnerCallback::PrintPostBody:
      return "PrintPostBody";
    case OwnerCallback::PrintPageFooter:
      return "PrintPageFooter";
    case OwnerCallback::PrintEnd:
      return "PrintEnd";
  }
  // Reached only for a value outside the enumerators, since every one of them returns above.
  return "";
}

int32_t ReportOwner::PrintStart(PtrDevice&) {
  return kPageMore;
}
// Echoes the request, so page 7 answers 7: by default any page counts as reached.
int32_t ReportOwner::PrintSetPage(PtrDevice&, int32_t page) {
  return page;
}
int32_t ReportOwner::PrintPreBody(PtrDevice&, bool) {
  return kPageMore;
}
int32_t ReportOwner::PrintPageHeader(PtrDevice&, bool) {
  return kPageMore;
}
int32_t ReportOwner::PrintPostBody(PtrDevice&, bool) {
  return kPageMore;
}
int32_t ReportOwner::PrintPageFooter(PtrDevice&, bool) {
  return kPageMore;
}
int32_t ReportOwner::PrintEnd(PtrDevice&) {
  return kPageMore;
}

// The null test comes first, so an owner that is gone answers false without a method lookup.
bool ObjectReportOwner::Offers(OwnerCallback callback) const {
  rt::ObjectRef o = object_.lock();
  return o && rt::IsMethod(rt::Value(o), rt::Symbol(OwnerCallbackName(callback)));
}

int32_t ObjectReportOwner::Send(OwnerCallback callback, PtrDevice& device,
                                const rt::Value* second) {
  // A device made on the stack has no shared owner; the callback then gets NIL for it.
  rt::Value self = device.weak_from_this().lock();
  if (self.IsObject() && self.IsNullObject()) self = rt::Value();
  // The second slot is always filled but counted only when given: PrintStart passes one argument,
  // PrintSetPage two.
  rt::Value args[2] = {self, second ? *second : rt::Value()};
  rt::Value receiver = rt::Value(object_.lock());
  // A vanished owner is sent the call anyway: the null object has no methods, so the runtime
  // raises its no-method error exactly as for an owner that lacks the callback.
  rt::Value answer =
      rt::Send(receiver, rt::Symbol(OwnerCallbackName(callback)), rt::Args(args, second ? 2 : 1));
  // The answer goes back unchecked; its meaning depends on the callback.
  return answer.AsLong();
}

int32_t ObjectReportOwner::PrintStart(PtrDevice& device) {
  return Send(OwnerCallback::PrintStart, device, nullptr);
}
int32_t ObjectReportOwner::PrintSetPage(PtrDevice& device, int32_t page) {
  // A local is enough here, because Send copies the value into its argument array before the call.
  const rt::Value v(page);
  return Send(OwnerCallback::PrintSetPage, device, &v);
}
int32_t ObjectReportOwner::PrintPreBody(PtrDevice& device, bool print) {
  const rt::Value v(print);
  return Send(OwnerCallback::PrintPreBody, device, &v);
}
int32_t ObjectReportOwner::PrintPageHeader(PtrDevice& device, bool print) {
  const rt::Value v(print);
  return Send(OwnerCallback::PrintPageHeader, device, &v);
}
int32_t ObjectReportOwner::PrintPageBody(PtrDevice& device, bool print) {
  const rt::Value v(print);
  return Send(OwnerCallback::PrintPageBody, device, &v);
}
int32_t ObjectReportOwner::PrintPostBody(PtrDevice& device, bool print) {
  const rt::Value v(print);
  return Send(OwnerCallback::PrintPostBody, device, &v);
}
int32_t ObjectReportOwner::PrintPageFooter(PtrDevice& device, bool print) {
  const rt::Value v(print);
  return Send(OwnerCallback::PrintPageFooter, device, &v);
}
int32_t ObjectReportOwner::PrintEnd(PtrDevice& device) {
  return Send(OwnerCallback::PrintEnd, device, nullptr);
}

}  // namespace kw
