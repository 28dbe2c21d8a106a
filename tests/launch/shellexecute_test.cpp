// The "ShellExecute" call on a dispatch object of the test's own, which
// records what it was given.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "allocationspy.h"
#include "launch/shellexecute.h"
#include "recordingdispatch.h"
#include "support/handlecount.h"

namespace {

// Runs the call with a fresh recording object in this thread's apartment,
// and checks that it allocated `bstrs` BSTRs (those the callee put into its
// exception information included) and left none of them, no reference of
// that object and no handle behind.
struct Outcome {
    Status error;
    RecordedCalls calls;
};

Outcome invokeOn(DispatchBehaviour behaviour, const std::string& updaterPath, std::size_t bstrs) {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    RecordingDispatch shell(behaviour);
    AllocationSpy& spy = AllocationSpy::instance();
    const std::size_t handles = openHandleCount();
    spy.start();
    Outcome outcome{invokeShellExecute(&shell, updaterPath), shell.calls()};
    EXPECT_EQ(spy.allocations(), bstrs);
    EXPECT_EQ(spy.outstanding(), 0u) << "of " << spy.allocations() << " BSTRs, some were not freed";
    EXPECT_EQ(openHandleCount(), handles);
    EXPECT_EQ(shell.references(), 1u);
    CoUninitialize();
    return outcome;
}

struct ArgumentCase {
    const char* name;
    std::string updaterPath;
    std::string folder;
};

class ShellExecuteArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ShellExecuteArguments, PassesFileEmptyArgumentsFolderOpenAndNormalWindowInReverseOrder) {
    const ArgumentCase& test = GetParam();
    const Outcome outcome = invokeOn({}, test.updaterPath, 4);
    ASSERT_FALSE(outcome.error) << outcome.error->text;
    const RecordedCalls& calls = outcome.calls;

    EXPECT_EQ(calls.nameLookups, 1);
    EXPECT_EQ(calls.names, std::vector<std::string>{"ShellExecute"});
    EXPECT_EQ(calls.namesInterface, IID_NULL);
    EXPECT_EQ(calls.namesLocale, GetUserDefaultLCID());

    ASSERT_EQ(calls.invocations, 1);
    EXPECT_EQ(calls.method, 42);
    EXPECT_EQ(calls.invokeInterface, IID_NULL);
    EXPECT_EQ(calls.invokeLocale, GetUserDefaultLCID());
    EXPECT_EQ(calls.flags, DISPATCH_METHOD);
    EXPECT_EQ(calls.namedCount, 0u);
    EXPECT_FALSE(calls.namedArgumentsGiven);
    EXPECT_TRUE(calls.resultGiven);
    EXPECT_TRUE(calls.exceptionGiven);
    EXPECT_FALSE(calls.argumentErrorGiven);

    ASSERT_EQ(calls.arguments.size(), 5u);
    EXPECT_EQ(calls.arguments[0].type, VT_I4);
    EXPECT_EQ(calls.arguments[0].number, SW_SHOWNORMAL);
    const std::vector<std::string> strings{"open", test.folder, "", test.updaterPath};
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const RecordedArgument& argument = calls.arguments[i + 1];
        EXPECT_EQ(argument.type, VT_BSTR) << "argument " << i + 1;
        EXPECT_FALSE(argument.nullString) << "argument " << i + 1;
        EXPECT_EQ(argument.text, strings[i]) << "argument " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ShellExecuteArguments,
    ::testing::Values(
        ArgumentCase{"FixedFolder", "C:\\Program Files (x86)\\ZEK Firmware Update Tool 2.2\\zekupdater.exe",
                     "C:\\Program Files (x86)\\ZEK Firmware Update Tool 2.2"},
        ArgumentCase{"DriveRoot", "C:\\zekupdater.exe", "C:\\"},
        ArgumentCase{"SlashesStayInTheFileOnly", "C:/Tools//ZEK/./zekupdater.exe", "C:\\Tools\\ZEK"},
        ArgumentCase{"NonAscii", "D:\\Programme\\Pr\xc3\xbc" "fwerkzeug \xce\xa9\\zekupdater.exe",
                     "D:\\Programme\\Pr\xc3\xbc" "fwerkzeug \xce\xa9"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    DispatchBehaviour behaviour;
    std::string updaterPath;
    int invocations;
    std::size_t bstrs;
    std::uint32_t code;
    std::string text;
};

class ShellExecuteFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ShellExecuteFailures, CarryTheResultAndTheCalleesTexts) {
    const FailureCase& test = GetParam();
    const Outcome outcome = invokeOn(test.behaviour, test.updaterPath, test.bstrs);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, test.code);
    EXPECT_EQ(outcome.error->text, test.text);
    EXPECT_EQ(outcome.calls.invocations, test.invocations);
}

const std::string kUpdater = "C:\\Program Files (x86)\\ZEK Firmware Update Tool 2.2\\zekupdater.exe";

INSTANTIATE_TEST_SUITE_P(
    Results, ShellExecuteFailures,
    ::testing::Values(
        FailureCase{"UnknownName", {.lookupResult = DISP_E_UNKNOWNNAME}, kUpdater, 0, 0, 0x80020006,
                    "GetIDsOfNames ShellExecute: HRESULT 0x80020006"},
        FailureCase{"PositiveSuccessCodeOfTheLookup", {.lookupResult = S_FALSE}, kUpdater, 0, 0, 1,
                    "GetIDsOfNames ShellExecute: HRESULT 0x00000001"},
        FailureCase{"ExceptionWithDescriptionAndNoSource",
                    {.invokeResult = DISP_E_EXCEPTION,
                     .description = L"The shell refused the start",
                     .helpFile = L"C:\\help\\shell.chm"},
                    kUpdater, 1, 6, 0x80020009,
                    "Invoke ShellExecute: The shell refused the start (source <nil>, help file "
                    "C:\\help\\shell.chm)"},
        FailureCase{"ExceptionWithAllTexts",
                    {.invokeResult = DISP_E_EXCEPTION,
                     .source = L"Shell",
                     .description = L"No such file",
                     .helpFile = L"shell.chm"},
                    kUpdater, 1, 7, 0x80020009,
                    "Invoke ShellExecute: No such file (source Shell, help file shell.chm)"},
        FailureCase{"FailureWithoutExceptionInformation", {.invokeResult = E_ACCESSDENIED}, kUpdater, 1, 4,
                    0x80070005, "Invoke ShellExecute: <nil> (source <nil>, help file <nil>)"},
        FailureCase{"PositiveSuccessCodeIsAFailure", {.invokeResult = S_FALSE}, kUpdater, 1, 4, 1,
                    "Invoke ShellExecute: <nil> (source <nil>, help file <nil>)"},
        FailureCase{"PathHoldingANul", {}, std::string("C:\\zek\0updater.exe", 18), 0, 0, 0x80070057,
                    "SysAllocStringLen: HRESULT 0x80070057"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
