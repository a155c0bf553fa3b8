/*
 * Lets windows draw on an offscreen surface shared by a top-level window and its children.
 * PrepareWindowDC clips and shifts that surface for one window, records the damage for the next
 * present and answers a save level that the user of the DC must restore. PaintOne runs a generated
 * paint and leaves its state in paints_, where a PaintDC made by the WM_PAINT handler finds it;
 * outside such a paint, PaintDC and WindowDC prepare the surface themselves. The remaining
 * functions convert images and read the surface back.
 */
#include "platform/gui/Paint.h"

#include <algorithm>
#include <map>

#include "platform/gdi/GdiObjects.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "platform/gui/detail/Draw.h"

namespace gui {

namespace {

// Cap on each side of a surface, raised by a larger screen: a window 10000 wide gets 4096 on a
// 1920 wide screen and 5120 on a 5120 wide one.
constexpr int kMaxSurfaceSide = 4096;

// Offset of w's client origin inside its top-level window's client area, and the part of
// that area where w may draw (its client clipped by every parent's client).
Rect VisibleClientInTop(Window& w, Point& origin) {
  Window* top = w.TopLevel();
  const Point s = w.ClientToScreen({0, 0});
  // The surface starts at the menu bar, just above the top-level client area.
  Point t = top->ClientToScreen({0, 0});
  // With the client area at screen y 100 and a menu bar 20 high, surface row 0 is screen y 80, so
  // the top-level client starts at surface row 20.
  t.y -= top->MenuBarHeight();
  origin = {s.x - t.x, s.y - t.y};
  Rect vis = w.ClientRect().Offset(origin.x, origin.y);
  for (Window* p = w.Parent(); p; p = p->Parent()) {
    const Point ps = p->ClientToScreen({0, 0});
    // Both rectangles are in surface pixels here. Once the result is empty, w is out of sight and
    // nothing of it may be drawn.
    vis = vis.Intersect(p->ClientRect().Offset(ps.x - t.x, ps.y - t.y));
  }
  return vis;
}

// The frame, caption and close box of child window `c` (an MDI child), drawn on its parent's
// client area where `dc` (prepared for the parent) may draw.
void PaintChildFrame(gdi::DC& dc, Window& c) {
  const Rect r = c.WindowRect();
  const Point o = c.ClientToScreen({0, 0});
  const Point p = c.Parent()->ClientToScreen({0, 0});
  // WindowRect is already in the parent's client pixels, while the caption, client and close box
  // are relative to c's own client origin and need this shift.
  const int dx = o.x - p.x, dy = o.y - p.y;  // c's client origin in the parent's client
  const Rect caption = c.CaptionRect().Offset(dx, dy);
  const Rect client = c.ClientRect().Offset(dx, dy);
  const Color face = GetSysColor(COLOR_BTNFACE);
  // The four strips surround the client without touching it: the top one takes the full width, the
  // side ones start below it and the bottom one fills the gap between them.
  detail::Fill(dc, {r.left, r.top, r.right, client.top}, face);
  detail::Fill(dc, {r.left, client.top, client.left, r.bottom}, face);
  detail::Fill(dc, {client.right, client.top, r.right, r.bottom}, face);
  detail::Fill(dc, {client.left, client.bottom, client.right, r.bottom}, face);
  detail::Frame3D(dc, r, false);
  detail::Fill(dc, caption, Color{0, 0, 128});
  gdi::HFONT font = detail::DialogFont(dc.GetDeviceCaps(gdi::LOGPIXELSY), "MS Shell Dlg", 8, true);
  const Rect box = c.CloseBoxRect().Offset(dx, dy);
  const Rect text{caption.left + 4, caption.top, box.IsEmpty() ? caption.right : box.left - 2,
                  caption.bottom};
  detail::Text(dc, text, c.Caption(), detail::Align::Left, Color{255, 255, 255}, font);
  if (box.IsEmpty()) return;
  detail::Fill(dc, box, face);
  detail::Frame3D(dc, box, false);
  const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  // Half the height of the cross: a box 16 high gives k = 4, so nine rows from -4 to 4. Each row
  // gets a run two pixels wide on either diagonal.
  const int k = std::max(2, box.Height() / 4);
  for (int i = -k; i <= k; ++i) {
    detail::Fill(dc, {cx + i - 1, cy + i, cx + i + 1, cy + i + 1}, Color{0, 0, 0});
    detail::Fill(dc, {cx + i - 1, cy - i, cx + i + 1, cy - i + 1}, Color{0, 0, 0});
  }
}

}  // namespace

int PrepareWindowDC(gdi::DC& dc, Window& w, const std::vector<Rect>* clip) {
  Point origin;
  const Rect vis = VisibleClientInTop(w, origin);
  const int level = dc.SaveDC();
  // Starts empty and grows by union. If nothing of the window is visible it stays empty, and the
  // clip then lets no drawing through.
  gdi::HRGN rgn = gdi::CreateRectRgn(0, 0, 0, 0);
  Rect damage;
  // An empty list counts as no list and selects the whole visible client, not an empty area.
  if (clip && !clip->empty()) {
    for (const Rect& r : *clip) {
      // With origin (30, 40) and a visible part {30, 40, 60, 200}, the client rectangle {0, 0, 50,
      // 50} moves to {30, 40, 80, 90} and is cut to {30, 40, 60, 90}.
      const Rect d = r.Offset(origin.x, origin.y).Intersect(vis);
      if (d.IsEmpty()) continue;
      damage = damage.Union(d);
      gdi::HRGN part = gdi::CreateRectRgn(d.left, d.top, d.right, d.bottom);
      gdi::CombineRgn(rgn, rgn, part, gdi::RGN_OR);
      gdi::DeleteObject(part);
    }
  } else if (!vis.IsEmpty()) {
    damage = vis;
    gdi::HRGN part = gdi::CreateRectRgn(vis.left, vis.top, vis.right, vis.bottom);
    gdi::CombineRgn(rgn, rgn, part, gdi::RGN_OR);
    gdi::DeleteObject(part);
  }
  dc.SelectClipRgn(rgn);
  gdi::DeleteObject(rgn);
  // The clip was built in surface pixels; from here on the caller draws in client pixels, and
  // client (0, 0) lands at origin.
  dc.SetViewportOrgEx(origin.x, origin.y);
  // What may be drawn now is what the next present shows.
  w.GetDesktop().AddDamage(*w.TopLevel(), damage);
  return level;
}

gdi::ImageDC* Desktop::SurfaceFor(Window& topLevel) {
  if (topLevel.IsDestroyed()) return nullptr;
  Dimension c = topLevel.CanvasArea();
  c.height += topLevel.MenuBarHeight();
  if (c.width <= 0 || c.height <= 0) return nullptr;
  // A window larger than any screen keeps a surface of screen-like size (what lies beyond is
  // never shown), so a bad size cannot ask for gigabytes.
  c.width = std::min(c.width, std::max(kMaxSurfaceSide, screen_.Width()));
  c.height = std::min(c.height, std::max(kMaxSurfaceSide, screen_.Height()));
  // The surface belongs to surfaces_ and is replaced when the size changes, so callers should ask
  // for it again and not keep the pointer. If creation fails the slot stays null and the next call
  // tries anew.
  auto& slot = surfaces_[topLevel.GetHandle()];
  if (!slot || slot->width() != c.width || slot->height() != c.height) {
    slot = gdi::ImageDC::Create(c.width, c.height, ppi_, topLevel.Background().ColorRef());
    if (!slot) return nullptr;
    AddDamage(topLevel, Rect::FromXYWH(0, 0, c.width, c.height));
    // A new surface holds nothing: everything on it must be painted again.
    std::vector<Window*> stack{&topLevel};
    while (!stack.empty()) {
      Window* w = stack.back();
      stack.pop_back();
      w->Invalidate(nullptr, true);
      w->InvalidateMenuBar();
      for (Window* k : w->Children()) stack.push_back(k);
    }
  }
  return slot.get();
}

Desktop::PaintState* Desktop::CurrentPaint(const Window& w) {
  // Searched from the newest, so that nested paints of one window find the innermost state.
  for (auto it = paints_.rbegin(); it != paints_.rend(); ++it)
    if ((*it)->window == &w) return *it;
  return nullptr;
}

void Desktop::PaintOne(Window& w) {
  Window* top = w.TopLevel();
  gdi::ImageDC* surface = SurfaceFor(*top);
  if (!surface || !w.HasUpdateRegion()) {
    // Validated even though nothing is drawn, so that the window does not stay pending for a paint
    // it cannot have.
    w.ValidateAll();
    return;
  }
  PaintState st;
  st.window = &w;
  st.dc = surface;
  st.region = w.UpdateRegion();
  st.bounds = w.UpdateBounds();
  const bool erase = w.UpdateNeedsErase();
  // The region, bounds and erase flag are copied before this clears them. Validating ahead of the
  // messages means that whatever a handler invalidates stays marked for a later paint.
  w.ValidateAll();
  const int level = PrepareWindowDC(*surface, w, &st.region);
  paints_.push_back(&st);
  // st lives on this stack frame, so its pointer must leave paints_ however the function ends,
  // even by an exception from a handler. It is removed by value, as it need not be the last entry.
  struct Pop {
    Desktop& d;
    PaintState* s;
    gdi::DC& dc;
    int level;
    ~Pop() {
      d.paints_.erase(std::remove(d.paints_.begin(), d.paints_.end(), s), d.paints_.end());
      dc.RestoreDC(level);
    }
  } pop{*this, &st, *surface, level};
  const Handle h = w.GetHandle();
  if (erase) SendMessage(h, WM_ERASEBKGND, reinterpret_cast<std::uintptr_t>(surface), 0);
  // Either handler may destroy w, so the handle is looked up again before w is used.
  if (FromHandle(h)) SendMessage(h, WM_PAINT, 0, 0);
  // What the parent drew may cover its children: they paint again, after it, the frames of
  // those with a caption first.
  if (FromHandle(h))
    for (Window* c : w.Children()) {
      if (!c->IsVisible()) continue;
      const Rect cr = c->WindowRect();
      if (!c->CaptionRect().IsEmpty() &&
          std::any_of(st.region.begin(), st.region.end(),
                      [&](const Rect& r) { return !r.Intersect(cr).IsEmpty(); }))
        PaintChildFrame(*surface, *c);
      for (const Rect& r : st.region) {
        const Rect hit = r.Intersect(cr);
        if (hit.IsEmpty()) continue;
        const Rect nc = c->NonClientInsets();
        // From the parent's client pixels to the child's: a hit {20, 30, 60, 80} on a child at
        // (10, 10) with insets 2 left and 20 top becomes {8, 0, 48, 50}.
        const Rect local = hit.Offset(-cr.left - nc.left, -cr.top - nc.top);
        c->Invalidate(&local, true);
      }
    }
}

PaintDC::PaintDC(Window& w) : window_(w) {
  if (w.IsDestroyed()) return;
  Desktop& d = w.GetDesktop();
  if (Desktop::PaintState* st = d.CurrentPaint(w)) {
    // The DC is borrowed from PaintOne, which restores it; saved_ stays 0 so that the destructor
    // leaves it alone.
    dc_ = st->dc;
    rect_ = st->bounds;
    st->begun = true;
    return;
  }
  // BeginPaint outside a generated paint: paint the update region (or the client) now.
  gdi::ImageDC* surface = d.SurfaceFor(*w.TopLevel());
  if (!surface) return;
  std::vector<Rect> region = w.UpdateRegion();
  rect_ = region.empty() ? w.ClientRect() : w.UpdateBounds();
  w.ValidateAll();
  dc_ = surface;
  saved_ = PrepareWindowDC(*surface, w, region.empty() ? nullptr : &region);
}

PaintDC::~PaintDC() {
  if (dc_ && saved_ > 0) dc_->RestoreDC(saved_);
  // A paint begun outside the desktop's own painting presents its result itself.
  if (dc_ && saved_ > 0 && !window_.IsDestroyed())
    window_.GetDesktop().PresentDamage(*window_.TopLevel());
}

WindowDC::WindowDC(Window& w) {
  if (w.IsDestroyed()) return;
  gdi::ImageDC* surface = w.GetDesktop().SurfaceFor(*w.TopLevel());
  if (!surface) return;
  dc_ = surface;
  // The whole visible client is recorded as damage, whatever is drawn. Unlike PaintDC, the
  // destructor presents nothing, so the damage waits for a later present.
  saved_ = PrepareWindowDC(*surface, w, nullptr);
}

WindowDC::~WindowDC() {
  if (dc_) dc_->RestoreDC(saved_);
}

bool DrawIcon(gdi::DC& dc, int x, int y, const Icon& icon) {
  if (!icon.Image()) return false;
  detail::Image(dc, *icon.Image(), x, y);
  return true;
}

gdi::Dib ImageToDib(const ImageResource& img) {
  // The pixel count must match exactly, 6 for a 2 by 3 image, or the copy below would overrun or
  // leave pixels unset. Casting before multiplying keeps large sides from overflowing int.
  if (img.width <= 0 || img.height <= 0 ||
      img.argb.size() != static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height))
    return gdi::Dib();
  gdi::Dib d(img.width, img.height);
  std::copy(img.argb.begin(), img.argb.end(), d.pixels());
  return d;
}

