// Finding the installed product's folder, against the real uninstall key of
// the test prefix's registry and the product's usual folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "installfolder/installdir.h"
#include "platform/environment.h"
#include "support/noleak.h"
#include "support/scratch.h"
#include "uninstallentry.h"

namespace {

const std::string kPrefix = "ZekLookupTest-";
const std::string kFixedFolder = "C:\\Program Files (x86)\\ZEK Firmware Update Tool 2.2";
const std::string kProduct = "ZEK Firmware Update Tool 2.2.0";

RawValue typed(DWORD type, std::string bytes) { return RawValue{type, std::move(bytes)}; }

enum class Updater { none, file, folder };

// The product's usual folder, made for the test and removed afterwards.
class ScopedFixedFolder {
public:
    explicit ScopedFixedFolder(Updater updater) {
        CreateDirectoryW(toUtf16(kFixedFolder)->c_str(), nullptr);
        const std::string updaterPath = kFixedFolder + "\\zekupdater.exe";
        if (updater == Updater::file) writeFileBytes(updaterPath, "MZ");
        if (updater == Updater::folder) CreateDirectoryW(toUtf16(updaterPath)->c_str(), nullptr);
    }
    ScopedFixedFolder(const ScopedFixedFolder&) = delete;
    ScopedFixedFolder& operator=(const ScopedFixedFolder&) = delete;
    ~ScopedFixedFolder() { removeTree(kFixedFolder); }
};

// Every test starts from a machine without the product: no entry of it and
// no fixed folder. Entries of the tests carry kPrefix in their names.
class InstallDirLookup : public ::testing::Test {
protected:
    // Wine's CreateEnvironmentBlock, which the expansion of a location
    // calls, keeps a handle open from its first call for the process's life.
    static void SetUpTestSuite() { static_cast<void>(expandSystemEnvironmentStrings("%SystemDrive%")); }

    void SetUp() override {
        removeEntriesStartingWith(kPrefix);
        ASSERT_EQ(productEntryNames(), std::vector<std::string>()) << "another product entry is registered";
        ASSERT_FALSE(fileExists(kFixedFolder)) << "the product's usual folder exists before the test";
    }

    static std::string lookup() { return withoutLeak(registryLookup); }
    static std::string find() { return withoutLeak(findInstallDir); }

    // The entries, checked to enumerate in the order given.
    static void expectEnumeratedInOrder(const std::vector<const ScopedUninstallEntry*>& entries) {
        for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
            ASSERT_LT(enumerationPosition(entries[i]->name()), enumerationPosition(entries[i + 1]->name()))
                << "the test relies on " << entries[i]->name() << " enumerating before " << entries[i + 1]->name();
        }
    }
};

struct EntryCase {
    const char* what;
    std::optional<RawValue> displayName;
    std::optional<RawValue> installLocation;
    std::string expected;
};

