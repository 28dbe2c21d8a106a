// The string that an event of an unattended run carries.
#include <gtest/gtest.h>

#include <string>

#include "common/text.h"
#include "main/eventreport.h"

namespace {

// What ReportEventW takes at most in one string.
constexpr std::size_t kReportEventLimit = 31839;

TEST(EventText, DropsNulCharactersSoThatTheReasonAndExitStatusStay) {
    using namespace std::string_literals;
    const std::string message = "The 2.2.0 installer reported an error:\n\nexit status 3\n\nbefore\0after"s;

    EXPECT_EQ(eventText(message), L"The 2.2.0 installer reported an error:\n\nexit status 3\n\nbeforeafter");
}

TEST(EventText, LongerThanReportEventTakesKeepsItsBeginningAndItsEnd) {
    const std::string reason = "Could not write Windows 11 compatibility file:\nopen C:\\";
    const std::string detail = "\\zekupdater.l4j.ini: Access denied.";
    const std::string text = reason + std::string(40000, 'a') + detail;

    const std::wstring event = eventText(text);

    EXPECT_LT(event.size(), kReportEventLimit);
    EXPECT_GT(event.size(), 30000u) << "more of the text was dropped than needed";
    EXPECT_EQ(event.substr(0, reason.size()), std::wstring(reason.begin(), reason.end()));
    EXPECT_EQ(event.substr(event.size() - detail.size()), std::wstring(detail.begin(), detail.end()));
    EXPECT_NE(event.find(L"a\u2026a"), std::wstring::npos);
}

TEST(EventText, CutNeverPartsASurrogatePair) {
    // U+1F600 is one surrogate pair in UTF-16, four bytes in UTF-8.
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "\xF0\x9F\x98\x80";
    for (const std::string& shifted : {text, "x" + text, text + "x", "x" + text + "x"}) {
        const std::wstring event = eventText(shifted);
        EXPECT_LT(event.size(), kReportEventLimit);
        // An unpaired surrogate reads back as U+FFFD.
        EXPECT_EQ(toUtf8(event).find("\xEF\xBF\xBD"), std::string::npos) << shifted.size();
    }
}

}  // namespace
