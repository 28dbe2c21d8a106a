// The error box as the user sees it, read back by the box reader.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "main/errorbox.h"
#include "setuprunner.h"
#include "support/scratch.h"

namespace {

// Shows the box in this process and has the box reader read and dismiss it.
std::string shownBody(std::string_view text) {
    ScratchFolder work("zekbox");
    const std::string bodyFile = work.file("body.txt");
    const UniqueHandle reader = startProgram(programFromEnvironment("ZEK_BOX_READER"),
                                             std::to_string(GetCurrentProcessId()) + " \"" + bodyFile + "\"");
    if (!reader.valid()) {
        ADD_FAILURE() << "cannot start the box reader";
        return {};
    }

    messageBoxW(text, MB_OK | MB_ICONERROR);  // returns once the reader pressed OK

    EXPECT_EQ(waitForExit(reader, "the box reader"), 0u) << "the box reader found no box";
    return readFileBytes(bodyFile);
}

TEST(ErrorBox, ShowsTheTextWithTheSetupTitle) {
    EXPECT_EQ(shownBody("Could not stage installer: open C:\\Temp\\f\xC3\xBCr.exe: denied"),
              "Could not stage installer: open C:\\Temp\\f\xC3\xBCr.exe: denied");
}

TEST(ErrorBox, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(shownBody("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(ErrorBox, TextHoldingNulIsShownWithoutIt) {
    EXPECT_EQ(shownBody(std::string_view("first\0second\0", 14)), "firstsecond");
}

}  // namespace
