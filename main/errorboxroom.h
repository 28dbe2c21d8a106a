#pragma once

#include "platform/boxmetrics.h"

// The room that a message box's text has within the work area, in pixels.
struct TextRoom {
    int lineWidth = 0;    // the text is measured wrapped at this width
    int widestWord = 0;   // a word wider than this would take the box past the work area
    int height = 0;     // the text's height that still leaves the whole box on the screen
};

// Worked out for a box with a title bar, the error icon beside the text and
// one row with one button below it, laid out as the system does and rather
// too large than too small (see errorboxroom.cpp).
TextRoom textRoom(const ScreenMeasures& screen);
