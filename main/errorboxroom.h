#pragma once

#include <windows.h>

#include <vector>

#include "platform/boxmetrics.h"

// The room that a message box's text has within the work area, in pixels.
struct TextRoom {
    int lineWidth = 0;   // the text is measured wrapped at this width
    int widestLine = 0;  // a wider line would take the box past the work area
    int height = 0;      // the text's height that still leaves the whole box on the screen
    int iconHeight = 0;  // the icon's room, which the text's height is at least
};

struct WorkSize {
    int width = 0;
    int height = 0;
};

// The narrowest width and the lowest height among the monitors' work areas:
// a box that fits them fits on whichever monitor the system puts it.
WorkSize smallestWorkArea(const std::vector<RECT>& workAreas);

// Worked out for a box with a title bar, the error icon beside the text and
// one row with one button below it, laid out as the system does and rather
// too large than too small (see errorboxroom.cpp).
TextRoom textRoom(const ScreenMeasures& screen);