TEST_F(InstallDirLookup, ReadsTheEntryOfTheProduct) {
    const std::string longFolder = "C:\\" + std::string(40000, 'x');  // 80 KB of UTF-16
    const std::vector<EntryCase> cases = {
        {"the installer's form", stringValue(kProduct), stringValue(kFixedFolder + "\\"), kFixedFolder},
        {"two trailing backslashes", stringValue(kProduct), stringValue("C:\\Foo\\\\"), "C:\\Foo"},
        {"a drive root keeps its backslash", stringValue(kProduct), stringValue("C:\\"), "C:\\"},
        {"a drive root with more backslashes", stringValue(kProduct), stringValue("d:\\\\\\"), "d:\\"},
        {"a bare drive is relative", stringValue(kProduct), stringValue("C:"), ""},
        {"a drive-relative folder", stringValue(kProduct), stringValue("C:Prod\\"), ""},
        {"a relative folder", stringValue(kProduct), stringValue("Prod\\"), ""},
        {"a folder below the current drive's root", stringValue(kProduct), stringValue("\\Prod\\"), ""},
        {"a share root", stringValue(kProduct), stringValue("\\\\server\\share\\"), "\\\\server\\share"},
        // Without a server or a share name, two separators name a folder of
        // the current drive.
        {"a share without its share name", stringValue(kProduct), stringValue("\\\\server\\"), ""},
        {"three leading backslashes", stringValue(kProduct), stringValue("\\\\\\Prod\\"), ""},
        {"a long-path drive root", stringValue(kProduct), stringValue("\\\\?\\C:\\"), "\\\\?\\C:\\"},
        {"a device drive root", stringValue(kProduct), stringValue("\\\\.\\C:\\\\"), "\\\\.\\C:\\"},
        {"a long-path folder", stringValue(kProduct), stringValue("\\\\?\\C:\\Prod\\"), "\\\\?\\C:\\Prod"},
        {"a long-path share root", stringValue(kProduct), stringValue("\\\\?\\UNC\\server\\share\\"),
         "\\\\?\\UNC\\server\\share"},
        {"a trailing slash stays", stringValue(kProduct), stringValue("D:\\Tools/"), "D:\\Tools/"},
        {"no trailing backslash", stringValue(kProduct), stringValue("E:\\ZEK"), "E:\\ZEK"},
        {"marker inside the name", stringValue("Acme's ZEK Firmware Update Tool (beta)"), stringValue("C:\\In"), "C:\\In"},
        {"marker in other case", stringValue("ZEK firmware update tool 2.2.0"), stringValue("C:\\Case"), ""},
        {"marker cut short", stringValue("ZEK Firmware Update"), stringValue("C:\\Short"), ""},
        {"expandable location", stringValue(kProduct),
         typed(REG_EXPAND_SZ, utf16Bytes("%ProgramFiles(x86)%\\ZEK\\")), "C:\\Program Files (x86)\\ZEK"},
        {"expandable location of a variable that is not set", stringValue(kProduct),
         typed(REG_EXPAND_SZ, utf16Bytes("%ZEK_NOT_SET%\\ZEK\\")), ""},
        {"expandable location naming no variable", stringValue(kProduct),
         typed(REG_EXPAND_SZ, utf16Bytes("D:\\Plain\\")), "D:\\Plain"},
        {"expandable location that expands to a drive root", stringValue(kProduct),
         typed(REG_EXPAND_SZ, utf16Bytes("%SystemDrive%\\\\")), "C:\\"},
        {"a stored reference is not expanded", stringValue(kProduct), stringValue("%ProgramFiles(x86)%\\ZEK\\"),
         ""},
        {"expandable display name", typed(REG_EXPAND_SZ, utf16Bytes(kProduct)), stringValue("C:\\Exp"), "C:\\Exp"},
        {"DWORD location", stringValue(kProduct), typed(REG_DWORD, std::string("\x43\x00\x3a\x00", 4)), ""},
        {"multi-string location", stringValue(kProduct),
         typed(REG_MULTI_SZ, utf16Bytes("C:\\Multi") + utf16Bytes("")), ""},
        {"binary display name", typed(REG_BINARY, utf16Bytes(kProduct)), stringValue("C:\\Bin"), ""},
        {"no display name", std::nullopt, stringValue("C:\\Nameless"), ""},
        {"no install location", stringValue(kProduct), std::nullopt, ""},
        {"empty install location", stringValue(kProduct), stringValue(""), ""},
        {"location without terminating NUL", stringValue(kProduct), typed(REG_SZ, utf16Bytes("C:\\Open", false)),
         "C:\\Open"},
        {"display name without terminating NUL", typed(REG_SZ, utf16Bytes(kProduct, false)), stringValue("C:\\N"),
         "C:\\N"},
        // Taken as half a character, the last byte would show as a trailing "A".
        {"odd byte count, unterminated", stringValue(kProduct), typed(REG_SZ, utf16Bytes("C:\\Odd", false) + "A"),
         "C:\\Odd"},
        {"odd byte count after the NUL", stringValue(kProduct), typed(REG_SZ, utf16Bytes("C:\\Odd2") + "A"),
         "C:\\Odd2"},
        {"text ends at its first NUL", stringValue(kProduct),
         typed(REG_SZ, utf16Bytes("C:\\First") + utf16Bytes("C:\\Second")), "C:\\First"},
        {"NUL first", stringValue(kProduct), typed(REG_SZ, utf16Bytes("") + utf16Bytes("C:\\Hidden")), ""},
        {"location over 64 KiB", stringValue(kProduct), stringValue(longFolder + "\\"), longFolder},
        {"display name over 64 KiB", stringValue(std::string(70000, 'a') + " " + kProduct),
         stringValue("C:\\LongName"), "C:\\LongName"},
        {"non-ASCII location", stringValue(kProduct), stringValue("C:\\Programme\\Prüfwerkzeug 工具 😀\\"),
         "C:\\Programme\\Prüfwerkzeug 工具 😀"},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedUninstallEntry entry(kPrefix + "entry", c.displayName, c.installLocation);
        ASSERT_TRUE(entry.created());
        EXPECT_EQ(lookup(), c.expected);
    }
}

