#include "recordingdispatch.h"

#include "common/text.h"

HRESULT RecordingDispatch::QueryInterface(REFIID id, void** object) {
    if (id == IID_IUnknown || id == IID_IDispatch) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT RecordingDispatch::GetTypeInfoCount(UINT* count) {
    *count = 0;
    return S_OK;
}

HRESULT RecordingDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    *info = nullptr;
    return E_NOTIMPL;
}

HRESULT RecordingDispatch::GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) {
    ++calls_.nameLookups;
    calls_.namesInterface = id;
    calls_.namesLocale = locale;
    for (UINT i = 0; i < count; ++i) {
        calls_.names.push_back(toUtf8(names[i]));
        ids[i] = behaviour_.method;
    }
    return behaviour_.lookupResult;
}

HRESULT RecordingDispatch::Invoke(DISPID method, REFIID id, LCID locale, WORD flags, DISPPARAMS* parameters,
                                  VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
    ++calls_.invocations;
    calls_.method = method;
    calls_.invokeInterface = id;
    calls_.invokeLocale = locale;
    calls_.flags = flags;
    calls_.namedCount = parameters->cNamedArgs;
    calls_.namedArgumentsGiven = parameters->rgdispidNamedArgs != nullptr;
    for (UINT i = 0; i < parameters->cArgs; ++i) {
        const VARIANT& given = parameters->rgvarg[i];
        RecordedArgument argument;
        argument.type = given.vt;
        if (given.vt == VT_BSTR) {
            argument.nullString = given.bstrVal == nullptr;
            if (given.bstrVal != nullptr) {
                argument.text = toUtf8(std::wstring_view(given.bstrVal, SysStringLen(given.bstrVal)));
            }
        }
        if (given.vt == VT_I4) argument.number = given.lVal;
        calls_.arguments.push_back(argument);
    }
    calls_.resultGiven = result != nullptr;
    calls_.exceptionGiven = exception != nullptr;
    calls_.argumentErrorGiven = argumentError != nullptr;

    if (behaviour_.invokeResult != S_OK && exception != nullptr) {
        *exception = EXCEPINFO{};
        if (behaviour_.source != nullptr) exception->bstrSource = SysAllocString(behaviour_.source);
        if (behaviour_.description != nullptr) {
            exception->bstrDescription = SysAllocString(behaviour_.description);
        }
        if (behaviour_.helpFile != nullptr) exception->bstrHelpFile = SysAllocString(behaviour_.helpFile);
    }
    return behaviour_.invokeResult;
}
