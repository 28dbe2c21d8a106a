#pragma once

#include <windows.h>

#include <string_view>

#include "platform/systemlibrary.h"
#include "platform/unique.h"

// What a message box meets on the primary monitor, in the pixels this
// process sees.
struct ScreenMeasures {
    int workWidth = 0;  // the monitor's work area, without the taskbar
    int workHeight = 0;
    int dpi = 96;
    int captionHeight = 0;  // the title bar
    int frameWidth = 0;     // one side's border, with its padding
    int frameHeight = 0;
    int iconWidth = 0;
    int iconHeight = 0;
    int averageCharacterWidth = 0;  // of the message font, as dialog units take it
};

BOOL deleteGdiDc(HDC dc);
BOOL deleteGdiFont(HFONT font);

// The system's message font, in which message boxes draw their text, with
// the screen's measures. user32 and gdi32 are loaded from the system folder.
class MessageFontMeasure {
public:
    MessageFontMeasure();

    // False when the font or the screen could not be read.
    bool valid() const { return valid_; }
    const ScreenMeasures& screen() const { return screen_; }

    // The width of a text on one line.
    int lineWidth(std::wstring_view text) const;
    // The height of a text wrapped at `width`, as a box's text control
    // draws it.
    int wrappedHeight(std::wstring_view text, int width) const;

private:
    SystemLibrary user32_{L"user32.dll"};
    SystemLibrary gdi32_{L"gdi32.dll"};
    decltype(&::DrawTextW) drawText_ = nullptr;
    decltype(&::GetTextExtentPoint32W) textExtent_ = nullptr;
    Unique<HFONT, &deleteGdiFont> font_;
    // Released before the font it has selected.
    Unique<HDC, &deleteGdiDc> dc_;
    ScreenMeasures screen_;
    bool valid_ = false;
};
