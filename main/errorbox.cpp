#include "main/errorbox.h"

#include <windows.h>

#include "common/text.h"
#include "main/eventreport.h"
#include "main/runstate.h"
#include "main/unattended.h"
#include "platform/messagebox.h"

const char* const kErrorBoxTitle = "ZEK Firmware Update Tool 2.2.1 Setup";

void messageBoxW(std::string_view text, unsigned flags) {
    const auto title = toUtf16(kErrorBoxTitle);
    const auto body = toUtf16(text);
    showMessageBox(body ? body->c_str() : nullptr, title ? title->c_str() : nullptr, flags);
}

void fatal(const std::string& message) {
    // Before the box, which may stay up for long: the copy is gone even when
    // the process is ended meanwhile.
    deleteStagedCopyOfRun();
    // No one can answer a box in an unattended run: it would never return.
    if (unattendedRun()) {
        reportFailureEvent(message);
        ExitProcess(1);
    }
    messageBoxW(message, MB_OK | MB_ICONERROR);
    ExitProcess(1);
}
