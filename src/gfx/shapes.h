#pragma once

#include <SDL_surface.h>

#include <functional>
#include <span>

#include "gfx/color.h"

// Shapes write pixels and never blend: where the target has an alpha channel the colour's
// alpha is stored, elsewhere it is dropped. None is anti-aliased. Every shape stays inside the
// target's clipping rectangle. A width of 0 means filled.
namespace kelvaro::gfx {

struct Point {
    int x = 0;
    int y = 0;
};

// Rectangle, optionally with rounded corners (radius clamped to half the short side). An
// outline of width w lies inside the rectangle: the rounded ring between the rectangle and the
// one inset by w whose corner radius is radius - w.
void draw_rect(SDL_Surface* surface, const SDL_Rect& rect, Color color, int width = 0,
               int radius = 0);

// Circle of all pixels within `radius` of `center` (a pixel centre); outline = the ring between
// `radius` and `radius - width`.
void draw_circle(SDL_Surface* surface, Point center, int radius, Color color, int width = 0);

// Ellipse filling the bounding box, sampled at pixel centres. An outline keeps an open middle
// as long as the box is at least 4 px on each axis.
void draw_ellipse(SDL_Surface* surface, const SDL_Rect& box, Color color, int width = 0);

// The part of the ellipse outline in `box` from `start` to `stop` radians, counter-clockwise
// with 0 at the right end (y grows downwards on screen, so pi / 2 is the top).
void draw_arc(SDL_Surface* surface, const SDL_Rect& box, double start, double stop, Color color,
              int width = 1);

// Straight line including both end points; wider lines add parallel copies across the
// line's minor axis.
void draw_line(SDL_Surface* surface, Point from, Point to, Color color, int width = 1);

// Connected lines through the points; `closed` joins the last point to the first.
void draw_lines(SDL_Surface* surface, bool closed, std::span<const Point> points, Color color,
                int width = 1);

// Filled polygon (even-odd rule, its edges included) or, with a width, its outline.
void draw_polygon(SDL_Surface* surface, std::span<const Point> points, Color color, int width = 0);

// Translucent solid shapes composited straight onto the target: the same pixels as drawing
// the shape into a transparent layer and compositing that layer, without the layer.
// `layer_area` limits the result to the layer the shape would have been drawn in.
void blend_circle(SDL_Surface* surface, Point center, int radius, Color color,
                  const SDL_Rect& layer_area);
// A filled rectangle with rounded corners (as draw_rect) whose row k has the colour
// row_color(k): the same pixels as writing those rows into a transparent layer, cutting the
// corners away and compositing the layer. Gradients, without a layer per call.
void blend_rect_rows(SDL_Surface* surface, const SDL_Rect& rect, int radius,
                     const std::function<Color(int row)>& row_color);

}  // namespace kelvaro::gfx
