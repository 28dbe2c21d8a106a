#include "main/errorboxroom.h"

#include <algorithm>

namespace {

// A message box's own spacing, in pixels at 96 DPI, each somewhat above
// what the system's box takes (Windows 7 to 11 and Wine): margins of 24 at
// the left and right of the icon and text and 16 between them; 30 above and
// below the text; a button row of 60 (a button 23 high with its band).
constexpr int kSideMargins = 24 + 16 + 24;
constexpr int kTextMargins = 30 + 30;
constexpr int kButtonRow = 60;
// Windows' box wraps its text at up to 278 dialog units (and grows wider,
// to 5/8, 3/4 and 7/8 of the work area, when it would be too tall); Wine's
// at about 165 (288 pixels at 96 DPI, 390 at 120). Measured at a narrower
// width than either, the text takes more lines than the box draws. A word
// wider than the box's lines widens the box, up to the work area.
constexpr int kWrapDialogUnits = 160;

int scaled(int pixelsAt96, int dpi) { return pixelsAt96 * dpi / 96; }

}  // namespace

TextRoom textRoom(const ScreenMeasures& screen) {
    const int besideText = 2 * screen.frameWidth + screen.iconWidth + scaled(kSideMargins, screen.dpi);
    const int aroundText =
        screen.captionHeight + 2 * screen.frameHeight + scaled(kTextMargins + kButtonRow, screen.dpi);
    const int byDialogUnits = kWrapDialogUnits * screen.averageCharacterWidth / 4;
    const int byWorkArea = screen.workWidth * 5 / 8 - besideText;
    TextRoom room;
    // At least a few characters to a line, even on a screen too small for a box.
    room.lineWidth = std::max(std::min(byDialogUnits, byWorkArea), 8 * screen.averageCharacterWidth);
    room.widestWord = std::max(screen.workWidth - besideText, room.lineWidth);
    room.height = std::max(screen.workHeight - aroundText, 0);
    return room;
}
