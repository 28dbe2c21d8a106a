#include "platform/environment.h"

#include <windows.h>

#include "common/text.h"
#include "platform/systemtext.h"

Result<std::string> expandEnvironmentStringsW(const std::string& text) {
    const auto wide = toUtf16(text);
    if (!wide) return {{}, makeError("expand: " + systemText(ERROR_INVALID_PARAMETER), ERROR_INVALID_PARAMETER)};
    std::wstring expanded(wide->size() + 64, L'\0');
    for (;;) {
        // The count includes the terminating NUL.
        const DWORD needed = ExpandEnvironmentStringsW(wide->c_str(), expanded.data(),
                                                       static_cast<DWORD>(expanded.size()));
        if (needed == 0) {
            const DWORD code = GetLastError();
            return {{}, makeError("expand: " + systemText(code), code)};
        }
        if (needed <= expanded.size()) {
            expanded.resize(needed - 1);
            return {toUtf8(expanded), std::nullopt};
        }
        expanded.resize(needed);
    }
}
