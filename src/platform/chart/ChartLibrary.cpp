/*
 * Keeps the library's objects in one process-wide store and offers them to hosts as handles with
 * numbered properties. Objects name each other by handle, and Find turns a handle into a pointer
 * or null, so a deleted object is noticed instead of dereferenced. oNew and oCopy build a chart
 * with its parts, the host fills in properties through oAssign, and bStabilize passes the chart to
 * DrawChart. Failed creations and drawings go to ReportError, which lends the host's callback a
 * temporary error object. The module functions hand out the entry points by name and count loads.
 */
#include "platform/chart/ChartLibrary.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/chart/ChartProperties.h"
#include "platform/chart/detail/Store.h"

namespace chart {

namespace detail {

namespace {

// Far beyond any report; keeps a runaway host from exhausting memory through oNew.
constexpr size_t kMaxObjects = 1u << 20;
// Property indexes are kept small for the same reason (definition strings, columns).
constexpr int32_t kMaxIndex = 1 << 16;

// The map owns the objects. An Obj is a separate heap allocation, so its address holds while
// others come and go, until it is itself deleted.
struct Store {
  std::map<Handle, std::unique_ptr<Obj>> objects;
  Handle next = 1;
  Handle root = 0;  // the most recently created root still alive
};

Store& TheStore() {
  static Store s;
  return s;
}

// Decides whether oAssign copies the characters behind the value. A text property missing from
// this list would keep the caller's bare pointer, which dangles once the caller's buffer is gone.
bool IsTextProp(int32_t prop) {
  switch (prop) {
    case kPropErrorText:
    case kPropDefStrings:
    case kPropFontFace:
    case kPropTitle:
    case kPropColumnTitle:
    case kPropAxisTitle:
    case kPropXAxisTitle:
      return true;
    default:
      return false;
  }
}

// These four are kept in Prop::number. They travel by address in both directions because a
// PropValue is an integer and cannot carry a fraction.
bool IsDoubleProp(int32_t prop) {
  return prop == kPropMin || prop == kPropMax || prop == kPropStepMajor || prop == kPropStepMinor;
}

// Consulted by oAssign; the creation code in this file writes some of the same properties through
// SetNum, which does not check.
bool IsReadOnly(int32_t prop) {
  switch (prop) {
    case kPropKind:
    case kPropOwnerAddress:
    case kPropLegend:
    case kPropAxisX:
    case kPropAxisYLeft:
    case kPropAxisYRight:
    case kPropColumn:
    case kPropTitleFont:
    case kPropColumnTitleFont:
    case kPropXHeaderFont:
    case kPropXTitleFont:
    case kPropXLabelFont:
    case kPropYHeaderFont:
    case kPropYTitleFont:
    case kPropYLabelFont:
      return true;
    default:
      return false;
  }
}

// Series colours in column order.
constexpr uint32_t kPalette[] = {0x00B46414, 0x002878DC, 0x0032A032, 0x001E1EC8,
                                 0x00A05096, 0x00A0A000, 0x00606060, 0x000090E0};

// Records the parent but does not enter the object in the parent's owned or columns list; a caller
// that wants the parent to delete it must do so. When the counter wraps it skips 0, which stands
// for no object.
Obj& Make(int32_t kind, Handle parent) {
  Store& s = TheStore();
  auto o = std::make_unique<Obj>();
  o->kind = kind;
  o->parent = parent;
  o->self = s.next++;
  if (s.next == 0) s.next = 1;
  Obj& ref = *o;
  s.objects[ref.self] = std::move(o);
  return ref;
}

void SetNum(Obj& o, int32_t prop, PropValue v) {
  o.props[{prop, 0}].value = v;
}

Handle MakeFont(Obj& owner, int32_t height, bool bold) {
  Obj& f = Make(kKindFont, owner.self);
  Prop& face = f.props[{kPropFontFace, 0}];
  face.text = "Liberation Sans";
  // oAccess gives out this address of the object's own copy, so it must be renewed whenever text
  // changes.
  face.value = reinterpret_cast<PropValue>(face.text.c_str());
  SetNum(f, kPropFontHeight, height);
  SetNum(f, kPropFontBold, bold ? 1 : 0);
  owner.owned.push_back(f.self);
  return f.self;
}

Handle MakePart(Obj& chartObj, int32_t kind) {
  Obj& p = Make(kind, chartObj.self);
  chartObj.owned.push_back(p.self);
  return p.self;
}

// Creates 15 objects: the chart, four parts, a title font and three fonts for each of three axes.
// The chart is not entered in the parent's owned list, so deleting a root leaves its charts alive.
Obj& MakeChart(Handle parent) {
  Obj& c = Make(kKindChart, parent);
  const Handle self = c.self;
  const Handle ax = MakePart(c, kKindAxisX);
  const Handle yl = MakePart(c, kKindAxisY);
  const Handle yr = MakePart(c, kKindAxisY);
  const Handle lg = MakePart(c, kKindLegend);
  // Make() may rehash nothing (map nodes are stable), so the reference stays valid.
  Obj& chartObj = *Find(self);
  chartObj.axisX = ax;
  chartObj.axisYLeft = yl;
  chartObj.axisYRight = yr;
  chartObj.legend = lg;
  chartObj.titleFont = MakeFont(chartObj, 16, true);
  SetNum(chartObj, kPropLegendVisible, 1);
  for (Handle h : {ax, yl, yr}) {
    Obj& a = *Find(h);
    // X and Y axes keep their fonts under different property numbers, hence the two branches; only
    // Y axes receive grid colours.
    const int32_t base = a.kind == kKindAxisX ? kPropXHeaderFont : kPropYHeaderFont;
    const Handle header = MakeFont(a, 12, false);
    const Handle title = MakeFont(a, 12, true);
    const Handle label = MakeFont(a, 11, false);
    if (a.kind == kKindAxisX) {
      SetNum(a, base, static_cast<PropValue>(header));
      SetNum(a, kPropXTitleFont, static_cast<PropValue>(title));
      SetNum(a, kPropXLabelFont, static_cast<PropValue>(label));
    } else {
      SetNum(a, base, static_cast<PropValue>(header));
      SetNum(a, kPropYTitleFont, static_cast<PropValue>(title));
      SetNum(a, kPropYLabelFont, static_cast<PropValue>(label));
      SetNum(a, kPropStepMajorColor, 0x00C0C0C0);
      SetNum(a, kPropStepMinorColor, 0x00E8E8E8);
    }
  }
  return chartObj;
}

Obj& MakeColumn(Obj& chartObj) {
  const Handle chartHandle = chartObj.self;
  Obj& col = Make(kKindColumn, chartHandle);
  Obj& c = *Find(chartHandle);
  c.columns.push_back(col.self);
  // size() already counts the new column, hence the - 1. With eight palette entries the ninth
  // column gives 8 % 8 = 0 and takes the first colour again. Deleting a column later does not
  // recolour the others.
  SetNum(col, kPropColumnColor, kPalette[(c.columns.size() - 1) % std::size(kPalette)]);
  SetNum(col, kPropDepth, 1);
  const Handle font = MakeFont(col, 11, false);
  SetNum(col, kPropColumnTitleFont, static_cast<PropValue>(font));
  return col;
}

void Delete(Handle h) {
  Store& s = TheStore();
  auto it = s.objects.find(h);
  if (it == s.objects.end()) return;
  // Taken out of the store before the children go, so that a child's own Delete finds no parent.
  // With the parent still registered, std::erase would change owned or columns while the loops
  // below walk them.
  std::unique_ptr<Obj> o = std::move(it->second);
  s.objects.erase(it);
  if (s.root == h) s.root = 0;
  for (Handle child : o->owned) Delete(child);
  for (Handle child : o->columns) Delete(child);
  // Matters when a part is deleted on its own: after a column goes, the columns behind it move
  // down one index.
  if (Obj* parent = Find(o->parent)) {
    std::erase(parent->columns, h);
    std::erase(parent->owned, h);
  }
}

void SetText(Obj& o, int32_t prop, const std::string& text) {
  Prop& t = o.props[{prop, 0}];
  t.text = text;
  t.value = reinterpret_cast<PropValue>(t.text.c_str());
}

// Keeps the earlier setting when the text does not start with a number or the number is not
// finite. Characters after the number are ignored, so "12px" is read as 12.
void SetDouble(Obj& o, int32_t prop, const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(v)) return;
  Prop& p = o.props[{prop, 0}];
  p.number = v;
  p.value = 1;
}

// "RRGGBB" in hexadecimal to a colour (0x00BBGGRR); -1 when it is none.
int64_t ParseColor(const std::string& text) {
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return -1;
  // Six hexadecimal digits are assured here, so stoul cannot throw. Red and blue change places:
  // "FF8000" becomes 0x000080FF.
  const uint32_t rgb = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// Charts read from a definition take their settings from its strings, each "key=value":
//   type=bar|stacked|line|area|pie     title=<text>
//   legend=0|1|right|left|top|bottom   xtitle=, ytitle=, y2title=<axis titles>
//   min=, max=, step=, minor=<numbers of the left axis>; min2=, max2=, step2=, minor2= the right
//   right=<column numbers on the right axis, e.g. 2,3>  colorN=RRGGBB (column N from 1)
//   background=RRGGBB
void ApplyDefinition(Obj& chartObj, const Obj& def) {
  static const std::pair<const char*, int32_t> kTypes[] = {{"bar", kChartBar},
                                                           {"line", kChartLine},
                                                           {"stacked", kChartStacked},
                                                           {"area", kChartArea},
                                                           {"pie", kChartPie}};
  static const std::pair<const char*, int32_t> kPlaces[] = {{"right", kLegendRight},
                                                            {"left", kLegendLeft},
                                                            {"top", kLegendTop},
                                                            {"bottom", kLegendBottom}};
  static const std::pair<const char*, int32_t> kAxisNumbers[] = {
      {"min", kPropMin}, {"max", kPropMax}, {"step", kPropStepMajor}, {"minor", kPropStepMinor}};
  // Strings without '=' and unknown keys are skipped. Only the first '=' splits, so a title may
  // contain more of them.
  for (const auto& [key, prop] : def.props) {
    if (key.first != kPropDefStrings) continue;
    const std::string& s = prop.text;
    const size_t eq = s.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = s.substr(0, eq), value = s.substr(eq + 1);
    Obj* left = Find(chartObj.axisYLeft);
    Obj* right = Find(chartObj.axisYRight);
    if (name == "type") {
      // An unknown word leaves the type unset, which Get reads as 0, the bar chart.
      for (const auto& [word, type] : kTypes)
        if (value == word) SetNum(chartObj, kPropChartType, type);
    } else if (name == "title") {
      SetText(chartObj, kPropTitle, value);
    } else if (name == "legend") {
      // Any value but "0" shows the legend, so legend=left both shows and places it, while
      // legend=1 leaves the place as it is, by default the right side.
      SetNum(chartObj, kPropLegendVisible, value == "0" ? 0 : 1);
      for (const auto& [word, place] : kPlaces)
        if (value == word) SetNum(chartObj, kPropLegendPlace, place);
    } else if (name == "xtitle") {
      if (Obj* x = Find(chartObj.axisX)) SetText(*x, kPropXAxisTitle, value);
    } else if (name == "ytitle" || name == "y2title") {
      if (Obj* y = name == "ytitle" ? left : right) SetText(*y, kPropAxisTitle, value);
    } else if (name == "right") {
      // Bit n - 1 stands for column n, so "2,3" gives binary 110, or 6. atoi stops at the comma,
      // and numbers outside 1 to 62 are dropped.
      PropValue mask = 0;
      for (size_t at = 0; at < value.size();) {
        const int n = std::atoi(value.c_str() + at);
        if (n >= 1 && n <= 62) mask |= PropValue{1} << (n - 1);
        const size_t comma = value.find(',', at);
        at = comma == std::string::npos ? value.size() : comma + 1;
      }
      SetNum(chartObj, kPropRightColumns, mask);
    } else if (name == "background") {
      // Bit 0x1000000 marks the colour as set; without it black, whose value is 0, would look like
      // a property never written. The drawing tests this bit.
      if (const int64_t c = ParseColor(value); c >= 0)
        SetNum(chartObj, kPropBackground, static_cast<PropValue>(c | 0x1000000));
    } else if (name.rfind("color", 0) == 0) {
      // color2 is stored at index 1. A name without a number gives n = 0 and is ignored.
      const int n = std::atoi(name.c_str() + 5);
      if (const int64_t c = ParseColor(value); c >= 0 && n >= 1 && n < kMaxIndex)
        chartObj.props[{kPropSeriesColor, n - 1}].value = static_cast<PropValue>(c | 0x1000000);
    } else {
      // The bare word addresses the left axis, the same word with a 2 appended the right one.
      for (const auto& [word, axisProp] : kAxisNumbers) {
        if (name == word && left) SetDouble(*left, axisProp, value);
        if (name == std::string(word) + "2" && right) SetDouble(*right, axisProp, value);
      }
    }
  }
}

}  // namespace

Obj* Find(Handle h) {
  if (h == 0) return nullptr;
  Store& s = TheStore();
  auto it = s.objects.find(h);
  return it == s.objects.end() ? nullptr : it->second.get();
}

// A property never set and one set to 0 look alike here; HasProp tells them apart.
PropValue Get(const Obj& o, int32_t prop, int32_t index) {
  auto it = o.props.find({prop, index});
  return it == o.props.end() ? 0 : it->second.value;
}

double GetNumber(const Obj& o, int32_t prop, double fallback) {
  auto it = o.props.find({prop, 0});
  return it == o.props.end() ? fallback : it->second.number;
}

bool HasProp(const Obj& o, int32_t prop, int32_t index) {
  return o.props.count({prop, index}) != 0;
}

std::string GetText(const Obj& o, int32_t prop, int32_t index) {
  auto it = o.props.find({prop, index});
  return it == o.props.end() ? std::string() : it->second.text;
}

// Uses the nearest error callback from the source upwards, then the one on the current root, and
// answers what it returns, or 0 when there is none. A dead source ends the walk at once and still
// reaches the root's callback.
int32_t ReportError(Handle source, const std::string& text) {
  ErrorCallback cb = nullptr;
  // Bounded walk: parent links cannot form a cycle, but a damaged chain must not hang.
  Handle h = source;
  for (int depth = 0; h && depth < 16 && !cb; ++depth) {
    const Obj* o = Find(h);
    if (!o) break;
    cb = reinterpret_cast<ErrorCallback>(Get(*o, kPropErrorCallback));
    h = o->parent;
  }
  if (!cb) {
    if (const Obj* root = Find(TheStore().root))
      cb = reinterpret_cast<ErrorCallback>(Get(*root, kPropErrorCallback));
  }
  if (!cb) return 0;
  // Created with Make, not oNew, so errors can be reported even at the object limit. The host can
  // read the object only during the callback, since Delete follows.
  Obj& err = Make(kKindError, 0);
  const Handle errHandle = err.self;
  SetNum(err, kPropErrorSource, static_cast<PropValue>(source));
  Prop& t = err.props[{kPropErrorText, 0}];
  t.text = text;
  t.value = reinterpret_cast<PropValue>(t.text.c_str());
  const int32_t r = cb(errHandle);
  Delete(errHandle);
  return r;
}

}  // namespace detail

using namespace detail;

Handle oNew(int32_t kind, Handle parent, int32_t /*n*/, PropValue /*p*/, const char* text) {
  // Tested once before creation, so a chart admitted just below the limit still gets all its
  // parts.
  if (TheStore().objects.size() >= kMaxObjects) {
    ReportError(parent, "too many chart objects");
    return 0;
  }
  Obj* par = Find(parent);
  switch (kind) {
    case kKindRoot: {
      Obj& r = Make(kKindRoot, 0);
      Prop& name = r.props[{kPropTitle, 0}];
      name.text = text ? text : "";
      name.value = reinterpret_cast<PropValue>(name.text.c_str());
      TheStore().root = r.self;
      return r.self;
    }
    case kKindDefinition:
      return Make(kKindDefinition, parent).self;
    case kKindFont: {
      Obj& f = Make(kKindFont, parent);
      return f.self;
    }
    case kKindChart:
      // Parent 0 is allowed for a chart, whereas a column needs a live chart whose list it can
      // join.
      if (parent && (!par || par->kind != kKindRoot)) {
        ReportError(parent, "a chart needs a root object as parent");
        return 0;
      }
      return MakeChart(parent).self;
    case kKindColumn:
      if (!par || par->kind != kKindChart) {
        ReportError(parent, "a column needs a chart as parent");
        return 0;
      }
      return MakeColumn(*par).self;
    default:
      ReportError(parent, "unknown object kind " + std::to_string(kind));
      return 0;
  }
}

int32_t oDel(Handle h) {
  if (!Find(h)) return 0;
  Delete(h);
  return 1;
}

Handle oCopy(Handle parent, Handle source, int32_t n, PropValue, PropValue, PropValue) {
  const Obj* def = Find(source);
  if (n != kCopyChartFromDefinition || !def || def->kind != kKindDefinition) {
    ReportError(parent, "no chart definition to copy from");
    return 0;
  }
  Obj* par = Find(parent);
  if (parent && (!par || par->kind != kKindRoot)) {
    ReportError(parent, "a chart needs a root object as parent");
    return 0;
  }
  Obj& c = MakeChart(parent);
  // The settings from the strings go on top of the defaults MakeChart has just written.
  ApplyDefinition(c, *Find(source));
  return c.self;
}

// The switch answers from fields of Obj, the rest from the property map. Addresses handed out
// point into the object and end with it.
PropValue oAccess(Handle h, int32_t prop, int32_t index) {
  Obj* o = Find(h);
  if (!o) return 0;
  switch (prop) {
    case kPropKind:
      return o->kind;
    case kPropOwner:
      return o->ownerRef;
    case kPropOwnerAddress:
      return reinterpret_cast<PropValue>(&o->ownerRef);
    case kPropAxisX:
      return o->axisX;
    case kPropAxisYLeft:
      return o->axisYLeft;
    case kPropAxisYRight:
      return o->axisYRight;
    case kPropLegend:
      return o->legend;
    case kPropTitleFont:
      return o->titleFont;
    case kPropColumn:
      return index >= 0 && static_cast<size_t>(index) < o->columns.size() ? o->columns[index] : 0;
    default:
      break;
  }
  auto it = o->props.find({prop, index});
  if (it == o->props.end()) return 0;
  if (IsDoubleProp(prop)) return reinterpret_cast<PropValue>(&it->second.number);
  return it->second.value;
}

int32_t oAssign(Handle h, int32_t prop, PropValue value, int32_t index) {
  Obj* o = Find(h);
  // Tested before props[...] can create an entry, so a write refused here leaves no trace.
  if (!o || IsReadOnly(prop) || index < 0 || index >= kMaxIndex) return 0;
  if (prop == kPropOwner) {
    o->ownerRef = value;
    return 1;
  }
  if (prop == kPropDC) {
    // One device context at a time; the index tells whether it is the printer's.
    SetNum(*o, kPropDC, value);
    // The index is stored under the neighbouring number instead of serving as a key, so a new
    // device context replaces the old one whichever index it came with.
    SetNum(*o, kPropDC + 1, index);
    return 1;
  }
  Prop& p = o->props[{prop, index}];
  if (IsTextProp(prop)) {
    p.text = value ? reinterpret_cast<const char*>(value) : "";
    // The assignment may have moved the characters, so an address read earlier through oAccess
    // must not be used any more.
    p.value = reinterpret_cast<PropValue>(p.text.c_str());
  } else if (IsDoubleProp(prop)) {
    if (!value) return 0;
    // memcpy does not require the caller's address to be aligned for a double.
    std::memcpy(&p.number, reinterpret_cast<const void*>(value), sizeof(double));
    p.value = 1;
  } else {
    p.value = value;
  }
  return 1;
}

int32_t oWalk(Handle, int32_t, PropValue, PropValue, PropValue, PropValue) {
  return 0;
}

int32_t bDateTime2Value(double* slot, const char* text) {
  if (!slot || !text) return 0;
  const size_t len = std::strlen(text);
  if (len != 14) return 0;
  int v[6];
  const int widths[6] = {4, 2, 2, 2, 2, 2};
  size_t pos = 0;
  for (int i = 0; i < 6; ++i) {
    v[i] = 0;
    for (int k = 0; k < widths[i]; ++k, ++pos) {
      if (text[pos] < '0' || text[pos] > '9') return 0;
      v[i] = v[i] * 10 + (text[pos] - '0');
    }
  }
  const int y = v[0], m = v[1], d = v[2];
  if (m < 1 || m > 12 || d < 1 || d > 31 || v[3] > 23 || v[4] > 59 || v[5] > 59) return 0;
  // Julian day number of the Gregorian date.
  const int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  // January and February count as months 10 and 11 of the year before, which puts the leap day
  // last. 20000101120000 gives a = 1, yy = 6799, mm = 10 and jdn = 2451545; noon adds 43200 /
  // 86400, so the slot receives 2451545.5.
  const long jdn = d + (153 * mm + 2) / 5 + 365L * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
  *slot = static_cast<double>(jdn) + (v[3] * 3600 + v[4] * 60 + v[5]) / 86400.0;
  return 1;
}

// Only checks the handle: DrawChart gathers rows into local variables, so nothing is left over
// between drawings.
int32_t bMove(Handle chartObject, int32_t, int32_t) {
  Obj* o = Find(chartObject);
  return o && o->kind == kKindChart ? 1 : 0;
}

int32_t bStabilize(Handle chartObject, int32_t) {
  Obj* o = Find(chartObject);
  if (!o || o->kind != kKindChart) return 0;
  std::string why;
  if (DrawChart(*o, &why)) return 1;
  // A callback may have deleted the chart during the drawing; ReportError accepts the dead handle
  // and turns to the root's callback.
  ReportError(chartObject, why);
  return 0;
}

size_t ObjectCount() {
  return TheStore().objects.size();
}

// --- Modules ---

namespace {

struct ModuleState {
  bool graphicsMissing = false;
  bool objectMissing = false;
  int graphicsLoads = 0;
};

ModuleState& Modules() {
  static ModuleState m;
  return m;
}

constexpr ModuleHandle kGraphicsHandle = 1;
constexpr ModuleHandle kObjectHandle = 2;

}  // namespace

ModuleHandle LoadModule(std::string_view name) {
  ModuleState& m = Modules();
  // The object module cannot be loaded by name; it shows up in FindLoadedModule while the graphics
  // module has a load.
  if (name == kGraphicsModule && !m.graphicsMissing) {
    ++m.graphicsLoads;
    return kGraphicsHandle;
  }
  return 0;
}

ModuleHandle FindLoadedModule(std::string_view name) {
  ModuleState& m = Modules();
  // Availability is not asked here: marking the graphics module missing blocks new loads but does
  // not unload it.
  if (name == kGraphicsModule && m.graphicsLoads > 0) return kGraphicsHandle;
  if (name == kObjectModule && m.graphicsLoads > 0 && !m.objectMissing) return kObjectHandle;
  return 0;
}

void ReleaseModule(ModuleHandle module) {
  ModuleState& m = Modules();
  // Surplus releases are ignored, so the count cannot go negative. At 0 both modules vanish from
  // FindLoadedModule.
  if (module == kGraphicsHandle && m.graphicsLoads > 0) --m.graphicsLoads;
}

// The caller must cast the address back to the exact signature of the entry point. A name asked of
// the other module gives null.
void* ModuleProc(ModuleHandle module, std::string_view name) {
  if (module == kGraphicsHandle) {
    if (name == "bDateTime2Value") return reinterpret_cast<void*>(&bDateTime2Value);
    if (name == "bMove") return reinterpret_cast<void*>(&bMove);
    if (name == "bStabilize") return reinterpret_cast<void*>(&bStabilize);
  } else if (module == kObjectHandle) {
    if (name == "oNew") return reinterpret_cast<void*>(&oNew);
    if (name == "oDel") return reinterpret_cast<void*>(&oDel);
    if (name == "oCopy") return reinterpret_cast<void*>(&oCopy);
    if (name == "oAccess") return reinterpret_cast<void*>(&oAccess);
    if (name == "oAssign") return reinterpret_cast<void*>(&oAssign);
    if (name == "oWalk") return reinterpret_cast<void*>(&oWalk);
  }
  return nullptr;
}

void SetModuleAvailable(std::string_view name, bool available) {
  ModuleState& m = Modules();
  if (name == kGraphicsModule) m.graphicsMissing = !available;
  if (name == kObjectModule) m.objectMissing = !available;
}

}  // namespace chart
