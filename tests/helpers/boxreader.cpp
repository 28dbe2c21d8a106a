// Waits for the setup program's error box, writes its body text (UTF-8) to a
// file and what else the user sees of it to the file's name with ".box"
// added, then presses OK. The ".box" file has four lines:
//   window=LEFT TOP RIGHT BOTTOM   the box's window rectangle
//   screen=WIDTH HEIGHT            the primary screen's size
//   icon=NAME                      the system icon the box shows, told by its
//                                  pixels on the screen: error, warning,
//                                  information or question; "unknown" when it
//                                  shows none of them or there is no screen to
//                                  read (Wine's null window driver), "none"
//                                  when the box has no icon control
//   stagedcopies=COUNT             how many staging folders and staged copies
//                                  (zek22_*) made since the setup program
//                                  started the Windows folder's Temp held
//                                  while the box was up
//   boxreader.exe <process id of the setup program> <output file>
//     ends with 0 when it read a box, 1 when the process ended without one,
//     2 on bad arguments or a time-out;
//   boxreader.exe --wait <process id of the setup program>
//     waits until the program shows its box and leaves it up; ends with 0
//     then, 1 when the process ended without one, 2 on a time-out;
//   boxreader.exe --run <setup program> <output file>
//     starts the program itself, waits for it, and ends with its exit code,
//     or with 2 when it has not ended within a minute.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kTitle = L"ZEK Firmware Update Tool 2.2.1 Setup";
constexpr int kBodyControlId = 0xFFFF;
// A setup run takes about a second; the test that started the reader says
// what was still running when it gives up.
constexpr DWORD kGiveUpAfterMs = 60000;
// The box paints its icon a moment after it appears.
constexpr int kIconReadTries = 50;
constexpr DWORD kIconReadPauseMs = 100;

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK matchBox(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t title[128];
    if (owner == search->processId && GetWindowTextW(window, title, 128) > 0 &&
        std::wstring(title) == kTitle) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Converted by the system, not by the program's own conversion under test.
std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::wstring bodyOf(HWND box) {
    const HWND body = GetDlgItem(box, kBodyControlId);
    if (body == nullptr) return {};
    const int length = GetWindowTextLengthW(body);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(body, text.data(), length + 1)));
    return text;
}

using Pixels = std::vector<DWORD>;