// An elevated program inherits the user's variables, which the user's
// unelevated programs can set: expandable locations take the system's.
// Variables that the system has already serve, so that the test changes
// nothing of the machine's own environment.
TEST_F(InstallDirLookup, ExpandsWithTheSystemsVariablesOnly) {
    const ScopedEnvironment sameName("ProgramFiles(x86)", "D:\\User");
    const ScopedEnvironment processOnly("ZEK_LOOKUP_USER", "D:\\User");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"%ProgramFiles(x86)%\\ZEK\\", "C:\\Program Files (x86)\\ZEK"},
        {"%programfiles(x86)%\\ZEK", "C:\\Program Files (x86)\\ZEK"},
        {"%ZEK_LOOKUP_USER%\\ZEK\\", ""},
        {"%SystemRoot%\\ZEK", "C:\\windows\\ZEK"},
    };
    for (const auto& [location, expected] : cases) {
        SCOPED_TRACE(location);
        const ScopedUninstallEntry entry(kPrefix + "entry", stringValue(kProduct),
                                         typed(REG_EXPAND_SZ, utf16Bytes(location)));
        ASSERT_TRUE(entry.created());
        EXPECT_EQ(lookup(), expected);
    }
}

// Wine builds the system's variables on this program's own SystemRoot: an
// environment that names another is not the system's, and nothing of it is used.
TEST_F(InstallDirLookup, SystemVariablesBuiltOnAnotherSystemRootAreNotUsed) {
    const ScopedEnvironment plantedRoot("SystemRoot", "D:\\Planted");
    const ScopedUninstallEntry entry(kPrefix + "entry", stringValue(kProduct),
                                     typed(REG_EXPAND_SZ, utf16Bytes("%ProgramFiles(x86)%\\ZEK")));
    ASSERT_TRUE(entry.created());

    EXPECT_EQ(lookup(), "");
}

