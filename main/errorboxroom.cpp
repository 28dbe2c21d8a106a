#include "main/errorboxroom.h"

#include <algorithm>

namespace {

// A message box's own spacing, in pixels at 96 DPI in the default message
// font, each somewhat above what the system's box takes (Windows 7 to 11
// and Wine): margins of 24 at the left and right of the icon and text and
// 16 between them; 30 above and below the text; a button row of 60 (a
// button 23 high with its band).
constexpr int kSideMargins = 24 + 16 + 24;
constexpr int kTextMargins = 30 + 30;
constexpr int kButtonRow = 60;
// Windows' box wraps its text at up to 278 dialog units (and grows wider,
// to 5/8, 3/4 and 7/8 of the work area, when it would be too tall); Wine's
// at about 165 (288 pixels at 96 DPI, 390 at 120). Measured at a narrower
// width than either, the text takes more lines than the box draws. A line
// wider than the box's lines widens the box, up to the work area.
constexpr int kWrapDialogUnits = 160;
// The default message font, 9 points, as a multiple of the DPI.
constexpr int kDefaultFontPoints = 9;

// A box's spacing grows with its font, as dialog units do, and with the
// DPI; a font that a user made larger ("Make text bigger", a larger message
// font) widens the margins and the button as much as the DPI would.
class BoxScale {
public:
    explicit BoxScale(const ScreenMeasures& screen)
        : dpi_(screen.dpi),
          defaultFontHeight_(std::max(kDefaultFontPoints * screen.dpi / 72, 1)),
          fontHeight_(std::max(screen.fontHeight, defaultFontHeight_)) {}

    int lengthAt96(int pixels) const { return fontGrown(pixels * dpi_ / 96); }
    int fontGrown(int pixels) const { return pixels * fontHeight_ / defaultFontHeight_; }

private:
    int dpi_;
    int defaultFontHeight_;
    int fontHeight_;
};

}  // namespace

WorkSize smallestWorkArea(const std::vector<RECT>& workAreas) {
    if (workAreas.empty()) return {};
    WorkSize smallest{workAreas.front().right - workAreas.front().left,
                      workAreas.front().bottom - workAreas.front().top};
    for (const RECT& area : workAreas) {
        smallest.width = std::min<int>(smallest.width, area.right - area.left);
        smallest.height = std::min<int>(smallest.height, area.bottom - area.top);
    }
    return smallest;
}

TextRoom textRoom(const ScreenMeasures& screen) {
    const BoxScale scale(screen);
    const WorkSize work = smallestWorkArea(screen.workAreas);
    const int besideText = 2 * screen.frameWidth + scale.fontGrown(screen.iconWidth) + scale.lengthAt96(kSideMargins);
    const int aroundText =
        screen.captionHeight + 2 * screen.frameHeight + scale.lengthAt96(kTextMargins + kButtonRow);
    const int byDialogUnits = kWrapDialogUnits * screen.averageCharacterWidth / 4;
    const int byWorkArea = work.width * 5 / 8 - besideText;
    TextRoom room;
    // At least a few characters to a line, even on a screen too small for a box.
    room.lineWidth = std::max(std::min(byDialogUnits, byWorkArea), 8 * screen.averageCharacterWidth);
    room.widestLine = std::max(work.width - besideText, room.lineWidth);
    room.height = std::max(work.height - aroundText, 0);
    room.iconHeight = scale.fontGrown(screen.iconHeight);
    return room;
}