bool LoadDibFromResource(const std::string& name, std::uintptr_t module, gdi::Dib* out) {
  if (name.empty() || !out) return false;
  ResourceModule* m = ResourceRegistry::Instance().Find(module);
  if (!m) return false;
  const ImageResource* img = m->Bitmap(name);
  if (!img) img = m->IconImage(name);
  if (!img) return false;
  gdi::Dib d = ImageToDib(*img);
  if (d.empty()) return false;
  *out = std::move(d);
  return true;
}

gdi::HBRUSH GetSysColorBrush(int index) {
  static std::map<int, gdi::HBRUSH> brushes;
  auto it = brushes.find(index);
  if (it != brushes.end()) return it->second;
  // The colour is read when an index is first asked for; later calls give the same brush even if
  // the system colour has changed since.
  gdi::HBRUSH b = gdi::CreateSolidBrush(GetSysColor(index).ColorRef());
  brushes[index] = b;
  return b;
}

gdi::ImageDC* SurfaceOf(Window& w) {
  if (w.IsDestroyed()) return nullptr;
  return w.GetDesktop().SurfaceFor(*w.TopLevel());
}

gdi::COLORREF PixelAt(Window& w, Point p) {
  gdi::ImageDC* s = SurfaceOf(w);
  if (!s || !w.ClientRect().Contains(p)) return gdi::CLR_INVALID;
  Point origin;
  VisibleClientInTop(w, origin);
  // origin includes the menu bar's height, so client points read the right row. No paint is run
  // first: the answer is what the surface holds now.
  return s->GetPixel(p.x + origin.x, p.y + origin.y);
}

gdi::Status SaveSnapshot(Window& w, const std::string& path) {
  gdi::ImageDC* s = SurfaceOf(w);
  if (!s) return gdi::Status::Fail("no surface for window: " + path);
  return s->SavePng(path);
}

}  // namespace gui