// The pixels of a bitmap as 32-bit RGB values, top row first.
Pixels pixelsOf(HDC dc, HBITMAP bitmap, int width, int height) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    Pixels pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
    for (DWORD& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

// What `draw` paints into a bitmap of the given size, like the screen's.
template <typename Draw>
Pixels painted(int width, int height, Draw draw) {
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    draw(memory, screen);
    SelectObject(memory, previous);
    Pixels pixels = pixelsOf(memory, bitmap, width, height);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Another process's icon handle tells nothing here (under Wine it is not
// even valid in this process), so the icon is told by what the screen
// shows: the control's pixels against each system icon drawn over the
// control's background, the colour of its corner.
std::string iconShownBy(HWND icon) {
    RECT place{};
    GetWindowRect(icon, &place);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    if (width <= 0 || height <= 0) return "unknown";
    const Pixels shown = painted(width, height, [&](HDC memory, HDC screen) {
        BitBlt(memory, 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
    });
    const DWORD background = shown[0];
    const struct {
        const wchar_t* id;
        const char* name;
    } icons[] = {{IDI_ERROR, "error"}, {IDI_WARNING, "warning"}, {IDI_INFORMATION, "information"},
                 {IDI_QUESTION, "question"}};
    for (const auto& candidate : icons) {
        const Pixels drawn = painted(width, height, [&](HDC memory, HDC) {
            const HBRUSH fill = CreateSolidBrush(RGB(GetBValue(background), GetGValue(background),
                                                     GetRValue(background)));
            const RECT all{0, 0, width, height};
            FillRect(memory, &all, fill);
            DeleteObject(fill);
            DrawIconEx(memory, 0, 0, LoadIconW(nullptr, candidate.id), width, height, 0, nullptr, DI_NORMAL);
        });
        if (drawn == shown) return candidate.name;
    }
    return "unknown";
}

BOOL CALLBACK matchIconControl(HWND child, LPARAM context) {
    wchar_t kind[16];
    if (GetClassNameW(child, kind, 16) > 0 && lstrcmpiW(kind, L"Static") == 0 &&
        (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        *reinterpret_cast<HWND*>(context) = child;
        return FALSE;
    }
    return TRUE;
}

// Wine's null window driver, which the test prefixes without an X display
// use, draws windows nowhere: its screen reads as black.
bool screenShowsWindows() {
    wchar_t driver[64];
    DWORD size = sizeof(driver);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Wine\\Drivers", L"Graphics", RRF_RT_REG_SZ, nullptr, driver,
                     &size) != ERROR_SUCCESS) {
        return true;
    }
    return lstrcmpiW(driver, L"null") != 0;
}

std::string iconOf(HWND box) {
    HWND icon = nullptr;
    EnumChildWindows(box, matchIconControl, reinterpret_cast<LPARAM>(&icon));
    if (icon == nullptr) return "none";
    if (!screenShowsWindows()) return "unknown";
    std::string name = "unknown";
    for (int i = 0; i < kIconReadTries && name == "unknown"; ++i) {
        if (i > 0) Sleep(kIconReadPauseMs);
        name = iconShownBy(icon);
    }
    return name;
}

std::string placeOf(HWND box) {
    RECT window{};
    GetWindowRect(box, &window);
    return "window=" + std::to_string(window.left) + " " + std::to_string(window.top) + " " +
           std::to_string(window.right) + " " + std::to_string(window.bottom) + "\n" +
           "screen=" + std::to_string(GetSystemMetrics(SM_CXSCREEN)) + " " +
           std::to_string(GetSystemMetrics(SM_CYSCREEN)) + "\n";
}

// Staging folders and staged copies in the Windows folder's Temp, where the
// setup program stages, made since the process started: what earlier runs
// left there does not count.
int stagedCopies(DWORD processId) {
    FILETIME started{}, unused{};
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    const bool known = process != nullptr && GetProcessTimes(process, &started, &unused, &unused, &unused);
    if (process != nullptr) CloseHandle(process);
    if (!known) return -1;
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return -1;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((std::wstring(folder, length) + L"\\Temp\\zek22_*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        if (CompareFileTime(&found.ftCreationTime, &started) >= 0) ++count;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

void writeFile(const std::wstring& path, const std::string& bytes) {
    const HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(out);
}

// The process's box once it shows one; null when the process ended first
// (`ended` set) or at the time-out.
HWND waitForBox(DWORD processId, bool& ended) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    const std::unique_ptr<void, decltype(&CloseHandle)> closeProcess(process, &CloseHandle);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kGiveUpAfterMs) {
        Search search{processId, nullptr};
        EnumWindows(matchBox, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) return search.found;
        ended = process == nullptr || WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        if (ended) return nullptr;
        Sleep(50);
    }
    return nullptr;
}

// 0 when a box was read, 1 when the process ended without one, 2 on a time-out.
int readBox(DWORD processId, const wchar_t* outputFile) {
    bool ended = false;
    const HWND box = waitForBox(processId, ended);
    if (box == nullptr) return ended ? 1 : 2;
    Sleep(100);  // let the box finish filling in its controls
    const std::string seen = placeOf(box) + "icon=" + iconOf(box) + "\n" +
                             "stagedcopies=" + std::to_string(stagedCopies(processId)) + "\n";
    writeFile(std::wstring(outputFile) + L".box", seen);
    // Written last: once it is there, so is all the rest.
    writeFile(outputFile, utf8(bodyOf(box)));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
}

int runAndRead(const wchar_t* program, const wchar_t* outputFile) {
    std::wstring commandLine = std::wstring(L"\"") + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return 2;
    }
    readBox(started.dwProcessId, outputFile);
    DWORD exitCode = 2;
    if (WaitForSingleObject(started.hProcess, kGiveUpAfterMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(started.hProcess, &exitCode);
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return static_cast<int>(exitCode);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"--run") return runAndRead(argv[2], argv[3]);
    if (argc == 3 && std::wstring(argv[1]) == L"--wait") {
        bool ended = false;
        if (waitForBox(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)), ended) != nullptr) return 0;
        return ended ? 1 : 2;
    }
    if (argc != 3) return 2;
    return readBox(static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10)), argv[2]);
}
