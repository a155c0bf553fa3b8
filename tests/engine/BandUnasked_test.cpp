// What a band answers for its objects without asking them (PrintsUnasked, CountsUnasked) must be
// what asking them would answer, with nothing evaluated or changed by asking: each case is asked
// both ways and the answers and the object's state compared.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/kwBand.h"
#include "objects/CreateKwDrawObject.h"
#include "objects/ObjectInterfaces.h"
#include "objects/kwField.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/runtime/CodeBlock.h"

namespace {

gdi::DeviceCaps Caps() {
  gdi::DeviceCaps c;
  c.width = 2000;
  c.height = 2000;
  return c;
}

// The device of a page count over measuring contexts.
class CountingDevice : public kw::FixedDrawDevice {
 public:
  using FixedDrawDevice::FixedDrawDevice;
  // Makes Print run as in a page count, so its result can be compared with what CountsUnasked
  // gives.
  bool CountingPages() const override { return true; }
};

TEST(BandUnasked, AnswersAsTheObjectsWouldWithoutEvaluating) {
  int evaluations = 0;
  // The text is never compiled: whatever it says, the block counts one evaluation and returns "a
  // value". Cases that differ only in this text therefore show that the text alone decides whether
  // a count may go unasked.
  auto block = [&](const char* text) {
    return rt::Value(rt::MakeBlock(
        [&](rt::Args) {
          ++evaluations;
          return rt::Value(std::string("a value"));
        },
        text));
  };
  auto truth = [&](bool answer) {
    // The answer is captured by copy because the block runs long after this call has returned; the
    // counter is captured by reference so that every block adds to the same one.
    return rt::Value(rt::MakeBlock(
        [&, answer](rt::Args) {
          ++evaluations;
          return rt::Value(answer);
        },
        answer ? ".T." : ".F."));
  };
  // A false expectation means that the object has to be asked, not that it stays off the page: a
  // print-when of .T. expects false just as one of .F. does.
  struct Case {
    const char* name;
    int32_t type;
    std::function<void(kw::kwRectangle&)> set;  // after the band starts, when after is set
    bool after;
    bool printsUnasked;
    bool countsUnasked;
  };
  // The cast is unchecked, so only cases of type kObjField may use it; the loop below makes those
  // as kwField.
  auto field = [](kw::kwRectangle& o) -> kw::kwField& { return static_cast<kw::kwField&>(o); };
  const Case kCases[] = {
      {"rectangle", kw::kObjRectangle, [](kw::kwRectangle&) {}, false, true, true},
      {"line", kw::kObjLine, [](kw::kwRectangle&) {}, false, true, true},
      {"ellipse", kw::kObjEllipse, [](kw::kwRectangle&) {}, false, true, true},
      {"text", kw::kObjText, [](kw::kwRectangle&) {}, false, true, true},
      {"text that prints when", kw::kObjText,
       [&](kw::kwRectangle& o) { o.PRINTWHENBLK = truth(true); }, false, false, false},
      {"text hidden when", kw::kObjText, [&](kw::kwRectangle& o) { o.PRINTWHENBLK = truth(false); },
       false, false, false},
      {"picture", kw::kObjPicture, [](kw::kwRectangle&) {}, false, false, false},
      {"print-when given later", kw::kObjRectangle,
       [&](kw::kwRectangle& o) { o.PRINTWHENBLK = truth(false); }, true, false, false},
      {"pure field", kw::kObjField,
       [&](kw::kwRectangle& o) { field(o).EXPBLK = block("{ || LTrim(Str(kwFieldGet(1,2))) }"); },
       false, true, true},
      {"field of a user function", kw::kObjField,
       [&](kw::kwRectangle& o) { field(o).EXPBLK = block("{ || Tick() }"); }, false, true, false},
      {"field of a block made in C++", kw::kObjField,
       [&](kw::kwRectangle& o) { field(o).EXPBLK = block(""); }, false, true, false},
      {"field without a value", kw::kObjField, [](kw::kwRectangle&) {}, false, true, false},
      {"value replaced later", kw::kObjField,
       [&](kw::kwRectangle& o) { field(o).EXPBLK = block("{ || LTrim(Str(kwFieldGet(1,2))) }"); },
       true, true, false},
      {"field hiding duplicates", kw::kObjField,
       [&](kw::kwRectangle& o) {
         field(o).EXPBLK = block("{ || LTrim(Str(kwFieldGet(1,2))) }");
         // With the same block as the pure field, this setting alone turns both answers to false.
         field(o).PRINTDUPS = false;
       },
       false, false, false},
      {"growing field", kw::kObjField,
       [&](kw::kwRectangle& o) {
         field(o).EXPBLK = block("{ || LTrim(Str(kwFieldGet(1,2))) }");
         // Only the count is lost here: whether the field prints is still known unasked.
         field(o).VERTSHRINK = true;
       },
       false, true, false},
      {"rich-text field", kw::kObjField,
       [&](kw::kwRectangle& o) {
         field(o).EXPBLK = block("{ || LTrim(Str(kwFieldGet(1,2))) }");
         field(o).RTFSTREAM = true;
       },
       false, true, false},
      {"field that prints when", kw::kObjField,
       [&](kw::kwRectangle& o) {
         field(o).EXPBLK = block("{ || LTrim(Str(kwFieldGet(1,2))) }");
         o.PRINTWHENBLK = truth(true);
       },
       false, false, false},
  };
  gdi::MeasureDC dc(Caps());
  CountingDevice counting(&dc, &dc, nullptr);
  for (const Case& c : kCases) {
    for (const bool reprint : {false, true}) {
      // Band and object are made anew for each pass, so nothing the first Print leaves behind
      // reaches the reprint pass.
      kw::kwBand band(nullptr, kw::kBandDetail, "Body", 40);
      // A second object, so that answers go by position.
      band.AddDrawObject(kw::CreateKwDrawObject(kw::kObjRectangle, {0, 0}, {10, 10}));
      // Fields come from the creator the library installs; the plain kind is made here.
      const kw::DrawObjectRef object =
          c.type == kw::kObjField
              ? std::make_shared<kw::kwField>(gui::Point{5, 7}, gui::Dimension{100, 18})
              : kw::CreateKwDrawObject(c.type, {5, 7}, {100, 18});
      ASSERT_TRUE(object) << c.name;
      band.AddDrawObject(object);
      if (!c.after) c.set(*object);
      band.PrintInit();
      // Changes made after PrintInit must still be noticed. A late print-when takes back both
      // answers, while a replaced value block takes back only the count.
      if (c.after) c.set(*object);
      EXPECT_EQ(band.PrintsUnasked(1), c.printsUnasked) << c.name;
      // An unlikely start value: if CountsUnasked answered true without storing a result, the
      // comparison with Print below would fail.
      int32_t unasked = -12345;
      EXPECT_EQ(band.CountsUnasked(1, reprint, &unasked), c.countsUnasked) << c.name;
      // The plain rectangle at 0 keeps its answer even when the object at 1, such as the picture,
      // has to be asked.
      EXPECT_TRUE(band.PrintsUnasked(0)) << c.name;
      // Asked, the object answers the same and evaluates nothing.
      evaluations = 0;
      if (c.printsUnasked) {
        EXPECT_TRUE(object->Ok2Print()) << c.name;
      }
      if (c.countsUnasked) {
        auto* f = dynamic_cast<kw::kwField*>(object.get());
        // Read before Print, which could change them; a skipped call must leave the field as a
        // real one would.
        const int32_t lastPos = f ? f->LastPos() : 0;
        const std::string lastText = f ? f->LastText() : "";
        EXPECT_EQ(object->Print(counting, 3, 4, true, 1000, reprint, nullptr, rt::Value()), unasked)
            << c.name;
        if (f) {
          EXPECT_EQ(f->LastPos(), lastPos) << c.name;
          EXPECT_EQ(f->LastText(), lastText) << c.name;
        }
      }
      // The counter was reset after the unasked calls, so it covers Ok2Print and Print alone. The
      // field calling Tick() expects true and false, so only Ok2Print runs, and it must not touch
      // the value block.
      if (c.printsUnasked || c.countsUnasked) {
        EXPECT_EQ(evaluations, 0) << c.name;
      }
    }
  }
}

// A band whose objects changed since it started answers nothing for the new ones.
TEST(BandUnasked, ChangedObjectListsAreAsked) {
  kw::kwBand band(nullptr, kw::kBandDetail, "Body", 40);
  band.AddDrawObject(kw::CreateKwDrawObject(kw::kObjRectangle, {0, 0}, {10, 10}));
  band.PrintInit();
  EXPECT_TRUE(band.PrintsUnasked(0));
  band.AddDrawObject(kw::CreateKwDrawObject(kw::kObjRectangle, {0, 0}, {10, 10}), 1);
  int32_t used = 0;
  // Adding an object withdraws the answer for the old one at 0 too, until PrintInit runs again.
  EXPECT_FALSE(band.PrintsUnasked(0));
  EXPECT_FALSE(band.CountsUnasked(1, false, &used));
  band.PrintInit();
  EXPECT_TRUE(band.CountsUnasked(1, false, &used));
  band.Destroy();
  // After Destroy the index no longer has an object behind it, and the answer is a plain false.
  EXPECT_FALSE(band.PrintsUnasked(0));
}

}  // namespace
