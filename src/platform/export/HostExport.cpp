/*
 * Turns the library's export and drawing calls into calls by name on a host's object and converts
 * the answers back. Document calls go to host_, drawing calls to receiver_, which Receiver() looks
 * up and which gives way to host_ when it is NIL. SetDevice has to come before StartDoc, which
 * passes the stored device on. AsExportObject decides whether an object needs this adapter and
 * keeps the latest one.
 */
#include "platform/export/HostExport.h"

#include "platform/gdi/DC.h"

namespace xp {

namespace {

rt::Value Pointer(const void* p) {
  return rt::Value(rt::Pointer{const_cast<void*>(p)});
}

rt::Value Handle(gdi::HGDIOBJ h) {
  return rt::Value(h.value);
}

// Anything other than a logical true counts as false, so a host method that answers NIL has said
// no.
bool Logical(const rt::Value& v) {
  return v.IsLogical() && v.AsLogical();
}

}  // namespace

bool HostExport::Offers(const rt::ObjectRef& object) {
  return object && rt::IsMethod(rt::Value(object), rt::Symbol("StartDoc"));
}

rt::Value HostExport::Call(const rt::Value& to, const char* name,
                           std::initializer_list<rt::Value> args) {
  // rt::Args is given only an address and a count, so the vector has to outlive the Send.
  const std::vector<rt::Value> list(args);
  return rt::Send(to, rt::Symbol(name), rt::Args(list.data(), list.size()));
}

bool HostExport::Used(const char* name, std::initializer_list<rt::Value> args) {
  return Logical(Call(receiver_.IsNil() ? rt::Value(host_) : receiver_, name, args));
}

// Asks the host anew each time and stores the answer in the mutable fileName_, because a reference
// must be returned. The next call overwrites the text behind an earlier reference.
const std::string& HostExport::FileName() const {
  const rt::Value host(host_);
  const rt::Symbol name("FileName");
  const rt::Value v = rt::IsAccess(host, name) ? rt::IVarGet(host, name) : rt::Value();
  fileName_ = v.IsString() ? v.AsString() : std::string();
  return fileName_;
}

void HostExport::SetFileName(std::string name) {
  const rt::Value host(host_);
  // A host without an assignable FileName is left alone, and the new name is dropped without an
  // error.
  if (rt::IsAssign(host, rt::Symbol("FileName")))
    rt::IVarPut(host, rt::Symbol("FileName"), rt::Value(std::move(name)));
}

std::string HostExport::GetFileName(gui::Window* owner) {
  // Without a prompt of its own the host's object gets the library's save-file dialog.
  if (!rt::IsMethod(rt::Value(host_), rt::Symbol("GetFileName")))
    return ExportObject::GetFileName(owner);
  // The host gets NIL in place of the owner window, and an answer that is not a string counts as
  // cancelled.
  const rt::Value v = Call(rt::Value(host_), "GetFileName", {rt::Value()});
  return v.IsString() ? v.AsString() : std::string();
}

bool HostExport::StartDoc(const ExportDocument& doc) {
  // Only the device and the two resolutions reach the host; paper size, margins and document name
  // are not passed on.
  return Logical(Call(rt::Value(host_), "StartDoc",
                      {device_, rt::Value(doc.hPixelsPerInch), rt::Value(doc.vPixelsPerInch)}));
}

void HostExport::StartPage() {
  Call(rt::Value(host_), "StartPage", {});
}

ExportReceiver& HostExport::Receiver() {
  const rt::Value host(host_);
  const rt::Symbol name("MFStructure");
  // Looked up again at each call, so a host may answer a different object for each page.
  receiver_ = rt::IsAccess(host, name) ? rt::IVarGet(host, name) : rt::Value();
  // A non-object and a null object both become NIL, the one state Used tests for when it picks the
  // target.
  if (!receiver_.IsObject() || receiver_.IsNullObject()) receiver_ = rt::Value();
  return *this;
}

bool HostExport::EndPage() {
  return Logical(Call(rt::Value(host_), "EndPage", {}));
}

void HostExport::ResetDC(const ExportDocument&) {
  Call(rt::Value(host_), "ResetDC", {});
}

void HostExport::EndDoc() {
  Call(rt::Value(host_), "EndDoc", {});
}

void HostExport::AbortDoc() {
  Call(rt::Value(host_), "AbortDoc", {});
}

bool HostExport::HasDestroy() const {
  return rt::IsMethod(rt::Value(host_), rt::Symbol("Destroy"));
}

// Ask HasDestroy first, since Destroy is the one optional call and sending it to a host without it
// raises an error.
void HostExport::Destroy() {
  Call(rt::Value(host_), "Destroy", {});
}

void HostExport::MoveTo(int32_t x, int32_t y) {
  Used("MoveTo", {rt::Value(x), rt::Value(y)});
}
void HostExport::LineTo(int32_t x, int32_t y) {
  Used("LineTo", {rt::Value(x), rt::Value(y)});
}
void HostExport::SetPen(gdi::HGDIOBJ pen) {
  Used("SetPen", {Handle(pen)});
}
void HostExport::SetBrush(gdi::HGDIOBJ brush) {
  Used("SetBrush", {Handle(brush)});
}
void HostExport::SetFont(gdi::HGDIOBJ font) {
  Used("SetFont", {Handle(font)});
}
void HostExport::SetTextColor(uint32_t color) {
  Used("SetTextColor", {rt::Value(color)});
}
void HostExport::SetAlignment(uint32_t alignment) {
  Used("SetAlignment", {rt::Value(alignment)});
}
void HostExport::TextStart(int32_t left, int32_t top, int32_t width, int32_t height) {
  Used("TextStart", {rt::Value(left), rt::Value(top), rt::Value(width), rt::Value(height)});
}
bool HostExport::TextEnd(gdi::DC& dc) {
  return Used("TextEnd", {Pointer(&dc)});
}
// Top goes before left here, the reverse of TextStart, and host methods depend on that order.
bool HostExport::ExtTextOut(gdi::DC& dc, int32_t top, int32_t left, const std::string& text) {
  return Used("ExtTextOut", {Pointer(&dc), rt::Value(top), rt::Value(left), rt::Value(text)});
}
bool HostExport::Rectangle(int32_t l, int32_t t, int32_t r, int32_t b, bool rounded) {
  return Used("Rectangle",
              {rt::Value(l), rt::Value(t), rt::Value(r), rt::Value(b), rt::Value(rounded)});
}
bool HostExport::RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h) {
  return Used("RoundRect",
              {rt::Value(l), rt::Value(t), rt::Value(r), rt::Value(b), rt::Value(w), rt::Value(h)});
}
bool HostExport::Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) {
  return Used("Ellipse", {rt::Value(l), rt::Value(t), rt::Value(r), rt::Value(b)});
}
bool HostExport::Polygon(uint32_t count, const uint8_t* points) {
  return Used("Polygon", {rt::Value(count), Pointer(points)});
}
// The host gets a bare address and must take the size from count: 3 points are 3 * 2 * 2 = 12
// bytes here, but 24 in Polygon.
bool HostExport::Polygon16(uint32_t count, const uint8_t* points) {
  return Used("Polygon16", {rt::Value(count), Pointer(points)});
}
bool HostExport::StretchDIB(int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcW, int32_t srcH,
                            const uint8_t* bmi, uint32_t bytes) {
  // The host's answer is dropped, so a false here does not stop the page.
  Used("StretchDIB", {rt::Value(x), rt::Value(y), rt::Value(w), rt::Value(h), rt::Value(srcW),
                      rt::Value(srcH), Pointer(bmi), rt::Value(bytes)});
  return true;
}

ExportObject* AsExportObject(const rt::ObjectRef& object) {
  if (!object) return nullptr;
  if (auto* ex = dynamic_cast<ExportObject*>(object.get())) return ex;
  // A single adapter is kept because it carries receiver_ and device_ between calls: asking twice
  // about one object gives the same pointer. Asking about another host object replaces it and may
  // destroy the old one, so a pointer from here must not be kept across such a call.
  static std::shared_ptr<HostExport> adapter;
  if (adapter && adapter->Host() == object) return adapter.get();
  if (!HostExport::Offers(object)) return nullptr;
  adapter = std::make_shared<HostExport>(object);
  return adapter.get();
}

}  // namespace xp
