// The error box as the user sees it, read back by the box reader.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/text.h"
#include "main/errorbox.h"
#include "platform/handle.h"
#include "setuprunner.h"
#include "support/scratch.h"

namespace {

// Shows the box in this process and has the box reader read and dismiss it.
std::string shownBody(std::string_view text) {
    ScratchFolder work("zekbox");
    const std::string bodyFile = work.file("body.txt");
    const std::string reader = programFromEnvironment("ZEK_BOX_READER");
    std::wstring commandLine =
        toUtf16("\"" + reader + "\" " + std::to_string(GetCurrentProcessId()) + " \"" + bodyFile + "\"").value();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(toUtf16(reader).value().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &started)) {
        ADD_FAILURE() << "cannot start the box reader";
        return {};
    }
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);

    messageBoxW(text, MB_OK | MB_ICONERROR);  // returns once the reader pressed OK

    WaitForSingleObject(process.get(), INFINITE);
    DWORD readerExit = 0;
    GetExitCodeProcess(process.get(), &readerExit);
    EXPECT_EQ(readerExit, 0u) << "the box reader found no box";
    return readFileBytes(bodyFile);
}

TEST(ErrorBox, ShowsTheTextWithTheSetupTitle) {
    EXPECT_EQ(shownBody("Could not stage installer: open C:\\Temp\\f\xC3\xBCr.exe: denied"),
              "Could not stage installer: open C:\\Temp\\f\xC3\xBCr.exe: denied");
}

TEST(ErrorBox, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(shownBody("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(ErrorBox, TextHoldingNulIsShownWithoutBody) {
    EXPECT_EQ(shownBody(std::string_view("first\0second", 12)), "");
}

}  // namespace
