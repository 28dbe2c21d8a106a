#include "main/errorbox.h"

#include <windows.h>

#include <algorithm>

#include "common/text.h"
#include "main/errorboxroom.h"
#include "main/eventreport.h"
#include "main/runguard.h"
#include "main/runstate.h"
#include "main/unattended.h"
#include "platform/boxmetrics.h"
#include "platform/messagebox.h"

const char* const kErrorBoxTitle = "ZEK Firmware Update Tool 2.2.1 Setup";

namespace {

// At most this much of the installer's output is shown, also on the largest
// screen: its end, where installers write their error.
constexpr std::size_t kShownOutputLines = 40;
constexpr std::size_t kShownOutputCharacters = 1200;

// The box as the system's message font and the smallest monitor measure it.
// A row with a tab is kept to the width the text is measured at, which the
// box never wraps again: how it wraps tabbed text differs from one width to
// the next. Other rows only need to leave the box within the work area; the
// box wraps them at spaces in no more lines than that width gives.
BoxFit screenBox(const MessageFontMeasure& font) {
    const TextRoom room = textRoom(font.screen());
    // The texts measured hold no NUL (see errorBoxBody), so each has a
    // UTF-16 form; one without would not be shown, which fits.
    return {[&font, room](std::string_view row) {
                const auto wide = toUtf16(row);
                const int width = row.find('\t') == std::string_view::npos ? room.widestLine : room.lineWidth;
                return !wide || font.lineWidth(*wide) <= width;
            },
            [&font, room](std::string_view body) {
                const auto wide = toUtf16(body);
                if (!wide) return true;
                return std::max(font.wrappedHeight(*wide, room.lineWidth), room.iconHeight) <= room.height;
            }};
}

}  // namespace

void messageBoxW(std::string_view text, unsigned flags) {
    const auto title = toUtf16(kErrorBoxTitle);
    const auto body = toUtf16(withoutNulCharacters(text));
    showMessageBox(body ? body->c_str() : nullptr, title ? title->c_str() : nullptr, flags);
}

std::string errorBoxBody(std::string_view message, std::string_view installerOutput, const BoxFit& box) {
    const std::string shownMessage = withoutNulCharacters(message);
    return fitTail(breakWideLines(shownMessage, box.fitsAcross), withoutNulCharacters(installerOutput),
                   kShownOutputLines, kShownOutputCharacters, box);
}

void fatal(const std::string& message, std::string_view installerOutput) {
    // Before the box, which may stay up for long: the copy is gone even when
    // the process is ended meanwhile, and a second start need not wait for
    // someone to answer this box.
    deleteStagedCopyOfRun();
    releaseRunGuard();
    // No one can answer a box in an unattended run: it would never return.
    // The event holds what a box shows where all of it fits.
    if (unattendedRun()) {
        reportFailureEvent(errorBoxBody(message, installerOutput, unlimitedBox()));
        ExitProcess(1);
    }
    const MessageFontMeasure font;
    const std::string body = errorBoxBody(message, installerOutput, font.valid() ? screenBox(font) : unlimitedBox());
    messageBoxW(body, MB_OK | MB_ICONERROR);
    ExitProcess(1);
}
