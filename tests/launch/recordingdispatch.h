#pragma once

#include <windows.h>
#include <oaidl.h>

#include <optional>
#include <string>
#include <vector>

// One argument as Invoke was given it.
struct RecordedArgument {
    VARTYPE type = VT_EMPTY;
    bool nullString = false;  // a VT_BSTR whose BSTR was null
    std::string text;         // a VT_BSTR's text, SysStringLen units of it, as UTF-8
    LONG number = 0;          // a VT_I4's value
};

// What the calls of a RecordingDispatch were given.
struct RecordedCalls {
    int nameLookups = 0;
    std::vector<std::string> names;
    IID namesInterface{};
    LCID namesLocale = 0;

    int invocations = 0;
    DISPID method = 0;
    IID invokeInterface{};
    LCID invokeLocale = 0;
    WORD flags = 0;
    UINT namedCount = 0;
    bool namedArgumentsGiven = false;
    std::vector<RecordedArgument> arguments;  // in the order of the array
    bool resultGiven = false;
    bool exceptionGiven = false;
    bool argumentErrorGiven = false;
};

// How a RecordingDispatch answers.
struct DispatchBehaviour {
    HRESULT lookupResult = S_OK;
    DISPID method = 42;
    HRESULT invokeResult = S_OK;
    // Put into the exception information when Invoke fails; null for none.
    const wchar_t* source = nullptr;
    const wchar_t* description = nullptr;
    const wchar_t* helpFile = nullptr;
};

// An IDispatch of the test's own that records its calls and counts its
// references; it starts with the one reference its creator holds.
class RecordingDispatch final : public IDispatch {
public:
    explicit RecordingDispatch(DispatchBehaviour behaviour) : behaviour_(behaviour) {}

    const RecordedCalls& calls() const { return calls_; }
    ULONG references() const { return references_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID method, REFIID id, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override;

private:
    DispatchBehaviour behaviour_;
    RecordedCalls calls_;
    ULONG references_ = 1;
};
