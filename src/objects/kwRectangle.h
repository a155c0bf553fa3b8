// The root of every report draw object, and itself the plain rectangle: a box on the band canvas
// with four borders, a background fill, a drop shadow, a raster operation and a print-when
// expression. It defines the protocol through which a band reads, prepares, measures and draws
// its objects: ImportCfg, InitExpressions, Ok2Print, Print, PrintEnd and PrintInit.
#pragma once

#include <cstdint>
#include <string>

#include "objects/GDIObjectCache.h"
#include "objects/ObjectInterfaces.h"
#include "platform/gui/Geometry.h"
#include "platform/runtime/Object.h"

namespace gdi {
class DC;
}

namespace kw {

// Object type codes as the definition file stores them.
enum ObjectType : int32_t {
  kObjEllipse = 1,
  kObjField = 2,
  kObjLine = 3,
  kObjPicture = 4,
  kObjRectangle = 5,
  kObjText = 6,
  kObjEmbeddedSection = 7,
  kObjFixedField = 8,
  kObjColField = 9,
  kObjSumField = 10,
  kObjRowField = 11,
  kObjTotalField = 12,
  kObjTagField = 13,
  kObjGraph = 14,
};

// Values read from a definition file are kept within these bounds, far beyond any page, so that
// the geometry and drawing arithmetic of a damaged file cannot overflow.
inline constexpr int32_t kMaxCoordinate = 1 << 24;  // box positions and sizes
inline constexpr int32_t kMaxAttribute = 1 << 16;   // thicknesses, offsets, corners, fonts
int32_t Bounded(int32_t v, int32_t limit);

// Activity codes of the rectangle.
inline constexpr int32_t kRectangleReadState = 4125;
inline constexpr int32_t kRectangleCompileState = 4138;
// Language text of a print-when expression that does not compile.
inline constexpr int kPrintWhenErrorText = 4028;

class kwRectangle : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  // The box of origin and dimension; every other field at its default.
  kwRectangle(gui::Point origin = {}, gui::Dimension dimension = {});
  ~kwRectangle() override = default;

  // --- The draw-object protocol ---
  // Reads the object's records from the file (the rectangle record here). Sets the activity
  // code to nState (0: the class's own) first. FALSE makes the band drop the object. Damaged
  // framing raises a read error to the reader's guarded region.
  virtual bool ImportCfg(const ObjectReadArgs& args, int32_t nState);
  // Compiles the print-when expression with the compiler; one that does not compile is shown
  // in the error dialog (language text 4028 + the text), leaves the block NIL and answers FALSE.
  virtual bool InitExpressions(ExpressionCompiler& compiler, int32_t nState);
  // TRUE when there is no print-when block, else the block's value taken as a logical.
  virtual bool Ok2Print();
  // Draws (print TRUE) or only measures the object at (x, y) + its canvas box. Answers 0 in a
  // reprint pass, otherwise the object's last canvas row (AbsTop); a field answers it negated
  // while its text continues on the next page.
  virtual int32_t Print(const DrawDevice& device, int32_t x, int32_t y, bool print, int32_t bottom,
                        bool reprint, GDIObjectCache* cache, const rt::Value& text);
  // End of a run; TRUE.
  virtual bool PrintEnd();
  // Start of a section's printing: forgets the last text and normalises the box; TRUE.
  virtual bool PrintInit();

  // Frees what the object holds; TRUE.
  virtual bool Destroy();
  // Evaluates the print-when block once (guarded), dropping the value.
  virtual void ExecuteExpressions();
  // The type code of the object's class.
  virtual int32_t ObjType() const { return kObjRectangle; }

