#pragma once
// The arithmetic of a view's visible window on plain numbers: the mapping of the plot area's
// pixels to rows and samples, the zoom steps of a click and of a rectangle, the scroll bars'
// values and the limits of the vertical window. The graph callbacks and the scrolling code bind
// it to the view records.
//
// Horizontally the window is `visible` samples from `first` of a record of `points`; vertically
// it is 1,024 rows tall, its top `verticalOffset` in 1/512 units of the scale zoomed by `zoomY`
// (the y axis runs from (verticalOffset - 1,024) / 512 to verticalOffset / 512). Everything is
// computed in 64 bits; the results fit the view record's 32-bit fields.

#include <cstdint>

// The oscillogram's vertical zoom stays within these bounds.
inline constexpr double kMinZoomY = 1.0 / 1024.0;
inline constexpr double kMaxZoomY = 4096.0;
// A horizontal zoom-in needs more visible samples than this.
inline constexpr int64_t kMinZoomSamples = 4;

struct ZoomWindow {
    int64_t points = 0;
    int64_t first = 0;
    int64_t visible = 0;
    double zoomX = 1.0;
    double zoomY = 1.0;
    int64_t verticalOffset = 512;
};

// Row of a pixel row py of the plot area (0 at its top, 1,024 at its bottom), and the sample
// offset (from the first visible sample) of a pixel column px, for `visible` samples across.
int64_t RowOfPixel(int64_t py, int64_t plotHeight);
int64_t SampleOffsetOfPixel(int64_t px, int64_t visible, int64_t plotWidth);

// The horizontal zoom that the window's place gives: exactly 1.0 for the whole record, else
// visible / points.
double HorizontalZoom(int64_t first, int64_t visible, int64_t points);
// Brings the window inside the record: 0 <= first, first + visible <= points, visible >= 1 (for
// a record of at least one point), the horizontal zoom following.
void KeepWindowInRecord(ZoomWindow &w);

// A left click at pixel column px of a plot plotWidth wide: half as many samples, the clicked
// sample in its place. False (nothing changed) with kMinZoomSamples visible samples or fewer.
bool ZoomInX(ZoomWindow &w, int64_t px, int64_t plotWidth);
// A right click: twice as many samples around the clicked one, or the rest of the record when
// they do not fit; the whole record starts at 0.
bool ZoomOutX(ZoomWindow &w, int64_t px, int64_t plotWidth);
// A left and a right click at row r: twice and half the vertical zoom, the clicked row in its
// place. False (nothing changed) when the zoom would leave [kMinZoomY, kMaxZoomY].
bool ZoomInY(ZoomWindow &w, int64_t r);
bool ZoomOutY(ZoomWindow &w, int64_t r);
// A rectangle from sample offset `left` `width` samples wide and from row `top` `height` rows
// tall becomes the window; the vertical zoom is cut to its bounds and the rectangle's top row
// stays at the top. False (nothing changed) for a rectangle of zero width or height.
bool ZoomToRectangle(ZoomWindow &w, int64_t left, int64_t width, int64_t top, int64_t height);

// The vertical scroll bar: maximum 1,024 zoomY, position 512 zoomY + 512 - verticalOffset (the
// window's centre measured down from the top of the zoomed range); both integer parts.
int64_t VerticalBarMaximum(double zoomY);
int64_t VerticalBarPosition(double zoomY, int64_t verticalOffset);
// The vertical offset of a bar position.
int64_t VerticalOffsetOfPosition(double zoomY, int64_t position);
// The vertical offsets that centre the window on the top and on the bottom of the zoomed range.
int64_t TopVerticalOffset(double zoomY);
int64_t BottomVerticalOffset(double zoomY);

// The steps of a continuous scroll, one pixel each: ceil(visible / plotWidth) samples across,
// and the vertical offset moved by 1,024 / plotHeight up (direction +1) or down (-1), the sum
// truncated to an integer. Every step moves by at least 1.
int64_t HorizontalScrollStep(int64_t visible, int64_t plotWidth);
int64_t VerticalScrollStepped(int64_t verticalOffset, int64_t plotHeight, int direction);
