// Stands in for an installer that the setup program runs. Its command line is
// the one the setup program chose, so it is steered by its environment:
//
//   ZEK_PROBE_RECORD   file to write, as UTF-8 lines: the command line, then
//                      each argument, then "stdin=<type> stdout=<type>
//                      stderr=<type> shared=<yes|no>", where shared tells
//                      whether standard output and standard error are one handle,
//                      then "cwd=<current folder>"
//   ZEK_PROBE_WRITE    steps separated by "|": "out:TEXT" or "err:TEXT" writes
//                      TEXT (UTF-8, %XX for any byte; empty TEXT is a write of
//                      zero bytes), "fill:N" writes N bytes "x" to standard output,
//                      "close" closes standard output and standard error, "sleep:N"
//                      waits N milliseconds, "mark:PATH" creates the empty file PATH
//   ZEK_PROBE_SET_EVENT  a handle value in decimal: the probe sets that event
//                      if it has such a handle
//   ZEK_PROBE_CRASH    when set, the probe then dies of an access violation
//   ZEK_PROBE_EXIT     the exit code (decimal, or hexadecimal with 0x)
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::wstring environment(const wchar_t* name) {
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    return std::wstring(buffer.data(), length);
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

void writeBytes(HANDLE target, const std::string& bytes) {
    DWORD written = 0;
    WriteFile(target, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

const char* typeName(HANDLE handle) {
    switch (GetFileType(handle)) {
        case FILE_TYPE_CHAR:
            return "char";
        case FILE_TYPE_PIPE:
            return "pipe";
        case FILE_TYPE_DISK:
            return "disk";
        default:
            return "none";
    }
}

void record(const std::wstring& path, int argc, wchar_t** argv) {
    std::string text = utf8(GetCommandLineW()) + "\n";
    for (int i = 0; i < argc; ++i) text += utf8(argv[i]) + "\n";
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    text += std::string("stdin=") + typeName(in) + " stdout=" + typeName(out) + " stderr=" + typeName(err) +
            " shared=" + (out == err ? "yes" : "no") + "\n";
    wchar_t folder[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    text += "cwd=" + utf8(std::wstring(folder, length)) + "\n";
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    writeBytes(file, text);
    CloseHandle(file);
}

void runWrites(const std::string& steps) {
    if (steps.empty()) return;
    for (std::size_t at = 0; at <= steps.size();) {
        std::size_t end = steps.find('|', at);
        if (end == std::string::npos) end = steps.size();
        const std::string step = steps.substr(at, end - at);
        if (step.rfind("out:", 0) == 0) {
            writeBytes(GetStdHandle(STD_OUTPUT_HANDLE), unescape(step.substr(4)));
        } else if (step.rfind("err:", 0) == 0) {
            writeBytes(GetStdHandle(STD_ERROR_HANDLE), unescape(step.substr(4)));
        } else if (step.rfind("fill:", 0) == 0) {
            const std::size_t count = std::strtoul(step.c_str() + 5, nullptr, 10);
            writeBytes(GetStdHandle(STD_OUTPUT_HANDLE), std::string(count, 'x'));
        } else if (step == "close") {
            CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
            if (GetStdHandle(STD_ERROR_HANDLE) != GetStdHandle(STD_OUTPUT_HANDLE)) {
                CloseHandle(GetStdHandle(STD_ERROR_HANDLE));
            }
        } else if (step.rfind("sleep:", 0) == 0) {
            Sleep(std::strtoul(step.c_str() + 6, nullptr, 10));
        } else if (step.rfind("mark:", 0) == 0) {
            const std::string path = step.substr(5);
            const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        }
        at = end + 1;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring recordPath = environment(L"ZEK_PROBE_RECORD");
    if (!recordPath.empty()) record(recordPath, argc, argv);

    runWrites(utf8(environment(L"ZEK_PROBE_WRITE")));

    const std::wstring event = environment(L"ZEK_PROBE_SET_EVENT");
    if (!event.empty()) {
        const std::uintptr_t value = std::wcstoul(event.c_str(), nullptr, 10);
        SetEvent(reinterpret_cast<HANDLE>(value));
    }

    if (!environment(L"ZEK_PROBE_CRASH").empty()) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    return static_cast<int>(std::wcstoul(environment(L"ZEK_PROBE_EXIT").c_str(), nullptr, 0));
}
