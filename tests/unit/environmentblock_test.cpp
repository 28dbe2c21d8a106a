// A child's environment: this program's, with a few variables set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "platform/environment.h"

namespace {

// The entries of a block, in order.
std::vector<std::string> entries(const std::wstring& block) {
    // For "A=1\0\0" the first NUL is at 3, which gives "A=1" and moves on to 4. The NUL at 4 makes
    // an empty entry and stops the loop, and the size of 5 is 4 + 1. A block without the closing
    // NUL, or with anything after it, fails the check.
    std::vector<std::string> found;
    std::size_t at = 0;
    for (std::size_t end; (end = block.find(L'\0', at)) != std::wstring::npos && end > at; at = end + 1) {
        found.push_back(toUtf8(block.substr(at, end - at)));
    }
    EXPECT_EQ(block.size(), at + 1) << "the block does not end with one empty entry";
    return found;
}

// TMP stands before TEMP here, but added entries are expected with TEMP first, so the order must
// come from sorting and not from this list.
const Variables kStaging = {{"TMP", "C:\\Temp\\zek22_7"}, {"TEMP", "C:\\Temp\\zek22_7"}};

struct BlockCase {
    const char* name;
    const wchar_t* block;  // with its entries' NULs, the last one implied
    std::vector<std::string> expected;
};

// Makes a failing case print its name instead of its raw bytes.
void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class EnvironmentWith : public ::testing::TestWithParam<BlockCase> {};

TEST_P(EnvironmentWith, SetsTheVariablesAndKeepsEverythingElseInItsOrder) {
    EXPECT_EQ(entries(environmentWith(GetParam().block, kStaging)), GetParam().expected);
}

// A replaced entry takes the new spelling of its name but the old one's place, so "temp=" becomes
// "TEMP=" where it stood. A name sorts before a longer one that it begins: TEMP before TEMPLATE,
// TMP before TMPDIR.
INSTANTIATE_TEST_SUITE_P(
    Blocks, EnvironmentWith,
    ::testing::Values(
        // A drive's current folder ("=C:") keeps its place.
        BlockCase{"ReplacedInPlaceInAnyLetterCase",
                  L"=C:=C:\\work\0Path=C:\\windows\0temp=C:\\Users\\u\\Temp\0Tmp=C:\\Users\\u\\Temp\0"
                  L"windir=C:\\windows\0",
                  {"=C:=C:\\work", "Path=C:\\windows", "TEMP=C:\\Temp\\zek22_7", "TMP=C:\\Temp\\zek22_7",
                   "windir=C:\\windows"}},
        BlockCase{"AddedWhereTheirNamesSort", L"ALLUSERSPROFILE=C:\\ProgramData\0windir=C:\\windows\0",
                  {"ALLUSERSPROFILE=C:\\ProgramData", "TEMP=C:\\Temp\\zek22_7", "TMP=C:\\Temp\\zek22_7",
                   "windir=C:\\windows"}},
        // Not a variable of the same name.
        BlockCase{"NamesThatOnlyBeginAlike", L"TEMPLATE=x\0TMPDIR=y\0",
                  {"TEMP=C:\\Temp\\zek22_7", "TEMPLATE=x", "TMP=C:\\Temp\\zek22_7", "TMPDIR=y"}},
        BlockCase{"EmptyBlock", L"", {"TEMP=C:\\Temp\\zek22_7", "TMP=C:\\Temp\\zek22_7"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
