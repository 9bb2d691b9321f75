// The visible window's arithmetic: pixels to rows and samples, zoom steps, scroll-bar values.
#include "views/zoom_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kInt32Max = double(std::numeric_limits<int32_t>::max());

// The integer part of a value, within the 32-bit range the view record keeps.
int64_t IntegerPart(double v) {
    if (!(v == v)) return 0;
    return int64_t(std::trunc(std::clamp(v, -kInt32Max, kInt32Max)));
}

}  // namespace

int64_t RowOfPixel(int64_t py, int64_t plotHeight) {
    if (plotHeight < 1) return 0;
    return py * 1024 / plotHeight;
}

int64_t SampleOffsetOfPixel(int64_t px, int64_t visible, int64_t plotWidth) {
    if (plotWidth < 1) return 0;
    // In long double: visible (up to 2^31) times px (a few thousand) stays exact.
    return int64_t((long double)px * (long double)visible / (long double)plotWidth);
}

double HorizontalZoom(int64_t first, int64_t visible, int64_t points) {
    if (points <= 0 || (first == 0 && visible == points)) return 1.0;
    return double(visible) / double(points);
}

void KeepWindowInRecord(ZoomWindow &w) {
    if (w.points <= 0) {
        w.first = 0;
        w.visible = 0;
        w.zoomX = 1.0;
        return;
    }
    w.visible = std::clamp<int64_t>(w.visible, 1, w.points);
    w.first = std::clamp<int64_t>(w.first, 0, w.points - w.visible);
    w.zoomX = HorizontalZoom(w.first, w.visible, w.points);
}

bool ZoomInX(ZoomWindow &w, int64_t px, int64_t plotWidth) {
    if (plotWidth < 1 || w.visible <= kMinZoomSamples) return false;
    const int64_t half = w.visible / 2;
    const int64_t offset = SampleOffsetOfPixel(px, half, plotWidth);
    w.visible = half;
    w.first = std::min(w.first + offset, w.points - w.visible);
    KeepWindowInRecord(w);
    return true;
}

bool ZoomOutX(ZoomWindow &w, int64_t px, int64_t plotWidth) {
    if (plotWidth < 1) return false;
    const int64_t offset = SampleOffsetOfPixel(px, w.visible, plotWidth);
    w.first = std::max<int64_t>(0, w.first - offset);
    if (w.first + 2 * w.visible <= w.points) w.visible *= 2;
    else w.visible = w.points - w.first;
    if (w.visible == w.points) w.first = 0;
    KeepWindowInRecord(w);
    return true;
}

bool ZoomInY(ZoomWindow &w, int64_t r) {
    const double zoom = 2.0 * w.zoomY;
    if (!(zoom <= kMaxZoomY)) return false;
    const int64_t offset = r + 2 * (w.verticalOffset - r);
    if (std::llabs(offset) > int64_t(kInt32Max)) return false;
    w.zoomY = zoom;
    w.verticalOffset = offset;
    return true;
}

bool ZoomOutY(ZoomWindow &w, int64_t r) {
    const double zoom = 0.5 * w.zoomY;
    if (!(zoom >= kMinZoomY)) return false;
    w.zoomY = zoom;
    w.verticalOffset = r + (w.verticalOffset - r) / 2;
    return true;
}

bool ZoomToRectangle(ZoomWindow &w, int64_t left, int64_t width, int64_t top, int64_t height) {
    if (width <= 0 || height <= 0) return false;
    w.first += left;
    w.visible = width;
    KeepWindowInRecord(w);
    const double zoom = std::clamp(w.zoomY * 1024.0 / double(height), kMinZoomY, kMaxZoomY);
    // The factor the zoom was really multiplied by: the rectangle's top row comes to the top.
    const double factor = zoom / w.zoomY;
    w.verticalOffset = IntegerPart(factor * double(w.verticalOffset - top));
    w.zoomY = zoom;
    return true;
}

int64_t VerticalBarMaximum(double zoomY) { return IntegerPart(1024.0 * zoomY); }

int64_t VerticalBarPosition(double zoomY, int64_t verticalOffset) {
    return IntegerPart(512.0 * zoomY + 512.0 - double(verticalOffset));
}

int64_t VerticalOffsetOfPosition(double zoomY, int64_t position) {
    return IntegerPart(512.0 * zoomY + 512.0 - double(position));
}

int64_t TopVerticalOffset(double zoomY) { return IntegerPart(512.0 * zoomY + 512.0); }

int64_t BottomVerticalOffset(double zoomY) { return IntegerPart(512.0 * zoomY + 512.0 - 1024.0 * zoomY); }

int64_t HorizontalScrollStep(int64_t visible, int64_t plotWidth) {
    if (plotWidth < 1) return 1;
    return std::max<int64_t>(1, (visible + plotWidth - 1) / plotWidth);
}

int64_t VerticalScrollStepped(int64_t verticalOffset, int64_t plotHeight, int direction) {
    if (plotHeight < 1) return verticalOffset + (direction < 0 ? -1 : 1);
    const double moved = double(verticalOffset) + (direction < 0 ? -1024.0 : 1024.0) / double(plotHeight);
    int64_t next = IntegerPart(moved);
    if (next == verticalOffset) next += direction < 0 ? -1 : 1;
    return next;
}
