/*
 * Captures debug output by remembering the shared error file's size at the start and returning
 * whatever lies beyond it later.
 */
#include "winedebugcapture.h"

#include "setuprunner.h"

// begin_ is measured through file_, so file_ must stay declared before it.
WineDebugCapture::WineDebugCapture(const std::string& channels)
    : file_(programFromEnvironment("ZEK_STDERR_FILE")),
      begin_(readFileBytes(file_).size()),
      channels_("WINEDEBUG", channels) {}

std::string WineDebugCapture::printed() const { return readFileBytes(file_).substr(begin_); }

std::string wineDebugString(std::string_view text) {
    std::string printed = "L\"";
    for (const char c : text) {
        switch (c) {
            case '\n': printed += "\\n"; break;
            case '\r': printed += "\\r"; break;
            case '\t': printed += "\\t"; break;
            case '"': printed += "\\\""; break;
            case '\\': printed += "\\\\"; break;
            default: printed += c;
        }
    }
    // A tab between a and b gives L"a\tb", the tab as two characters.
    return printed + "\"";
}