// References to system variables whose values are longer than the
// references (by 3 units for %ProgramFiles(x86)%, "C:\Program Files (x86)",
// and by 2 for %windir%, "C:\windows") after "C:\" and `extra` units of x:
// the location is the whole expansion or passed over, never a part of it.
TEST_F(InstallDirLookup, ExpansionIsTakenWholeOrNotAtAll) {
    const struct {
        const char* what;
        std::size_t extra;
        int programFiles;  // references to %ProgramFiles(x86)%
        int windir;        // references to %windir%
        bool taken;
    } cases[] = {
        // The first read has room for the stored text and 64 more units, the
        // NUL included.
        {"fills the first room", 0, 21, 0, true},
        {"one unit beyond the first room", 0, 20, 2, true},
        {"two units beyond the first room", 0, 21, 1, true},
        {"the longest Windows string", 32766 - 3 - 22, 1, 0, true},
        {"one unit beyond the longest Windows string", 32767 - 3 - 22, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string stored = "C:\\" + std::string(c.extra, 'x');
        std::string expanded = stored;
        for (int i = 0; i < c.programFiles; ++i) {
            stored += "%ProgramFiles(x86)%";
            expanded += "C:\\Program Files (x86)";
        }
        for (int i = 0; i < c.windir; ++i) {
            stored += "%windir%";
            expanded += "C:\\windows";
        }
        const ScopedUninstallEntry entry(kPrefix + "entry", stringValue(kProduct),
                                         typed(REG_EXPAND_SZ, utf16Bytes(stored)));
        ASSERT_TRUE(entry.created());

        const std::string found = lookup();

        EXPECT_EQ(found.size(), c.taken ? expanded.size() : 0u);
        EXPECT_TRUE(found == (c.taken ? expanded : "")) << "a part of the expansion was taken";
    }
}

// The stored text itself must fit into a Windows string: one that does not
// would reach the expansion cut to its first units (here a location of its
// own, "C:\\xxxxxxx"), never whole.
TEST_F(InstallDirLookup, StoredTextBeyondTheLongestWindowsStringIsNotExpanded) {
    const struct {
        const char* what;
        std::size_t units;
        bool taken;
    } cases[] = {
        {"the longest Windows string", 32767, true},
        {"ten units beyond the longest Windows string", 32767 + 11, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // %SystemDrive% is shorter expanded than stored.
        const std::string reference = "%SystemDrive%";
        const std::string folder = "C:\\" + std::string(c.units - 3 - reference.size(), 'x');
        const ScopedUninstallEntry entry(kPrefix + "entry", stringValue(kProduct),
                                         typed(REG_EXPAND_SZ, utf16Bytes(folder + reference)));
        ASSERT_TRUE(entry.created());

        const std::string found = lookup();

        EXPECT_EQ(found.size(), c.taken ? folder.size() + 2 : 0u);
        EXPECT_TRUE(found == (c.taken ? folder + "C:" : "")) << "a part of the stored text was taken";
    }
}

TEST_F(InstallDirLookup, FirstMatchingEntryInEnumerationOrderWins) {
    const ScopedUninstallEntry a(kPrefix + "a", stringValue(kProduct), stringValue("C:\\A\\"));
    const ScopedUninstallEntry b(kPrefix + "b", stringValue(kProduct + " again"), stringValue("C:\\B\\"));
    ASSERT_TRUE(a.created() && b.created());
    const bool aFirst = enumerationPosition(a.name()) < enumerationPosition(b.name());

    EXPECT_EQ(lookup(), aFirst ? "C:\\A" : "C:\\B");
}

TEST_F(InstallDirLookup, EntryWithEmptyOrRelativeInstallLocationIsPassedOver) {
    const ScopedUninstallEntry empty(kPrefix + "1", stringValue(kProduct), stringValue(""));
    const ScopedUninstallEntry notString(kPrefix + "2", stringValue(kProduct), typed(REG_DWORD, std::string(4, '\1')));
    const ScopedUninstallEntry relative(kPrefix + "3", stringValue(kProduct), stringValue("ZEK Firmware Update Tool 2.2\\"));
    const ScopedUninstallEntry found(kPrefix + "4", stringValue(kProduct), stringValue("C:\\Found\\"));
    ASSERT_TRUE(empty.created() && notString.created() && relative.created() && found.created());
    expectEnumeratedInOrder({&empty, &notString, &relative, &found});

    EXPECT_EQ(lookup(), "C:\\Found");
}

TEST_F(InstallDirLookup, LocationOfOnlyBackslashesEndsTheSearchAndTheFixedFolderDecides) {
    const ScopedUninstallEntry backslashes(kPrefix + "1", stringValue(kProduct), stringValue("\\\\\\"));
    const ScopedUninstallEntry later(kPrefix + "2", stringValue(kProduct), stringValue("C:\\Later"));
    ASSERT_TRUE(backslashes.created() && later.created());
    expectEnumeratedInOrder({&backslashes, &later});

    EXPECT_EQ(lookup(), "");
    EXPECT_EQ(find(), "");
    const ScopedFixedFolder fixed(Updater::file);
    EXPECT_EQ(find(), kFixedFolder);
}

TEST_F(InstallDirLookup, ReadsSubkeyNamesOfFullLength) {
    const ScopedUninstallEntry entry(kPrefix + std::string(255 - kPrefix.size(), 'n'), stringValue(kProduct),
                                     stringValue("C:\\Long\\"));
    ASSERT_TRUE(entry.created());

    EXPECT_EQ(lookup(), "C:\\Long");
}

TEST_F(InstallDirLookup, FindsTheProductBehindThousandsOfOtherEntries) {
    std::vector<std::unique_ptr<ScopedUninstallEntry>> others;
    for (int i = 0; i < 3000; ++i) {
        char name[16];
        snprintf(name, sizeof(name), "bulk-%04d", i);
        others.push_back(std::make_unique<ScopedUninstallEntry>(kPrefix + name, stringValue("Other program"),
                                                                stringValue("C:\\Other")));
        ASSERT_TRUE(others.back()->created());
    }
    const ScopedUninstallEntry found(kPrefix + "zz-product", stringValue(kProduct), stringValue("C:\\Last\\"));
    ASSERT_TRUE(found.created());
    const std::vector<std::string> names = uninstallEntryNames();
    const auto foundAt = std::find(names.begin(), names.end(), found.name());
    ASSERT_EQ(std::count_if(names.begin(), foundAt, [](const std::string& name) { return name.starts_with(kPrefix); }),
              3000)
        << "the test relies on the product's entry enumerating after all the others";

    EXPECT_EQ(lookup(), "C:\\Last");
}

struct FolderCase {
    const char* what;
    std::optional<std::string> installLocation;  // of a product entry
    std::optional<Updater> fixedFolder;
    std::string expected;
};

TEST_F(InstallDirLookup, FallsBackToTheFixedFolderWhenItHoldsTheUpdater) {
    const std::vector<FolderCase> cases = {
        {"the entry wins", "C:\\Registered\\", Updater::file, "C:\\Registered"},
        {"no entry, updater there", std::nullopt, Updater::file, kFixedFolder},
        {"no entry, a folder of the updater's name", std::nullopt, Updater::folder, kFixedFolder},
        {"entry with empty location, updater there", "", Updater::file, kFixedFolder},
        {"no entry, folder without the updater", std::nullopt, Updater::none, ""},
        {"no entry, no folder", std::nullopt, std::nullopt, ""},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<ScopedUninstallEntry> entry;
        if (c.installLocation) entry.emplace(kPrefix + "entry", stringValue(kProduct), stringValue(*c.installLocation));
        std::optional<ScopedFixedFolder> fixed;
        if (c.fixedFolder) fixed.emplace(*c.fixedFolder);

        EXPECT_EQ(find(), c.expected);
    }
}

}  // namespace
