#include "platform/comautomation.h"

#include <limits>

#include "common/text.h"
#include "platform/com.h"
#include "platform/systemlibrary.h"

namespace {

struct AutomationCalls {
    SystemLibrary oleaut32{L"oleaut32.dll"};
    decltype(&::SysAllocStringLen) allocate = oleaut32.function<decltype(&::SysAllocStringLen)>("SysAllocStringLen");
    decltype(&::SysFreeString) free = oleaut32.function<decltype(&::SysFreeString)>("SysFreeString");
    decltype(&::SysStringLen) length = oleaut32.function<decltype(&::SysStringLen)>("SysStringLen");
    decltype(&::VariantInit) variantInit = oleaut32.function<decltype(&::VariantInit)>("VariantInit");

    bool loaded() const {
        return allocate != nullptr && free != nullptr && length != nullptr && variantInit != nullptr;
    }
};

const AutomationCalls& automationCalls() {
    static const AutomationCalls calls;
    return calls;
}

// Named apart: inside HRESULT_FROM_WIN32, the "127l" that the header pastes
// draws clang-tidy's cert-dcl16-c at no place in the source.
constexpr DWORD kProcedureNotFound = ERROR_PROC_NOT_FOUND;
const HRESULT kNotLoaded = HRESULT_FROM_WIN32(kProcedureNotFound);

}  // namespace

void freeBstr(BSTR text) {
    if (automationCalls().free != nullptr) automationCalls().free(text);
}

Result<Bstr> allocateBstr(std::string_view text) {
    const std::string call = "SysAllocStringLen";
    if (!automationCalls().loaded()) return {{}, comError(call, kNotLoaded)};
    const auto wide = toUtf16(text);
    if (!wide) return {{}, comError(call, E_INVALIDARG)};
    if (wide->size() > std::numeric_limits<UINT>::max()) return {{}, comError(call, E_OUTOFMEMORY)};
    Bstr allocated(automationCalls().allocate(wide->c_str(), static_cast<UINT>(wide->size())));
    if (!allocated.valid()) return {{}, comError(call, E_OUTOFMEMORY)};
    return {std::move(allocated), std::nullopt};
}

std::string bstrText(BSTR text) {
    if (text == nullptr || !automationCalls().loaded()) return "<nil>";
    return toUtf8(std::wstring_view(text, automationCalls().length(text)));
}

bool initialiseVariant(VARIANT& variant) {
    if (!automationCalls().loaded()) return false;
    automationCalls().variantInit(&variant);
    return true;
}

VARIANT* DispatchArguments::addSlot() {
    VARIANT slot;
    if (!initialiseVariant(slot)) return nullptr;
    slots_.insert(slots_.begin(), slot);
    return &slots_.front();
}

Status DispatchArguments::addString(std::string_view text) {
    auto allocated = allocateBstr(text);
    if (allocated.error) return allocated.error;
    VARIANT* slot = addSlot();
    if (slot == nullptr) return comError("VariantInit", kNotLoaded);
    slot->vt = VT_BSTR;
    slot->bstrVal = allocated.value.get();
    strings_.push_back(std::move(allocated.value));
    return std::nullopt;
}

Status DispatchArguments::addInt32(std::int32_t value) {
    VARIANT* slot = addSlot();
    if (slot == nullptr) return comError("VariantInit", kNotLoaded);
    slot->vt = VT_I4;
    slot->lVal = value;
    return std::nullopt;
}

DISPPARAMS DispatchArguments::forInvoke() {
    DISPPARAMS parameters{};
    parameters.rgvarg = slots_.data();
    parameters.cArgs = static_cast<UINT>(slots_.size());
    return parameters;
}

Result<DISPID> dispatchIdOf(IDispatch* object, const std::string& name) {
    const auto wide = toUtf16(name);
    if (!wide) return {{}, comError("GetIDsOfNames " + name, E_INVALIDARG)};
    std::wstring writable = *wide;
    LPOLESTR names[] = {writable.data()};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT result = object->GetIDsOfNames(IID_NULL, names, 1, GetUserDefaultLCID(), &id);
    if (result != S_OK) return {{}, comError("GetIDsOfNames " + name, result)};
    return {id, std::nullopt};
}

Status invokeMethod(IDispatch* object, DISPID method, const std::string& name,
                    DispatchArguments& arguments) {
    if (!automationCalls().loaded()) return comError("Invoke " + name, kNotLoaded);
    DISPPARAMS parameters = arguments.forInvoke();
    VARIANT result;
    initialiseVariant(result);
    EXCEPINFO exception{};
    const HRESULT invoked = object->Invoke(method, IID_NULL, GetUserDefaultLCID(), DISPATCH_METHOD,
                                           &parameters, &result, &exception, nullptr);
    const Bstr source(exception.bstrSource);
    const Bstr description(exception.bstrDescription);
    const Bstr helpFile(exception.bstrHelpFile);
    if (invoked == S_OK) return std::nullopt;
    return makeError("Invoke " + name + ": " + bstrText(description.get()) + " (source " +
                         bstrText(source.get()) + ", help file " + bstrText(helpFile.get()) + ")",
                     static_cast<std::uint32_t>(invoked));
}
