#include "platform/process.h"

#include <windows.h>

#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/files.h"
#include "platform/handle.h"
#include "platform/systemtext.h"
#include "platform/unique.h"

namespace {

void deleteAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list) { DeleteProcThreadAttributeList(list); }

// An initialised attribute list that names the only handles a child may
// inherit.
class InheritedHandleList {
public:
    explicit InheritedHandleList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {}

    Status initialise() {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return failure();
        list_.reset(list);
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            return failure();
        }
        return std::nullopt;
    }

    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_.get(); }

private:
    static Error failure() {
        const DWORD code = GetLastError();
        return makeError("process attributes: " + systemText(code), code);
    }

    std::vector<HANDLE> handles_;
    std::vector<unsigned char> storage_;
    // After the storage it lives in, so that it is deleted before that is freed.
    Unique<LPPROC_THREAD_ATTRIBUTE_LIST, &deleteAttributeList> list_;
};

SECURITY_ATTRIBUTES inheritable() {
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof(attributes);
    attributes.bInheritHandle = TRUE;
    return attributes;
}

Result<UniqueHandle> openNullDevice() {
    SECURITY_ATTRIBUTES attributes = inheritable();
    UniqueHandle device(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!device.valid()) return {{}, systemError("open", "NUL", GetLastError())};
    return {std::move(device), std::nullopt};
}

// Starts the child with the given standard handles, which are the only ones
// it inherits, and `flags` besides those these need. Gives the process
// handle.
Result<UniqueHandle> startChild(const std::string& application, const std::string& commandLine,
                                HANDLE input, HANDLE output, HANDLE error, const std::wstring& environment = {},
                                DWORD flags = 0, const std::string& currentFolder = {}) {
    const auto wideApplication = windowsPath(application);
    auto wideCommandLine = toUtf16(commandLine);
    const auto wideFolder = windowsPath(currentFolder);
    if (!wideApplication || !wideCommandLine || !wideFolder) {
        return {{}, systemError("fork/exec", application, ERROR_INVALID_NAME)};
    }

    std::vector<HANDLE> handles{input};
    if (output != input) handles.push_back(output);
    if (error != input && error != output) handles.push_back(error);
    InheritedHandleList inherited(std::move(handles));
    if (auto failed = inherited.initialise()) return {{}, std::move(*failed)};

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = error;
    startup.lpAttributeList = inherited.list();

    PROCESS_INFORMATION started{};
    if (!CreateProcessW(wideApplication->c_str(), wideCommandLine->data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | flags,
                        environment.empty() ? nullptr : const_cast<wchar_t*>(environment.c_str()),
                        wideFolder->empty() ? nullptr : wideFolder->c_str(), &startup.StartupInfo, &started)) {
        return {{}, systemError("fork/exec", application, GetLastError())};
    }
    UniqueHandle thread(started.hThread);
    return {UniqueHandle(started.hProcess), std::nullopt};
}

}  // namespace

Result<ProcessOutcome> runCapturingOutput(const std::string& application, const std::string& commandLine,
                                          const std::wstring& environment, const std::string& currentFolder) {
    auto input = openNullDevice();
    if (input.error) return {{}, std::move(input.error)};

    SECURITY_ATTRIBUTES attributes = inheritable();
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &attributes, 0)) {
        const DWORD code = GetLastError();
        return {{}, makeError("pipe: " + systemText(code), code)};
    }
    UniqueHandle pipeRead(readEnd);
    UniqueHandle pipeWrite(writeEnd);
    if (!SetHandleInformation(pipeRead.get(), HANDLE_FLAG_INHERIT, 0)) {
        const DWORD code = GetLastError();
        return {{}, makeError("pipe: " + systemText(code), code)};
    }

    auto child = startChild(application, commandLine, input.value.get(), pipeWrite.get(), pipeWrite.get(),
                            environment, 0, currentFolder);
    // The child holds its own copies now; the pipe ends only when every
    // write end is closed.
    pipeWrite.reset();
    input.value.reset();
    if (child.error) return {{}, std::move(child.error)};

    KeptOutput kept;
    char buffer[4096];
    DWORD read = 0;
    // A read of zero bytes is the child's write of zero bytes, not the end:
    // the end is ERROR_BROKEN_PIPE; any other read failure leaves the output
    // as far as it came.
    while (ReadFile(pipeRead.get(), buffer, sizeof(buffer), &read, nullptr)) kept.add(std::string_view(buffer, read));
    ProcessOutcome outcome;
    outcome.output = kept.finish();
    // After a read that failed short of the end, a child that writes more
    // would block on the full pipe for ever: with the read end closed, its
    // writes fail instead and it comes to its end.
    pipeRead.reset();

    WaitForSingleObject(child.value.get(), INFINITE);
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(child.value.get(), &exitCode)) {
        const DWORD code = GetLastError();
        return {{}, makeError("wait " + application + ": " + systemText(code), code)};
    }
    outcome.exitCode = exitCode;
    return {std::move(outcome), std::nullopt};
}

Status startDetached(const std::string& application, const std::string& commandLine) {
    auto input = openNullDevice();
    if (input.error) return input.error;
    auto output = openNullDevice();
    if (output.error) return output.error;
    auto error = openNullDevice();
    if (error.error) return error.error;
    const auto start = [&](DWORD flags) {
        return startChild(application, commandLine, input.value.get(), output.value.get(), error.value.get(), {},
                          flags);
    };
    auto child = start(CREATE_BREAKAWAY_FROM_JOB);
    // A job that allows no breakaway refuses the flag with "access denied".
    if (child.error && child.error->code == ERROR_ACCESS_DENIED) child = start(0);
    return child.error;
}

bool processInJob() {
    BOOL inJob = FALSE;
    return !IsProcessInJob(GetCurrentProcess(), nullptr, &inJob) || inJob != FALSE;
}