  // --- Geometry of the box (see gui::BoundingBox) ---
  int32_t AbsLeft() const { return box_.AbsLeft(); }
  int32_t AbsRight() const { return box_.AbsRight(); }
  int32_t AbsBottom() const { return box_.AbsBottom(); }
  int32_t AbsTop() const { return box_.AbsTop(); }
  int32_t AbsWidth() const { return box_.AbsWidth(); }
  int32_t AbsHeight() const { return box_.AbsHeight(); }
  int32_t WinLeft() const { return box_.WinLeft(); }
  int32_t WinRight() const { return box_.WinRight(); }
  int32_t WinTop() const { return box_.WinTop(); }
  int32_t WinBottom() const { return box_.WinBottom(); }
  gui::Point EndPoint() const { return box_.EndPoint(); }
  gui::Point Origin() const { return box_.Origin(); }
  gui::Dimension Size() const { return box_.Size(); }
  const gui::BoundingBox& BoundingBox() const { return box_; }
  // Moves the right edge to v (the far edge stays for a negative width).
  void SetAbsRight(int32_t v);
  // Moves the last row to v (the far edge stays for a negative height).
  void SetAbsTop(int32_t v);
  // The smaller edge stays; the other becomes smaller edge + |v|.
  virtual void SetAbsWidth(int32_t v);
  virtual void SetAbsHeight(int32_t v);
  virtual void SetEndPoint(gui::Point p);
  void SetOrigin(gui::Point p);
  void SetSize(gui::Dimension d);
  virtual void SetBoundingBox(const gui::BoundingBox& box);
  // Origin := (v, WinTop), size kept.
  void SetLeft(int32_t v);

  // --- Fields ---
  bool SELECTED = false;
  int32_t RASTEROPERATION = 13;  // R2_COPYPEN
  bool ROUNDED = false;
  int32_t ELLIPSEWIDTH = 22;
  int32_t ELLIPSEHEIGHT = 22;
  int32_t LEFTTHICKNESS = 1;
  int16_t LEFTSTYLE = 0;
  ColorRef LEFTCOLOR;
  int32_t TOPTHICKNESS = 1;
  int16_t TOPSTYLE = 0;
  ColorRef TOPCOLOR;
  int32_t RIGHTTHICKNESS = 1;
  int16_t RIGHTSTYLE = 0;
  ColorRef RIGHTCOLOR;
  int32_t BOTTOMTHICKNESS = 1;
  int32_t BOTTOMSTYLE = 0;
  ColorRef BOTTOMCOLOR;
  int32_t BACKSTYLE = kBrushHollow;
  ColorRef BACKCOLOR;
  int32_t SHADOWX = 2;
  int32_t SHADOWY = 2;
  int16_t SHADOWBACKSTYLE = kBrushHollow;
  ColorRef SHADOWBACKCOLOR;
  std::string PRINTWHENEXP;
  rt::Value PRINTWHENBLK;
  ReportContext* OWNER = nullptr;  // set by whoever creates an object outside the file reader

 protected:
  // The rectangle record: box, borders, raster operation, print-when, shadow, fill, corners.
  void ReadRectangleRecord(const ObjectReadArgs& args);
  // Draws shadow, fill and borders of the box at (x, y) on dc.
  void DrawBox(gdi::DC& dc, int32_t x, int32_t y, GDIObjectCache* cache);
  // DrawBox for a box that may show: draws whatever the attributes say.
  void DrawVisibleBox(gdi::DC& dc, int32_t x, int32_t y, GDIObjectCache* cache);
  // For a box with no border, fill or shadow: leaves dc as DrawBox would, draws nothing and
  // answers true. False (dc's brush may have changed to the cached fill) when the box shows.
  bool SkipInvisibleBox(gdi::DC& dc, int32_t left, int32_t top, GDIObjectCache* cache);

  gui::BoundingBox box_;
  std::string cLastText;  // the field family's duplicate suppression
};

// The run's cache, or, for a caller without one, a cache of its own for one drawing so that the
// pens and brushes it makes are deleted afterwards.
class ScratchCache {
 public:
  explicit ScratchCache(GDIObjectCache* cache)
      : own_(cache ? nullptr : CreateGDICash()), cache_(cache ? cache : own_.get()) {}
  GDIObjectCache* get() const { return cache_; }

 private:
  std::unique_ptr<GDIObjectCache> own_;
  GDIObjectCache* cache_;
};

// The default colours: platform colour 0 (black, borders and shadow) and 7 (white, the fill).
ColorRef DefaultBorderColor();
ColorRef DefaultBackColor();

}  // namespace kw
