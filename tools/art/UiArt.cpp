/*
 * Draws the interface pictures with cairo and lists them as sprite definitions. UiSprites pairs a
 * name and pixel size with a drawing callback, and adds 9-slice borders where the picture is meant
 * to stretch; the drawing happens later, when a callback is run with a context and that size. The
 * callbacks build up layers from back to front, usually shadow, body, outline and gloss. A shadow,
 * fill or stroke uses up the current path, so an outline is either kept with a preserve call or
 * traced again for the next layer. Coordinates run downwards from the top-left pixel, so positive
 * angles turn clockwise on screen.
 */
#include <cmath>
#include <numbers>
#include <string>

#include "tools/art/Painter.h"
#include "tools/art/Sprite.h"

namespace artgen {

namespace {

constexpr double kPi = std::numbers::pi;

// The second argument is the share of black or white mixed in: a component of 0.8 becomes 0.6 with
// Darker at 0.25 and 0.85 with Lighter at 0.25.
Rgb Darker(Rgb c, double t) { return Mix(c, kBlack, t); }
Rgb Lighter(Rgb c, double t) { return Mix(c, kWhite, t); }

// Panel: 20 px of shadow room on the left, right and top, 36 px below.
void DrawPanel(cairo_t* cr, double w, double h) {
  const double x = 20;
  const double y = 20;
  const double pw = w - 40;
  const double ph = h - 56;
  RoundedRectPath(cr, x, y, pw, ph, 36);
  DrawSoftShadow(cr, 0, 12, 14, 0.3);
  // The 6 px border is centred on a path inset by 3 px, so its outer edge lands exactly on the
  // shape that cast the shadow. The radius shrinks by the same 3 px (36 to 33) to keep the corners
  // concentric.
  RoundedRectPath(cr, x + 3, y + 3, pw - 6, ph - 6, 33);
  SetColour(cr, kPanelFill);
  cairo_fill_preserve(cr);
  SetColour(cr, kPanelBorder);
  cairo_set_line_width(cr, 6);
  cairo_stroke(cr);
  // This hairline covers 8 to 10 px in from the edge while the border ends at 6, which leaves 2 px
  // of plain fill between them.
  RoundedRectPath(cr, x + 9, y + 9, pw - 18, ph - 18, 28);
  SetColour(cr, kWhite, 0.7);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

void DrawPanelInner(cairo_t* cr, double w, double h) {
  RoundedRectPath(cr, 2, 2, w - 4, h - 4, 24);
  SetColour(cr, Hex(0xF6E2C4));
  cairo_fill(cr);
  // Inner shadow along the top edge.
  cairo_save(cr);
  // The clip limits the shadow stroke to the panel shape. It uses up the path, and the surrounding
  // save and restore remove it again before the outline is drawn.
  RoundedRectPath(cr, 2, 2, w - 4, h - 4, 24);
  cairo_clip(cr);
  // Shifted 4 px down but still h tall, this rectangle has its bottom edge at h + 6, outside the
  // clip that ends at h - 2. That is why no matching line shows at the bottom; only the top edge
  // and thin strips at the sides remain.
  RoundedRectPath(cr, 2, 6, w - 4, h, 24);
  SetColour(cr, Hex(0xC98D52), 0.45);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  cairo_restore(cr);
  RoundedRectPath(cr, 3, 3, w - 6, h - 6, 23);
  SetColour(cr, Hex(0xE0B98A));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

void DrawTitleRibbon(cairo_t* cr, double w, double h) {
  const Rgb base = kButtonOrange;
  // Draws the left tail (side -1) and then the right one (side 1) by mirroring the x coordinates.
  // They come first because the band drawn next must cover their inner ends: it starts at x = 28,
  // while the left tail runs from 4 to 44.
  for (double side : {-1.0, 1.0}) {
    const double x0 = side < 0 ? 4 : w - 4;
    const double x1 = side < 0 ? 44 : w - 44;
    cairo_move_to(cr, x0, 24);
    cairo_line_to(cr, x1, 24);
    cairo_line_to(cr, x1, h - 10);
    cairo_line_to(cr, x0, h - 10);
    // The notch moves 14 px towards the middle on both sides: x = 18 on the left and w - 18 on the
    // right.
    cairo_line_to(cr, x0 - side * 14, (24 + h - 10) / 2);
    cairo_close_path(cr);
    SetColour(cr, Darker(base, 0.25));
    cairo_fill(cr);
  }
  RoundedRectPath(cr, 28, 8, w - 56, h - 30, 16);
  SetVerticalGradient(cr, 8, h - 22, Lighter(base, 0.35), base);
  cairo_fill_preserve(cr);
  SetColour(cr, Darker(base, 0.35));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  RoundedRectPath(cr, 38, 13, w - 76, (h - 30) * 0.35, 10);
  SetColour(cr, kWhite, 0.35);
  cairo_fill(cr);
}

// A 9-slice friendly button: face, 8 px darker bottom edge, outline and gloss.
void DrawButton(cairo_t* cr, Rgb base, double w, double h) {
  const double x = 8;
  const double y = 6;
  const double bw = w - 16;
  const double bh = h - 20;
  const double r = 32;
  // For the 160 x 128 sprite the silhouette is 144 x 108, leaving 8 px at the sides, 6 above and
  // 14 below, so there is more room on the side the shadow falls to.
  RoundedRectPath(cr, x, y, bw, bh, r);
  DrawSoftShadow(cr, 0, 5, 8, 0.3);
  RoundedRectPath(cr, x, y, bw, bh, r);
  SetColour(cr, Darker(base, 0.3));
  cairo_fill(cr);
  // The face is 8 px shorter than the dark shape beneath it, so that shape shows as the thick
  // lower edge. Changing this 8 also means changing it in the gradient and gloss heights below.
  RoundedRectPath(cr, x, y, bw, bh - 8, r);
  SetVerticalGradient(cr, y, y + bh - 8, Lighter(base, 0.3), base);
  cairo_fill(cr);
  // Half of the 3 px line lies on either side of its path, so the 1.5 px inset keeps the outline
  // flush with the silhouette instead of widening the button.
  RoundedRectPath(cr, x + 1.5, y + 1.5, bw - 3, bh - 3, r - 1.5);
  SetColour(cr, Darker(base, 0.45));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  RoundedRectPath(cr, x + 12, y + 7, bw - 24, (bh - 8) * 0.4, 18);
  SetVerticalGradient(cr, y + 7, y + 7 + (bh - 8) * 0.4, kWhite, kWhite, 0.4);
  // The gradient spans exactly the height of the gloss shape, 40 px for a 100 px face, so it fades
  // out at the shape's lower edge. The context keeps its own reference to a source pattern, which
  // is why ours can be dropped after the fill.
  cairo_pattern_t* gloss = cairo_pattern_create_linear(0, y + 7, 0, y + 7 + (bh - 8) * 0.4);
  AddStop(gloss, 0, kWhite, 0.55);
  AddStop(gloss, 1, kWhite, 0.08);
  cairo_set_source(cr, gloss);
  cairo_fill(cr);
  cairo_pattern_destroy(gloss);
}

// DrawIcon's switch has a case for every value and no default, so a new icon needs a case there or
// its button stays blank.
enum class Icon { Close, Back, Pause, Settings, Plus, SoundOn, SoundOff, MusicOn, MusicOff, Play, Home, Retry, Next };

// Icons are white with a dark outline; `ink` is the outline colour.
void WhiteWithOutline(cairo_t* cr, Rgb ink, double outline) {
  // The stroke must come before the fill: the white then hides its inner half, so only half of
  // `outline` stays visible around the shape. Where shapes in one path overlap, the fill also
  // hides the ink lines running through the overlap. The fill uses up the path.
  SetColour(cr, ink);
  cairo_set_line_width(cr, outline);
  cairo_stroke_preserve(cr);
  SetColour(cr, kWhite);
  cairo_fill(cr);
}

// Adds a bar with fully rounded ends, centred on (cx, cy), to the current path without drawing it.
// cairo transforms points as they are added and does not save the path with the state, so the
// rotation stays in the bar after the restore and several bars can be collected in one path.
void BarPath(cairo_t* cr, double cx, double cy, double length, double thickness, double angle) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  RoundedRectPath(cr, -length / 2, -thickness / 2, length, thickness, thickness / 2);
  cairo_restore(cr);
}

// The outline reaches from 0.55 s left of cx to only 0.1 s right of it, which leaves space on the
// right for the sound waves.
void SpeakerPath(cairo_t* cr, double cx, double cy, double s) {
  cairo_move_to(cr, cx - 0.55 * s, cy - 0.22 * s);
  cairo_line_to(cr, cx - 0.25 * s, cy - 0.22 * s);
  cairo_line_to(cr, cx + 0.1 * s, cy - 0.55 * s);
  cairo_line_to(cr, cx + 0.1 * s, cy + 0.55 * s);
  cairo_line_to(cr, cx - 0.25 * s, cy + 0.22 * s);
  cairo_line_to(cr, cx - 0.55 * s, cy + 0.22 * s);
  cairo_close_path(cr);
}

// Two tilted heads plus one closed outline for both stems and the beam. The stems run into the
// heads, so the path has to be filled with the winding rule; even-odd would cut holes where they
// overlap.
void NotePath(cairo_t* cr, double cx, double cy, double s) {
  EllipsePath(cr, cx - 0.38 * s, cy + 0.4 * s, 0.2 * s, 0.15 * s, -0.4);
  EllipsePath(cr, cx + 0.32 * s, cy + 0.28 * s, 0.2 * s, 0.15 * s, -0.4);
  cairo_new_sub_path(cr);
  cairo_move_to(cr, cx - 0.24 * s, cy + 0.38 * s);
  cairo_line_to(cr, cx - 0.24 * s, cy - 0.42 * s);
  cairo_line_to(cr, cx + 0.46 * s, cy - 0.56 * s);
  cairo_line_to(cr, cx + 0.46 * s, cy + 0.26 * s);
  cairo_line_to(cr, cx + 0.36 * s, cy + 0.26 * s);
  cairo_line_to(cr, cx + 0.36 * s, cy - 0.3 * s);
  cairo_line_to(cr, cx - 0.14 * s, cy - 0.2 * s);
  cairo_line_to(cr, cx - 0.14 * s, cy + 0.38 * s);
  cairo_close_path(cr);
}

void GearPath(cairo_t* cr, double cx, double cy, double s) {
  constexpr int kTeeth = 8;
  cairo_new_sub_path(cr);
  for (int i = 0; i < kTeeth * 4; ++i) {
    const double a = i * 2 * kPi / (kTeeth * 4);
    // Four points make one tooth: two at the outer radius, then two at the inner one. With 8 teeth
    // that is 32 points, 11.25 degrees apart, so points 0 and 1 form the tip of the first tooth
    // and 2 and 3 the gap after it.
    const double r = (i % 4 == 0 || i % 4 == 1) ? 0.62 * s : 0.46 * s;
    const double x = cx + r * std::cos(a);
    const double y = cy + r * std::sin(a);
    if (i == 0) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  cairo_close_path(cr);
  cairo_new_sub_path(cr);
  // The hub circle runs against the direction of the rim, so it is a hole under the winding rule
  // as well as under even-odd.
  cairo_arc_negative(cr, cx, cy, 0.2 * s, 0, -2 * kPi);
  cairo_close_path(cr);
}

void DrawIcon(cairo_t* cr, Icon icon, double cx, double cy, double s, Rgb ink) {
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  const double outline = 0.1 * s;
  // For open lines such as arcs, which cannot be filled. A wider ink line goes under the white
  // one, leaving half of `outline` showing on each side: with a width of 0.1 s and an outline of
  // 0.1 s the ink is 0.2 s wide and shows 0.05 s per side.
  auto strokeWhite = [&](double width) {
    SetColour(cr, ink);
    cairo_set_line_width(cr, width + outline);
    cairo_stroke_preserve(cr);
    SetColour(cr, kWhite);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
  };
  // The red bar that marks an "off" icon. It has to be drawn after the icon, since it crosses on
  // top of it, and it runs from upper left to lower right.
  auto slash = [&] {
    BarPath(cr, cx, cy, 1.5 * s, 0.2 * s, kPi / 4);
    SetColour(cr, ink);
    cairo_set_line_width(cr, outline);
    cairo_stroke_preserve(cr);
    SetColour(cr, Hex(0xFF4D4D));
    cairo_fill(cr);
  };
  switch (icon) {
    case Icon::Close:
      BarPath(cr, cx, cy, 1.1 * s, 0.26 * s, kPi / 4);
      BarPath(cr, cx, cy, 1.1 * s, 0.26 * s, -kPi / 4);
      // The two bars overlap in the middle, and the winding rule keeps that crossing filled where
      // even-odd would leave a hole.
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      SetColour(cr, ink);
      cairo_set_line_width(cr, outline);
      cairo_stroke_preserve(cr);
      SetColour(cr, kWhite);
      cairo_fill(cr);
      break;
    case Icon::Back:
    case Icon::Next: {
      // One arrow serves both directions: d flips the x offsets, which puts the tip at cx - 0.5 s
      // for Back and cx + 0.5 s for Next.
      const double d = icon == Icon::Back ? 1.0 : -1.0;
      cairo_move_to(cr, cx - d * 0.5 * s, cy);
      cairo_line_to(cr, cx - d * 0.05 * s, cy - 0.45 * s);
      cairo_line_to(cr, cx - d * 0.05 * s, cy - 0.18 * s);
      cairo_line_to(cr, cx + d * 0.5 * s, cy - 0.18 * s);
      cairo_line_to(cr, cx + d * 0.5 * s, cy + 0.18 * s);
      cairo_line_to(cr, cx - d * 0.05 * s, cy + 0.18 * s);
      cairo_line_to(cr, cx - d * 0.05 * s, cy + 0.45 * s);
      cairo_close_path(cr);
      WhiteWithOutline(cr, ink, outline);
      break;
    }
    case Icon::Pause:
      RoundedRectPath(cr, cx - 0.36 * s, cy - 0.45 * s, 0.25 * s, 0.9 * s, 0.08 * s);
      RoundedRectPath(cr, cx + 0.11 * s, cy - 0.45 * s, 0.25 * s, 0.9 * s, 0.08 * s);
      WhiteWithOutline(cr, ink, outline);
      break;
    case Icon::Settings:
      // Even-odd leaves the hub of the gear open, so the button face shows through it.
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      GearPath(cr, cx, cy, s);
      WhiteWithOutline(cr, ink, outline);
      break;
    case Icon::Plus:
      BarPath(cr, cx, cy, 1.0 * s, 0.3 * s, 0);
      BarPath(cr, cx, cy, 1.0 * s, 0.3 * s, kPi / 2);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      WhiteWithOutline(cr, ink, outline);
      break;
    case Icon::SoundOn:
    case Icon::SoundOff:
      // Moved 0.12 s left so that speaker and waves together look centred; the speaker then ends
      // 0.02 s left of cx.
      SpeakerPath(cr, cx - 0.12 * s, cy, s);
      WhiteWithOutline(cr, ink, outline);
      if (icon == Icon::SoundOn) {
        for (int i = 0; i < 2; ++i) {
          // cairo joins an arc to an existing current point with a straight line, so the path is
          // cleared before each wave. The radii are 0.32 s and 0.54 s, and the arcs cover about 43
          // degrees above and below the horizontal.
          cairo_new_path(cr);
          cairo_arc(cr, cx - 0.05 * s, cy, (0.32 + 0.22 * i) * s, -0.75, 0.75);
          strokeWhite(0.1 * s);
        }
      } else {
        slash();
      }
      break;
    case Icon::MusicOn:
    case Icon::MusicOff:
      NotePath(cr, cx, cy, s);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      WhiteWithOutline(cr, ink, outline);
      if (icon == Icon::MusicOff) slash();
      break;
    case Icon::Play:
      cairo_move_to(cr, cx - 0.3 * s, cy - 0.48 * s);
      cairo_line_to(cr, cx + 0.48 * s, cy);
      cairo_line_to(cr, cx - 0.3 * s, cy + 0.48 * s);
      cairo_close_path(cr);
      WhiteWithOutline(cr, ink, outline);
      break;
    case Icon::Home:
      cairo_move_to(cr, cx, cy - 0.55 * s);
      cairo_line_to(cr, cx + 0.55 * s, cy - 0.02 * s);
      cairo_line_to(cr, cx + 0.38 * s, cy - 0.02 * s);
      cairo_line_to(cr, cx + 0.38 * s, cy + 0.48 * s);
      // These points cut the doorway out of the outline itself, 0.2 s wide and open at the bottom,
      // so it needs no fill rule of its own and gets an ink edge too.
      cairo_line_to(cr, cx + 0.1 * s, cy + 0.48 * s);
      cairo_line_to(cr, cx + 0.1 * s, cy + 0.18 * s);
      cairo_line_to(cr, cx - 0.1 * s, cy + 0.18 * s);
      cairo_line_to(cr, cx - 0.1 * s, cy + 0.48 * s);
      cairo_line_to(cr, cx - 0.38 * s, cy + 0.48 * s);
      cairo_line_to(cr, cx - 0.38 * s, cy - 0.02 * s);
      cairo_line_to(cr, cx - 0.55 * s, cy - 0.02 * s);
      cairo_close_path(cr);
      WhiteWithOutline(cr, ink, outline);
      break;
    case Icon::Retry: {
      cairo_new_path(cr);
      // Sweeps 288 degrees, from -63 to 225, and so leaves a 72 degree gap at the top of the ring.
      cairo_arc(cr, cx, cy, 0.38 * s, -kPi * 0.35, kPi * 1.25);
      strokeWhite(0.17 * s);
      // The arrowhead is placed around the point where the arc starts, about 0.17 s right of and
      // 0.34 s above the centre. This angle must stay equal to the arc's start angle or the head
      // comes away from the ring.
      const double a = -kPi * 0.35;
      const double ax = cx + 0.38 * s * std::cos(a);
      const double ay = cy + 0.38 * s * std::sin(a);
      cairo_move_to(cr, ax + 0.26 * s, ay - 0.06 * s);
      cairo_line_to(cr, ax - 0.12 * s, ay - 0.24 * s);
      cairo_line_to(cr, ax - 0.04 * s, ay + 0.2 * s);
      cairo_close_path(cr);
      WhiteWithOutline(cr, ink, outline);
      break;
    }
  }
  cairo_restore(cr);
}

// A round button with its darker lower edge; the icon sits on the face.
void DrawRoundButton(cairo_t* cr, Rgb base, Icon icon, double w, double h) {
  // Everything is derived from the width. A 112 px button gets a radius of 48 and a face centred
  // at (56, 53); the lower disc sits 6 px further down and ends at y = 107, inside the 116 px
  // height.
  const double cx = w / 2;
  const double r = w / 2 - 8;
  const double cy = r + 5;
  CirclePath(cr, cx, cy + 6, r);
  DrawSoftShadow(cr, 0, 3, 6, 0.3);
  CirclePath(cr, cx, cy + 6, r);
  SetColour(cr, Darker(base, 0.32));
  cairo_fill(cr);
  CirclePath(cr, cx, cy, r);
  cairo_pattern_t* face = cairo_pattern_create_radial(cx - 0.3 * r, cy - 0.45 * r, 0.1 * r, cx, cy, r);
  AddStop(face, 0, Lighter(base, 0.45));
  AddStop(face, 0.6, base);
  AddStop(face, 1, Darker(base, 0.12));
  cairo_set_source(cr, face);
  cairo_fill(cr);
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r, kPi, 2 * kPi);
  cairo_arc_negative(cr, cx, cy + 6, r, 2 * kPi, kPi);
  cairo_close_path(cr);
  // One circle outlines both discs: 3 px lower and 1.5 px larger than the face, its 3 px line
  // covers y = 5 to 107 on a 112 px button, exactly the top of the face to the bottom of the lower
  // disc.
  CirclePath(cr, cx, cy + 3, r + 1.5);
  SetColour(cr, Darker(base, 0.5));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  EllipsePath(cr, cx - 0.05 * r, cy - 0.55 * r, 0.6 * r, 0.28 * r);
  // The gradient runs over the ellipse's own height: centre 0.55 r above the middle, plus and
  // minus 0.28 r, gives 0.83 r to 0.27 r.
  cairo_pattern_t* gloss = cairo_pattern_create_linear(0, cy - 0.83 * r, 0, cy - 0.27 * r);
  AddStop(gloss, 0, kWhite, 0.6);
  AddStop(gloss, 1, kWhite, 0.05);
  cairo_set_source(cr, gloss);
  cairo_fill(cr);
  cairo_pattern_destroy(gloss);
  DrawIcon(cr, icon, cx, cy + 1, 0.62 * r * 1.3, Darker(base, 0.55));
  (void)h;
}

void DrawToggle(cairo_t* cr, bool on, double w, double h) {
  const double x = 6;
  const double y = 10;
  const double tw = w - 12;
  const double th = h - 22;
  const Rgb track = on ? kButtonGreen : Hex(0xC8BFB2);
  RoundedRectPath(cr, x, y, tw, th, th / 2);
  DrawSoftShadow(cr, 0, 3, 5, 0.22);
  RoundedRectPath(cr, x, y, tw, th, th / 2);
  // Dark at the top and lighter below, the reverse of the buttons, so that the track looks sunken
  // rather than raised.
  SetVerticalGradient(cr, y, y + th, Darker(track, 0.2), Lighter(track, 0.15));
  cairo_fill_preserve(cr);
  SetColour(cr, Darker(track, 0.45));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColour(cr, kWhite, 0.9);
  cairo_set_line_width(cr, 5);
  // The mark goes on the half the knob leaves free. At 144 px wide the "on" knob covers x = 80 to
  // 134 and the tick about 36 to 57; when off, the knob is on the left and a small ring sits at x
  // = 98.
  if (on) {
    const double mx = x + tw * 0.3;
    const double my = y + th / 2;
    cairo_move_to(cr, mx - 10, my);
    cairo_line_to(cr, mx - 3, my + 8);
    cairo_line_to(cr, mx + 11, my - 8);
  } else {
    CirclePath(cr, x + tw * 0.7, y + th / 2, 9);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
  // The knob is 4 px smaller than the track's end radius all round, and its centre lies on the
  // centre of that rounded end, so the gap is even.
  const double knobR = th / 2 - 4;
  const double kx = on ? x + tw - th / 2 : x + th / 2;
  const double ky = y + th / 2;
  CirclePath(cr, kx, ky, knobR);
  DrawSoftShadow(cr, 0, 3, 5, 0.35);
  const Tint knob{Hex(0xF7F3EC), kWhite, Hex(0xB8AD9C)};
  DrawBallBody(cr, kx, ky, knobR, knob);
  DrawBallGloss(cr, kx, ky, knobR, 0.8);
}

void DrawSliderTrack(cairo_t* cr, double w, double h) {
  // At 96 x 40 the rounded ends have a radius of 19 and finish at x = 20, which is exactly the 20
  // px side border given in UiSprites. A larger radius would need a wider border, or the ends
  // would stretch.
  RoundedRectPath(cr, 1, 1, w - 2, h - 2, (h - 2) / 2);
  SetVerticalGradient(cr, 1, h - 1, Hex(0xB57A45), Hex(0xD9A874));
  cairo_fill_preserve(cr);
  SetColour(cr, Hex(0x7A4A1E));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  RoundedRectPath(cr, 5, 5, w - 10, h - 10, (h - 10) / 2);
  SetColour(cr, Hex(0x8A5526), 0.9);
  cairo_fill(cr);
}

void DrawSliderFill(cairo_t* cr, double w, double h) {
  // Same inset and radius as the groove in DrawSliderTrack, so a fill laid over the track at the
  // same size covers the groove and leaves the rim visible. The two have to be changed together.
  RoundedRectPath(cr, 5, 5, w - 10, h - 10, (h - 10) / 2);
  SetVerticalGradient(cr, 5, h - 5, Hex(0xB8F26A), Hex(0x36B548));
  cairo_fill(cr);
  RoundedRectPath(cr, 12, 8, w - 24, (h - 16) * 0.4, (h - 16) * 0.2);
  SetColour(cr, kWhite, 0.5);
  cairo_fill(cr);
}

void DrawSliderHandle(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  const double r = w / 2 - 6;
  CirclePath(cr, c, c, r);
  DrawSoftShadow(cr, 0, 3, 5, 0.35);
  const Tint gold{kGold, kGoldLight, kGoldDark};
  DrawBallBody(cr, c, c, r, gold);
  // The star goes between body and gloss so that the highlight passes over it and it seems to lie
  // inside the ball.
  StarPath(cr, c, c + 1, 0.55 * r, 0.25 * r, 5);
  SetColour(cr, kWhite, 0.9);
  cairo_fill(cr);
  DrawBallGloss(cr, c, c, r, 0.8);
  (void)h;
}

void DrawGem(cairo_t* cr, double w, double h) {
  const double cx = w / 2;
  const double top = 0.22 * h;
  const double girdle = 0.4 * h;
  const double tip = 0.9 * h;
  const double tableHalf = 0.24 * w;
  const double girdleHalf = 0.42 * w;
  const Rgb light = Hex(0xB8F4FF);
  const Rgb base = Hex(0x36C6F4);
  const Rgb dark = Hex(0x0F6FB0);
  // Fills one flat facet from its corner points; the first point starts the path and closing it
  // adds the last edge.
  auto poly = [&](std::initializer_list<std::pair<double, double>> points, Rgb colour) {
    bool first = true;
    for (const auto& [x, y] : points) {
      if (first) {
        cairo_move_to(cr, x, y);
        first = false;
      } else {
        cairo_line_to(cr, x, y);
      }
    }
    cairo_close_path(cr);
    SetColour(cr, colour);
    cairo_fill(cr);
  };
  cairo_move_to(cr, cx - tableHalf, top);
  cairo_line_to(cr, cx + tableHalf, top);
  cairo_line_to(cr, cx + girdleHalf, girdle);
  cairo_line_to(cr, cx, tip);
  cairo_line_to(cr, cx - girdleHalf, girdle);
  cairo_close_path(cr);
  DrawSoftShadow(cr, 0, 4, 5, 0.3);
  // Six facets share their corner points and together fill the outline without overlap: three
  // between top and girdle, three from the girdle to the tip. The left ones are lighter than their
  // right-hand partners, as if lit from the upper left.
  poly({{cx - tableHalf, top}, {cx + tableHalf, top}, {cx + 0.1 * w, girdle}, {cx - 0.1 * w, girdle}}, light);
  poly({{cx - tableHalf, top}, {cx - 0.1 * w, girdle}, {cx - girdleHalf, girdle}}, Lighter(base, 0.3));
  poly({{cx + tableHalf, top}, {cx + girdleHalf, girdle}, {cx + 0.1 * w, girdle}}, base);
  poly({{cx - girdleHalf, girdle}, {cx - 0.1 * w, girdle}, {cx, tip}}, base);
  poly({{cx - 0.1 * w, girdle}, {cx + 0.1 * w, girdle}, {cx, tip}}, Lighter(base, 0.15));
  poly({{cx + 0.1 * w, girdle}, {cx + girdleHalf, girdle}, {cx, tip}}, dark);
  // The outline is traced again because the shadow used it up. It is stroked last to cover the
  // outer edges of the facets.
  cairo_move_to(cr, cx - tableHalf, top);
  cairo_line_to(cr, cx + tableHalf, top);
  cairo_line_to(cr, cx + girdleHalf, girdle);
  cairo_line_to(cr, cx, tip);
  cairo_line_to(cr, cx - girdleHalf, girdle);
  cairo_close_path(cr);
  SetColour(cr, Hex(0x0A4A80));
  cairo_set_line_width(cr, 0.035 * w);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  StarPath(cr, cx + 0.26 * w, top + 0.02 * h, 0.12 * w, 0.03 * w, 4);
  SetColour(cr, kWhite);
  cairo_fill(cr);
}

void DrawBadge(cairo_t* cr, double cx, double cy, double r) {
  CirclePath(cr, cx, cy, r);
  DrawSoftShadow(cr, 0, 4, 6, 0.3);
  // The face is 3 px smaller than the shadow shape, and the 6 px border centred on its edge brings
  // the badge back to the full radius r.
  CirclePath(cr, cx, cy, r - 3);
  cairo_pattern_t* face = cairo_pattern_create_radial(cx - 0.3 * r, cy - 0.4 * r, 0.1 * r, cx, cy, r);
  AddStop(face, 0, kWhite);
  AddStop(face, 1, Hex(0xFFE6C2));
  cairo_set_source(cr, face);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(face);
  SetColour(cr, kPanelBorder);
  cairo_set_line_width(cr, 6);
  cairo_stroke(cr);
}

void DrawBoostExtra(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  DrawBadge(cr, c, h / 2, 60);
  // Indices into kBallColours: blue and red below, green on top. Green is drawn last because it
  // slightly overlaps the others; its centre is about 41 px from theirs, while two radii make 42.
  const int order[] = {0, 2, 1};
  const double xs[] = {c - 26, c + 26, c};
  const double ys[] = {h / 2 + 12, h / 2 + 12, h / 2 - 20};
  for (int i = 0; i < 3; ++i) {
    DrawGlossyBall(cr, xs[i], ys[i], 21, kBallColours[static_cast<std::size_t>(order[i])].tint);
  }
  CirclePath(cr, c + 40, h / 2 - 36, 14);
  SetColour(cr, kButtonGreen);
  cairo_fill_preserve(cr);
  SetColour(cr, Darker(kButtonGreen, 0.4));
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  DrawIcon(cr, Icon::Plus, c + 40, h / 2 - 36, 17, Darker(kButtonGreen, 0.5));
}

void DrawBoostRainbow(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  DrawBadge(cr, c, h / 2, 60);
  std::vector<Rgb> colours;
  for (const BallColour& colour : kBallColours) colours.push_back(colour.tint.base);
  ConicFill(cr, c, h / 2, 40, colours, 0);
  // A white glow that fades to nothing at 26 px, inside the 40 px wheel, and hides the point where
  // the colour sectors meet. Rim and gloss follow so the wheel reads as a ball.
  cairo_pattern_t* core = cairo_pattern_create_radial(c, h / 2, 0, c, h / 2, 26);
  AddStop(core, 0, kWhite, 1);
  AddStop(core, 1, kWhite, 0);
  CirclePath(cr, c, h / 2, 26);
  cairo_set_source(cr, core);
  cairo_fill(cr);
  cairo_pattern_destroy(core);
  DrawBallRim(cr, c, h / 2, 40, Hex(0x6E4A9A), 0.6);
  DrawBallGloss(cr, c, h / 2, 40);
}

void DrawBoostAim(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  const double cy = h / 2;
  DrawBadge(cr, c, cy, 60);
  // Five dots climb towards the target while shrinking from 4.5 to 2.9 px. The last lies at (c +
  // 6, cy - 14), close to the target's centre at (c + 10, cy - 10), so the rings must be drawn
  // after the dots.
  for (int i = 0; i < 5; ++i) {
    CirclePath(cr, c - 30 + i * 9, cy + 34 - i * 12, 4.5 - 0.4 * i);
  }
  SetColour(cr, kButtonBlue);
  cairo_fill(cr);
  CirclePath(cr, c + 10, cy - 10, 26);
  SetColour(cr, Hex(0xFF4D6D));
  cairo_set_line_width(cr, 7);
  cairo_stroke(cr);
  CirclePath(cr, c + 10, cy - 10, 13);
  cairo_set_line_width(cr, 6);
  cairo_stroke(cr);
  CirclePath(cr, c + 10, cy - 10, 4.5);
  cairo_fill(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 4);
  SetColour(cr, Hex(0xB8143F));
  for (int i = 0; i < 4; ++i) {
    // Four ticks at right angles, from 30 to 40 px out. The outer ring ends at 29.5 px, and the
    // rounded line ends reach 2 px further in, so the ticks touch it.
    const double a = i * kPi / 2;
    cairo_move_to(cr, c + 10 + 30 * std::cos(a), cy - 10 + 30 * std::sin(a));
    cairo_line_to(cr, c + 10 + 40 * std::cos(a), cy - 10 + 40 * std::sin(a));
  }
  cairo_stroke(cr);
}

// How one praise banner looks. `sparkles` is both the number of stars and the source of the random
// seed in DrawPraise, so two looks with the same count would get the same star layout.
struct PraiseLook {
  Rgb base;
  int sparkles;
  bool goldEdge;
  bool rays;
};

// The position in this table is the tier number that ends up in the sprite name. The loop in
// UiSprites counts to 5 by itself, so it has to change along with the number of rows.
constexpr PraiseLook kPraise[] = {
    {Hex(0x47C85A), 0, false, false}, {Hex(0x3BA7F5), 4, false, false}, {Hex(0xB04BD6), 6, true, false},
    {Hex(0xFF7A1A), 8, true, false},  {Hex(0xFF3D6E), 12, true, true},
};

// Adds a band whose upper and lower edges are the same curve, `thickness` apart. The ends sit at
// top + arch, but the curve does not reach `top`: its middle lies at top + arch / 4. With top 40
// and arch 34 the ends are at 74 and the crown at 48.5.
void RibbonBand(cairo_t* cr, double left, double right, double top, double thickness, double arch) {
  const double mid = (left + right) / 2;
  cairo_move_to(cr, left, top + arch);
  cairo_curve_to(cr, left + (mid - left) * 0.6, top, right - (right - mid) * 0.6, top, right, top + arch);
  cairo_line_to(cr, right, top + arch + thickness);
  cairo_curve_to(cr, right - (right - mid) * 0.6, top + thickness, left + (mid - left) * 0.6, top + thickness, left,
                 top + arch + thickness);
  cairo_close_path(cr);
}

// A ribbon banner; the praise words are written over it by the game.
void DrawPraise(cairo_t* cr, const PraiseLook& look, double w, double h) {
  const double arch = 34;
  const double thickness = 104;
  const double top = 40;
  if (look.rays) {
    cairo_save(cr);
    // Sixteen wedges, 22.5 degrees apart and about 10 degrees wide. Their 400 px length goes
    // beyond the corners of the 640 x 240 picture, so the visible end comes from the gradient,
    // which is fully transparent 130 px out, the distance to the top edge.
    for (int i = 0; i < 16; ++i) {
      const double a = i * kPi / 8;
      cairo_move_to(cr, w / 2, h / 2 + 10);
      cairo_line_to(cr, w / 2 + 400 * std::cos(a - 0.09), h / 2 + 10 + 400 * std::sin(a - 0.09));
      cairo_line_to(cr, w / 2 + 400 * std::cos(a + 0.09), h / 2 + 10 + 400 * std::sin(a + 0.09));
      cairo_close_path(cr);
    }
    cairo_pattern_t* rays = cairo_pattern_create_radial(w / 2, h / 2 + 10, 20, w / 2, h / 2 + 10, h / 2 + 10);
    AddStop(rays, 0, kGoldLight, 0.9);
    AddStop(rays, 1, kGoldLight, 0);
    cairo_set_source(cr, rays);
    cairo_fill(cr);
    cairo_pattern_destroy(rays);
    cairo_restore(cr);
  }
  // Folded tails behind the band.
  for (double side : {-1.0, 1.0}) {
    const double inner = side < 0 ? 110 : w - 110;
    const double outer = side < 0 ? 14 : w - 14;
    const double y0 = top + arch + 30;
    // The tails reach 30 px under the band, from x = 80 to 110 on the left, so no gap opens
    // between them once the band is drawn on top.
    cairo_move_to(cr, inner, y0);
    cairo_line_to(cr, outer, y0);
    cairo_line_to(cr, outer - side * 30, y0 + 46);
    cairo_line_to(cr, outer, y0 + 92);
    cairo_line_to(cr, inner, y0 + 92);
    cairo_close_path(cr);
    SetColour(cr, Darker(look.base, 0.2));
    cairo_fill_preserve(cr);
    SetColour(cr, Darker(look.base, 0.5));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // The dark triangle is the folded-back piece joining band and tail. It starts 8 px above the
    // band's lower corner so that the band covers its upper end.
    const double fold = side < 0 ? 80 : w - 80;
    cairo_move_to(cr, fold, top + arch + thickness - 8);
    cairo_line_to(cr, inner, y0 + 92);
    cairo_line_to(cr, fold, y0 + 92);
    cairo_close_path(cr);
    SetColour(cr, Darker(look.base, 0.45));
    cairo_fill(cr);
  }
  RibbonBand(cr, 80, w - 80, top, thickness, arch);
  DrawSoftShadow(cr, 0, 6, 8, 0.3);
  RibbonBand(cr, 80, w - 80, top, thickness, arch);
  cairo_pattern_t* band = cairo_pattern_create_linear(0, top, 0, top + arch + thickness);
  AddStop(band, 0, Lighter(look.base, 0.4));
  AddStop(band, 0.5, look.base);
  AddStop(band, 1, Darker(look.base, 0.2));
  cairo_set_source(cr, band);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(band);
  // A gold edge is made of two lines on the same path: 7 px of dark gold here, then 3.5 px of
  // bright gold over it, leaving 1.75 px of the dark line on each side.
  SetColour(cr, look.goldEdge ? kGoldDark : Darker(look.base, 0.5));
  cairo_set_line_width(cr, look.goldEdge ? 7 : 4);
  cairo_stroke(cr);
  if (look.goldEdge) {
    RibbonBand(cr, 80, w - 80, top, thickness, arch);
    SetColour(cr, kGold);
    cairo_set_line_width(cr, 3.5);
    cairo_stroke(cr);
  }
  RibbonBand(cr, 96, w - 96, top + 10, 30, arch - 4);
  SetColour(cr, kWhite, 0.3);
  cairo_fill(cr);
  // Seeded from the look itself, so a banner keeps its stars from run to run. Adding or removing a
  // random call moves the stars that follow.
  Random rng(static_cast<std::uint64_t>(look.sparkles) * 31 + 7);
  for (int i = 0; i < look.sparkles; ++i) {
    const double side = i % 2 == 0 ? -1 : 1;
    // Stars alternate between left and right and keep at least 0.15 w (96 px) from the middle,
    // where the words go. Every third one, starting with the first, is moved down by 0.55 h to the
    // lower part.
    const double x = w / 2 + side * rng.Uniform(0.15, 0.46) * w;
    const double y = rng.Uniform(0.06, 0.3) * h + (i % 3 == 0 ? 0.55 * h : 0);
    StarPath(cr, x, y, rng.Uniform(8, 15), 3, 4, rng.Uniform(0, 0.5));
    SetColour(cr, i % 2 == 0 ? kWhite : kGoldLight);
    cairo_fill(cr);
  }
}

void DrawLogoBackground(cairo_t* cr, double w, double h) {
  const double x = 70;
  const double y = 90;
  const double pw = w - 140;
  const double ph = h - 200;
  auto plaque = [&] {
    RoundedRectPath(cr, x, y, pw, ph, 80);
    // Six bumps along the top edge, 128 px apart at a width of 960. The sine gives them uneven
    // radii between 36 and 56 px without random numbers, and neighbours do not touch.
    for (int i = 0; i < 6; ++i) CirclePath(cr, x + 90 + i * (pw - 180) / 5, y + 8, 46 + 10 * std::sin(i * 1.7));
  };
  // The bumps overlap the rounded rectangle in one path, so the winding rule is needed to keep
  // those overlaps filled.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  plaque();
  DrawSoftShadow(cr, 0, 14, 16, 0.3);
  plaque();
  SetColour(cr, kPanelBorder);
  cairo_set_line_width(cr, 16);
  // Stroked before the fill on purpose: the fill hides the lines where bumps and rectangle cross
  // and merges them into one shape, leaving 8 px of the 16 px border outside it.
  cairo_stroke_preserve(cr);
  SetVerticalGradient(cr, y - 50, y + ph, kWhite, kPanelFill);
  cairo_fill(cr);
  RoundedRectPath(cr, x + 22, y + 30, pw - 44, ph - 52, 60);
  SetColour(cr, Hex(0xFFE2B8), 0.6);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  // Balls tumbling around the corners.
  struct Placed {
    double x, y, r;
    std::size_t colour;
  };
  // Right and bottom positions are measured from w and h so the balls follow the picture's size.
  // Later entries cover earlier ones, and `colour` must be a valid index into kBallColours.
  const Placed balls[] = {{70, 110, 52, 0},
                          {140, 60, 34, 4},
                          {w - 80, 100, 54, 2},
                          {w - 160, 48, 32, 1},
                          {60, h - 120, 46, 3},
                          {132, h - 72, 40, 5},
                          {w - 70, h - 130, 48, 1},
                          {w - 150, h - 70, 40, 0},
                          {w / 2 + 250, h - 50, 28, 4},
                          {w / 2 - 250, h - 50, 28, 2}};
  for (const Placed& ball : balls) {
    CirclePath(cr, ball.x, ball.y, ball.r);
    DrawSoftShadow(cr, 0, 6, 6, 0.25);
    DrawGlossyBall(cr, ball.x, ball.y, ball.r, kBallColours[ball.colour].tint);
  }
  // Ribbon across the bottom for a subtitle.
  const double ry = h - 110;
  // Drawn after the balls because the last two are centred at the x positions where this ribbon
  // ends, and it has to cover their inner halves.
  RibbonBand(cr, w / 2 - 250, w / 2 + 250, ry, 62, 16);
  SetColour(cr, Darker(kButtonOrange, 0.05));
  cairo_fill_preserve(cr);
  SetColour(cr, Darker(kButtonOrange, 0.45));
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  Random rng(404);
  for (int i = 0; i < 14; ++i) {
    const double sx = rng.Uniform(0.12, 0.88) * w;
    const double sy = rng.Uniform(0.02, 0.98) * h;
    // Leaves out stars that would land on the inner area of the plaque, so fewer than 14 may
    // appear. A skipped star draws no size number, so changing these limits also shifts the later
    // stars.
    if (sx > x + 60 && sx < x + pw - 60 && sy > y + 20 && sy < y + ph - 20) continue;
    StarPath(cr, sx, sy, rng.Uniform(8, 16), 3, 4, 0);
    SetColour(cr, kWhite, 0.95);
    cairo_fill(cr);
  }
}

void DrawRedDot(cairo_t* cr, double w, double) {
  const double c = w / 2;
  // The centre is half the width in both directions, so the sprite must be square. The white disc
  // is 3 px larger than the red ball and remains as a rim.
  CirclePath(cr, c, c, c - 2);
  SetColour(cr, kWhite);
  cairo_fill(cr);
  const Tint red{Hex(0xFF3B3B), Hex(0xFF9A9A), Hex(0xC01010)};
  DrawBallBody(cr, c, c, c - 5, red);
  DrawBallGloss(cr, c, c, c - 5, 0.8);
}

void DrawLock(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  cairo_new_path(cr);
  // The upper half circle of the shackle, stroked twice for an outline 0.03 w wide on each side.
  // Its ends lie at 0.42 h, just below the body's top edge at 0.4 h, so the body must be drawn
  // afterwards to hide them.
  cairo_arc(cr, c, 0.42 * h, 0.22 * w, kPi, 2 * kPi);
  cairo_set_line_width(cr, 0.14 * w);
  SetColour(cr, Hex(0x6B5A4A));
  cairo_stroke_preserve(cr);
  cairo_set_line_width(cr, 0.08 * w);
  SetColour(cr, Hex(0xD8D0C4));
  cairo_stroke(cr);
  RoundedRectPath(cr, 0.16 * w, 0.4 * h, 0.68 * w, 0.52 * h, 0.1 * w);
  SetVerticalGradient(cr, 0.4 * h, 0.92 * h, kGoldLight, kGoldDark);
  cairo_fill_preserve(cr);
  SetColour(cr, Hex(0x8A5A00));
  cairo_set_line_width(cr, 0.05 * w);
  cairo_stroke(cr);
  // Circle and slot overlap and are filled as one path, which makes a keyhole without a seam.
  CirclePath(cr, c, 0.62 * h, 0.07 * w);
  cairo_rectangle(cr, c - 0.03 * w, 0.62 * h, 0.06 * w, 0.16 * h);
  SetColour(cr, Hex(0x5A3A00));
  cairo_fill(cr);
}

// Lamp bulb outline shared by the frame and the fills, so a vertical fill lines up with the glass.
void BulbPath(cairo_t* cr, double w, double h) {
  // The points are fractions of w and h, so frame and fills line up only when drawn at the same
  // size. The glass ends with a straight edge at 0.74 h, where the first metal ring of the frame
  // starts.
  const double c = w / 2;
  cairo_new_path(cr);
  cairo_move_to(cr, c - 0.2 * w, 0.74 * h);
  cairo_curve_to(cr, c - 0.2 * w, 0.6 * h, c - 0.44 * w, 0.5 * h, c - 0.44 * w, 0.34 * h);
  cairo_curve_to(cr, c - 0.44 * w, 0.12 * h, c - 0.22 * w, 0.04 * h, c, 0.04 * h);
  cairo_curve_to(cr, c + 0.22 * w, 0.04 * h, c + 0.44 * w, 0.12 * h, c + 0.44 * w, 0.34 * h);
  cairo_curve_to(cr, c + 0.44 * w, 0.5 * h, c + 0.2 * w, 0.6 * h, c + 0.2 * w, 0.74 * h);
  cairo_close_path(cr);
}

void DrawLampFrame(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  BulbPath(cr, w, h);
  SetColour(cr, kWhite, 0.25);
  cairo_fill_preserve(cr);
  SetColour(cr, Hex(0x5A6B7A));
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  EllipsePath(cr, c - 0.2 * w, 0.24 * h, 0.07 * w, 0.12 * h, 0.35);
  SetColour(cr, kWhite, 0.75);
  cairo_fill(cr);
  // Rings of 0.065 h repeat every 0.07 h, which leaves a thin gap between them. The last ends at
  // 0.945 h, just above the contact at 0.95 h.
  for (int i = 0; i < 3; ++i) {
    RoundedRectPath(cr, c - 0.22 * w, (0.74 + 0.07 * i) * h, 0.44 * w, 0.065 * h, 0.03 * h);
    SetVerticalGradient(cr, (0.74 + 0.07 * i) * h, (0.805 + 0.07 * i) * h, Hex(0xE8EEF2), Hex(0x7D8C99));
    cairo_fill_preserve(cr);
    SetColour(cr, Hex(0x4A5866));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  RoundedRectPath(cr, c - 0.1 * w, 0.95 * h, 0.2 * w, 0.04 * h, 0.02 * h);
  SetColour(cr, Hex(0x4A5866));
  cairo_fill(cr);
}

void DrawLampFill(cairo_t* cr, const Tint& tint, double w, double h) {
  cairo_save(cr);
  BulbPath(cr, w, h);
  // The paint call covers everything the clip allows, so the clip alone gives the fill its bulb
  // shape. Without the save and restore around it, later drawing on the same context would be cut
  // to the bulb as well.
  cairo_clip(cr);
  cairo_pattern_t* glow = cairo_pattern_create_radial(w / 2, 0.36 * h, 4, w / 2, 0.36 * h, 0.5 * h);
  AddStop(glow, 0, Lighter(tint.light, 0.5));
  AddStop(glow, 0.5, tint.base);
  AddStop(glow, 1, tint.dark);
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  cairo_restore(cr);
}

void DrawLampLight(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  // The glow reaches full transparency at w / 2. cairo continues a radial gradient with its last
  // stop beyond that, so the corners of the filled rectangle stay clear.
  cairo_pattern_t* glow = cairo_pattern_create_radial(c, h / 2, 0, c, h / 2, w / 2);
  AddStop(glow, 0, kWhite, 0.95);
  AddStop(glow, 0.3, Hex(0xFFF4B0), 0.7);
  AddStop(glow, 1, Hex(0xFFE066), 0);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, glow);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);
}

// Works on its own copy and returns it, so a border can be added around a UiSprite call in one
// expression.
SpriteDef Sliced(SpriteDef def, std::array<int, 4> border) {
  def.border = border;
  return def;
}

}  // namespace

std::vector<SpriteDef> UiSprites() {
  std::vector<SpriteDef> sprites;
  // The borders keep the corners unstretched: 60 px at the sides is 20 px of shadow room plus 40
  // px for the 36 px corner, and 76 below is 36 plus 40. That leaves a 40 x 40 px middle to
  // stretch.
  sprites.push_back(Sliced(UiSprite("panel", 160, 176, DrawPanel), {60, 76, 60, 60}));
  sprites.push_back(Sliced(UiSprite("panel_inner", 96, 96, DrawPanelInner), {32, 32, 32, 32}));
  sprites.push_back(Sliced(UiSprite("panel_title", 240, 100, DrawTitleRibbon), {64, 30, 64, 30}));
  const std::pair<const char*, Rgb> buttons[] = {{"button_green", kButtonGreen},
                                                 {"button_orange", kButtonOrange},
                                                 {"button_blue", kButtonBlue},
                                                 {"button_grey", Hex(0xB5B0A8)}};
  for (const auto& [name, colour] : buttons) {
    // Captured by value because the callback runs after this function has returned and its local
    // table is gone. The round buttons, praise banners and lamp fills copy their data for the same
    // reason.
    const Rgb c = colour;
    sprites.push_back(Sliced(UiSprite(name, 160, 128, [c](cairo_t* cr, double w, double h) { DrawButton(cr, c, w, h); }),
                             {44, 52, 44, 42}));
  }
  struct RoundLook {
    const char* name;
    Rgb colour;
    Icon icon;
    int size;
  };
  const RoundLook rounds[] = {
      {"btn_close", Hex(0xFF5A5A), Icon::Close, 112},    {"btn_back", kButtonBlue, Icon::Back, 112},
      {"btn_pause", kButtonBlue, Icon::Pause, 112},      {"btn_settings", kButtonBlue, Icon::Settings, 112},
      {"btn_play", kButtonGreen, Icon::Play, 112},       {"btn_home", kButtonOrange, Icon::Home, 112},
      {"btn_retry", kButtonGreen, Icon::Retry, 112},     {"btn_next", kButtonGreen, Icon::Next, 112},
      {"btn_sound_on", kButtonBlue, Icon::SoundOn, 112}, {"btn_sound_off", Hex(0xB5B0A8), Icon::SoundOff, 112},
      {"btn_music_on", kButtonBlue, Icon::MusicOn, 112}, {"btn_music_off", Hex(0xB5B0A8), Icon::MusicOff, 112},
      {"btn_plus", kButtonGreen, Icon::Plus, 64},
  };
  for (const RoundLook& look : rounds) {
    const RoundLook copy = look;
    // The sprite is 4 px taller than wide to make room for the button's lower edge and shadow,
    // since DrawRoundButton works from the width alone.
    sprites.push_back(UiSprite(look.name, look.size, look.size + 4, [copy](cairo_t* cr, double w, double h) {
      DrawRoundButton(cr, copy.colour, copy.icon, w, h);
    }));
  }
  sprites.push_back(UiSprite("toggle_on", 144, 84, [](cairo_t* cr, double w, double h) { DrawToggle(cr, true, w, h); }));
  sprites.push_back(UiSprite("toggle_off", 144, 84, [](cairo_t* cr, double w, double h) { DrawToggle(cr, false, w, h); }));
  sprites.push_back(Sliced(UiSprite("slider_track", 96, 40, DrawSliderTrack), {20, 0, 20, 0}));
  sprites.push_back(Sliced(UiSprite("slider_fill", 96, 40, DrawSliderFill), {20, 0, 20, 0}));
  sprites.push_back(UiSprite("slider_handle", 64, 64, DrawSliderHandle));
  sprites.push_back(
      UiSprite("star_full", 128, 128, [](cairo_t* cr, double w, double h) { DrawStar(cr, w / 2, h / 2, 58, true); }));
  sprites.push_back(
      UiSprite("star_empty", 128, 128, [](cairo_t* cr, double w, double h) { DrawStar(cr, w / 2, h / 2, 58, false); }));
  sprites.push_back(
      UiSprite("star_small", 48, 48, [](cairo_t* cr, double w, double h) { DrawStar(cr, w / 2, h / 2, 21, true); }));
  sprites.push_back(UiSprite("gem", 96, 96, DrawGem));
  sprites.push_back(UiSprite("life", 96, 96, [](cairo_t* cr, double w, double h) { DrawHeart(cr, w / 2, h / 2 + 2, 40); }));
  sprites.push_back(UiSprite("boost_extra", 136, 136, DrawBoostExtra));
  sprites.push_back(UiSprite("boost_rainbow", 136, 136, DrawBoostRainbow));
  sprites.push_back(UiSprite("boost_aim", 136, 136, DrawBoostAim));
  for (int tier = 0; tier < 5; ++tier) {
    const PraiseLook look = kPraise[tier];
    sprites.push_back(UiSprite("praise_" + std::to_string(tier), 640, 240,
                         [look](cairo_t* cr, double w, double h) { DrawPraise(cr, look, w, h); }));
  }
  sprites.push_back(UiSprite("logo_bg", 960, 560, DrawLogoBackground));
  sprites.push_back(UiSprite("red_dot", 40, 40, DrawRedDot));
  sprites.push_back(UiSprite("icon_lock", 64, 64, DrawLock));
  sprites.push_back(UiSprite("lamp_frame", 96, 128, DrawLampFrame));
  for (const BallColour& colour : kBallColours) {
    const Tint tint = colour.tint;
    // The colour name is a string_view, which has to become a std::string before it can be joined;
    // the first result is "lamp_fill_blue". The size matches lamp_frame so that the two bulbs
    // coincide.
    sprites.push_back(UiSprite("lamp_fill_" + std::string(colour.name), 96, 128,
                         [tint](cairo_t* cr, double w, double h) { DrawLampFill(cr, tint, w, h); }));
  }
  sprites.push_back(UiSprite("lamp_light", 160, 160, DrawLampLight));
  return sprites;
}

}  // namespace artgen
