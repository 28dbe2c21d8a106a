#include "platform/com.h"

#include <type_traits>

#include "common/text.h"
#include "platform/systemlibrary.h"

namespace {

// CLSIDFromProgID and CLSIDFromString take the same arguments.
using ClassFromTextFunction = decltype(&::CLSIDFromProgID);
static_assert(std::is_same_v<ClassFromTextFunction, decltype(&::CLSIDFromString)>);

struct ComCalls {
    SystemLibrary ole32{L"ole32.dll"};
    decltype(&::CoInitializeEx) initialise = ole32.function<decltype(&::CoInitializeEx)>("CoInitializeEx");
    decltype(&::CoUninitialize) uninitialise = ole32.function<decltype(&::CoUninitialize)>("CoUninitialize");
    ClassFromTextFunction classFromProgId = ole32.function<ClassFromTextFunction>("CLSIDFromProgID");
    ClassFromTextFunction classFromString = ole32.function<ClassFromTextFunction>("CLSIDFromString");
    decltype(&::CoCreateInstance) createInstance = ole32.function<decltype(&::CoCreateInstance)>("CoCreateInstance");

    bool loaded() const {
        return initialise != nullptr && uninitialise != nullptr && classFromProgId != nullptr &&
               classFromString != nullptr && createInstance != nullptr;
    }
};

const ComCalls& comCalls() {
    static const ComCalls calls;
    return calls;
}

// Named apart: inside HRESULT_FROM_WIN32, the "127l" that the header pastes
// draws clang-tidy's cert-dcl16-c at no place in the source.
constexpr DWORD kProcedureNotFound = ERROR_PROC_NOT_FOUND;
const HRESULT kNotLoaded = HRESULT_FROM_WIN32(kProcedureNotFound);

Result<CLSID> classFromText(ClassFromTextFunction lookUp, const char* call, const std::string& text) {
    const auto wide = toUtf16(text);
    if (!wide) return {{}, comError(std::string(call) + " " + text, E_INVALIDARG)};
    CLSID classId{};
    const HRESULT result = lookUp(wide->c_str(), &classId);
    if (result != S_OK) return {{}, comError(std::string(call) + " " + text, result)};
    return {classId, std::nullopt};
}

}  // namespace

Error comError(const std::string& call, HRESULT result) {
    const auto code = static_cast<std::uint32_t>(result);
    // Eight uppercase hexadecimal digits, written here rather than by the C
    // library's printf, which would add a whole formatter to the program.
    std::string hex = "0x00000000";
    for (std::uint32_t rest = code, at = 9; rest != 0; rest >>= 4, --at) hex[at] = "0123456789ABCDEF"[rest & 0xF];
    return makeError(call + ": HRESULT " + hex, code);
}

void uninitialiseCom(bool) { comCalls().uninitialise(); }

Result<ComInitialisation> initialiseSingleThreadedApartment() {
    const ComCalls& calls = comCalls();
    if (!calls.loaded()) return {{}, comError("CoInitializeEx", kNotLoaded)};
    const HRESULT result = calls.initialise(nullptr, COINIT_APARTMENTTHREADED);
    if (result == S_OK || result == S_FALSE) return {ComInitialisation(true), std::nullopt};
    if (result == RPC_E_CHANGED_MODE) return {ComInitialisation(false), std::nullopt};
    return {{}, comError("CoInitializeEx", result)};
}

Result<CLSID> classFromProgId(const std::string& progId) {
    if (!comCalls().loaded()) return {{}, comError("CLSIDFromProgID " + progId, kNotLoaded)};
    return classFromText(comCalls().classFromProgId, "CLSIDFromProgID", progId);
}

Result<CLSID> classFromString(const std::string& text) {
    if (!comCalls().loaded()) return {{}, comError("CLSIDFromString " + text, kNotLoaded)};
    return classFromText(comCalls().classFromString, "CLSIDFromString", text);
}

HRESULT createInstance(REFCLSID classId, DWORD context, REFIID interfaceId, void** object) {
    *object = nullptr;
    if (!comCalls().loaded()) return kNotLoaded;
    return comCalls().createInstance(classId, nullptr, context, interfaceId, object);
}
