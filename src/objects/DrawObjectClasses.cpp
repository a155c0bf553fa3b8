/*
 * Describes the report object classes to the runtime, so that their members can be read, assigned
 * and called by name. Field publishes a data member in both directions through the ToValue and
 * FromValue overloads, Get publishes a computed value for reading, and operations are added as
 * small functions that cast the runtime object to its class. The Describe functions are handed to
 * RT_DEFINE_CLASS, and RegisterDrawObjectClasses then runs once at start-up.
 */
#include "objects/DrawObjectClasses.h"

#include <string>

#include "objects/kwEllipse.h"
#include "objects/kwEmbeddedSectionObj.h"
#include "objects/kwGraph.h"
#include "objects/kwLine.h"
#include "objects/kwPicture.h"
#include "objects/kwText.h"

namespace kw {

namespace {

// The overload is chosen by the member's type, so a field of a new type needs both a ToValue and a
// FromValue. They must stand above Field, since a template finds functions for built-in types only
// if they are declared before it.
rt::Value ToValue(int32_t v) {
  return rt::Value(v);
}
rt::Value ToValue(int16_t v) {
  return rt::Value(static_cast<int32_t>(v));
}
rt::Value ToValue(uint32_t v) {
  return rt::Value(v);
}
rt::Value ToValue(bool v) {
  return rt::Value(v);
}
rt::Value ToValue(const std::string& v) {
  return rt::Value(v);
}
rt::Value ToValue(const rt::Value& v) {
  return v;
}

void FromValue(const rt::Value& v, int32_t& out) {
  out = v.AsLong();
}
// Only the low 16 bits are kept: 70000 is stored as 4464, while -1 stays -1.
void FromValue(const rt::Value& v, int16_t& out) {
  out = static_cast<int16_t>(v.AsLong() & 0xFFFF);
}
// A negative number wraps round: -1 is stored as 4294967295.
void FromValue(const rt::Value& v, uint32_t& out) {
  out = static_cast<uint32_t>(v.AsLong());
}
void FromValue(const rt::Value& v, bool& out) {
  out = v.AsLogical();
}
void FromValue(const rt::Value& v, std::string& out) {
  out = v.AsString();
}
void FromValue(const rt::Value& v, rt::Value& out) {
  out = v;
}

// The lambdas copy the member pointer, so they stay valid after this call returns. The cast to T
// is unchecked and relies on the object being a T or derived from it.
template <class T, class M>
void Field(rt::ClassInfo& c, const char* name, M T::*member) {
  c.Access(name, [member](rt::Object& o) { return ToValue(static_cast<T&>(o).*member); });
  c.Assign(name, [member](rt::Object& o, const rt::Value& v) {
    FromValue(v, static_cast<T&>(o).*member);
  });
}

// T cannot be deduced from the function and has to be written at each call. A name published here
// stays read-only unless a separate Assign is added for it.
template <class T, class Fn>
void Get(rt::ClassInfo& c, const char* name, Fn fn) {
  c.Access(name, [fn](rt::Object& o) { return rt::Value(fn(static_cast<T&>(o))); });
}

void DescribeRectangle(rt::ClassInfo& c) {
  using R = kwRectangle;
  Field(c, "SELECTED", &R::SELECTED);
  Field(c, "RASTEROPERATION", &R::RASTEROPERATION);
  Field(c, "ROUNDED", &R::ROUNDED);
  Field(c, "ELLIPSEWIDTH", &R::ELLIPSEWIDTH);
  Field(c, "ELLIPSEHEIGHT", &R::ELLIPSEHEIGHT);
  Field(c, "LEFTTHICKNESS", &R::LEFTTHICKNESS);
  Field(c, "LEFTSTYLE", &R::LEFTSTYLE);
  Field(c, "TOPTHICKNESS", &R::TOPTHICKNESS);
  Field(c, "TOPSTYLE", &R::TOPSTYLE);
  Field(c, "RIGHTTHICKNESS", &R::RIGHTTHICKNESS);
  Field(c, "RIGHTSTYLE", &R::RIGHTSTYLE);
  Field(c, "BOTTOMTHICKNESS", &R::BOTTOMTHICKNESS);
  Field(c, "BOTTOMSTYLE", &R::BOTTOMSTYLE);
  Field(c, "BACKSTYLE", &R::BACKSTYLE);
  Field(c, "SHADOWX", &R::SHADOWX);
  Field(c, "SHADOWY", &R::SHADOWY);
  Field(c, "SHADOWBACKSTYLE", &R::SHADOWBACKSTYLE);
  Field(c, "PRINTWHENEXP", &R::PRINTWHENEXP);
  Field(c, "PRINTWHENBLK", &R::PRINTWHENBLK);
  Get<R>(c, "AbsLeft", [](R& o) { return o.AbsLeft(); });
  Get<R>(c, "AbsRight", [](R& o) { return o.AbsRight(); });
  Get<R>(c, "AbsBottom", [](R& o) { return o.AbsBottom(); });
  Get<R>(c, "AbsTop", [](R& o) { return o.AbsTop(); });
  Get<R>(c, "AbsWidth", [](R& o) { return o.AbsWidth(); });
  Get<R>(c, "AbsHeight", [](R& o) { return o.AbsHeight(); });
  Get<R>(c, "WinLeft", [](R& o) { return o.WinLeft(); });
  Get<R>(c, "WinRight", [](R& o) { return o.WinRight(); });
  Get<R>(c, "WinTop", [](R& o) { return o.WinTop(); });
  Get<R>(c, "WinBottom", [](R& o) { return o.WinBottom(); });
  Get<R>(c, "ObjType", [](R& o) { return o.ObjType(); });
  // Geometry is written through the class's setters instead of straight into a member, so a write
  // by name has the same effects as one from C++ code.
  c.Assign("AbsRight",
           [](rt::Object& o, const rt::Value& v) { static_cast<R&>(o).SetAbsRight(v.AsLong()); });
  c.Assign("AbsTop",
           [](rt::Object& o, const rt::Value& v) { static_cast<R&>(o).SetAbsTop(v.AsLong()); });
  c.Assign("AbsWidth",
           [](rt::Object& o, const rt::Value& v) { static_cast<R&>(o).SetAbsWidth(v.AsLong()); });
  c.Assign("AbsHeight",
           [](rt::Object& o, const rt::Value& v) { static_cast<R&>(o).SetAbsHeight(v.AsLong()); });
  c.Assign("Left",
           [](rt::Object& o, const rt::Value& v) { static_cast<R&>(o).SetLeft(v.AsLong()); });
  c.Method("Ok2Print",
           [](rt::Object& o, rt::Args) { return rt::Value(static_cast<R&>(o).Ok2Print()); });
  c.Method("PrintInit",
           [](rt::Object& o, rt::Args) { return rt::Value(static_cast<R&>(o).PrintInit()); });
  c.Method("PrintEnd",
           [](rt::Object& o, rt::Args) { return rt::Value(static_cast<R&>(o).PrintEnd()); });
  c.Method("Destroy",
           [](rt::Object& o, rt::Args) { return rt::Value(static_cast<R&>(o).Destroy()); });
  // Answers the object itself, so a caller can go on using the result. shared_from_this needs an
  // object held by a shared_ptr, which is how CreateKwDrawObject makes its built-in classes.
  c.Method("ExecuteExpressions", [](rt::Object& o, rt::Args) {
    static_cast<R&>(o).ExecuteExpressions();
    return rt::Value(o.shared_from_this());
  });
}

// Adds only what a line has beyond a rectangle; kwLine is defined below with kwRectangle as its
// base.
void DescribeLine(rt::ClassInfo& c) {
  Field(c, "ARROWSTYLE", &kwLine::ARROWSTYLE);
}

void DescribeText(rt::ClassInfo& c) {
  using T = kwText;
  Field(c, "TEXTVALUE", &T::TEXTVALUE);
  Field(c, "FONTNAME", &T::FONTNAME);
  Field(c, "FONTHEIGHT", &T::FONTHEIGHT);
  Field(c, "FONTBOLD", &T::FONTBOLD);
  Field(c, "FONTITALIC", &T::FONTITALIC);
  Field(c, "FONTUNDERLINE", &T::FONTUNDERLINE);
  Field(c, "FONTSTRIKEOUT", &T::FONTSTRIKEOUT);
  Field(c, "FONTROTATION", &T::FONTROTATION);
  Field(c, "ALIGNMENT", &T::ALIGNMENT);
}

void DescribePicture(rt::ClassInfo& c) {
  using P = kwPicture;
  Field(c, "CSOURCE", &P::CSOURCE);
  Field(c, "BSOURCEEXP", &P::BSOURCEEXP);
  Field(c, "LEXPRESSION", &P::LEXPRESSION);
  Field(c, "LEXPISFILE", &P::LEXPISFILE);
  Field(c, "LEMBEDPICTURE", &P::LEMBEDPICTURE);
  Field(c, "LRETAINASPECTRATIO", &P::LRETAINASPECTRATIO);
  Get<P>(c, "ImageWidth", [](P& o) { return o.ImageWidth(); });
  Get<P>(c, "ImageHeight", [](P& o) { return o.ImageHeight(); });
  // The number of pixels, not bytes: 640 by 480 gives 307200. The product is formed in 64 bits
  // because a signed 32-bit overflow would be undefined; only the result is narrowed, so counts
  // above 2147483647 do not come out as such.
  Get<P>(c, "ImageSize", [](P& o) {
    return static_cast<int32_t>(static_cast<int64_t>(o.ImageWidth()) * o.ImageHeight());
  });
  // ImageBits and PaintMode read as 0 whatever the picture holds, and a value assigned to
  // PaintMode is dropped. The names exist, but nothing in the picture depends on them.
  Get<P>(c, "ImageBits", [](P&) { return int32_t{0}; });
  Get<P>(c, "PaintMode", [](P&) { return int32_t{0}; });
  c.Assign("PaintMode", [](rt::Object&, const rt::Value&) {});
  c.Method("LoadImage",
           [](rt::Object& o, rt::Args) { return rt::Value(static_cast<P&>(o).LoadImage()); });
  // Without an argument the load is tried with an empty file name, so a[0] is never read from an
  // empty list. LoadImageFromCodeBlock does the same with NIL.
  c.Method("LoadImageFromFile", [](rt::Object& o, rt::Args a) {
    return rt::Value(static_cast<P&>(o).Image().LoadFromFile(a.empty() ? "" : a[0].AsString()));
  });
  c.Method("LoadImageFromCodeBlock", [](rt::Object& o, rt::Args a) {
    return rt::Value(static_cast<P&>(o).Image().LoadFromCodeBlock(a.empty() ? rt::Value() : a[0]));
  });
  c.Method("AutoSize",
           [](rt::Object& o, rt::Args) { return rt::Value(static_cast<P&>(o).AutoSize()); });
  // ImageImport just answers true and ImageDestroy NIL; neither touches the picture.
  c.Method("ImageImport", [](rt::Object&, rt::Args) { return rt::Value(true); });
  c.Method("ImageDestroy", [](rt::Object&, rt::Args) { return rt::Value(); });
}

}  // namespace

// The second argument names the base class and the last the function that adds the class's own
// names. kwEllipse and kwEmbeddedSectionObj add none and pass nullptr.
RT_DEFINE_CLASS(kwRectangle, rt::Object, "kwRectangle", DescribeRectangle)
RT_DEFINE_CLASS(kwEllipse, kwRectangle, "kwEllipse", nullptr)
RT_DEFINE_CLASS(kwLine, kwRectangle, "kwLine", DescribeLine)
RT_DEFINE_CLASS(kwText, kwRectangle, "kwText", DescribeText)
RT_DEFINE_CLASS(kwPicture, kwRectangle, "kwPicture", DescribePicture)
RT_DEFINE_CLASS(kwEmbeddedSectionObj, kwRectangle, "kwEmbeddedSectionObj", nullptr)

void RegisterDrawObjectClasses() {
  // The answers are not used; the calls are made for their effect. A class added above needs its
  // own line here to be registered at this step.
  kwRectangle::StaticClass();
  kwEllipse::StaticClass();
  kwLine::StaticClass();
  kwText::StaticClass();
  kwPicture::StaticClass();
  kwEmbeddedSectionObj::StaticClass();
  kwGraph::StaticClass();
}

}  // namespace kw
