#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "platform/unique.h"

// A client of IDispatch: BSTRs, argument variants, method lookup and calls.
// oleaut32.dll is loaded from the system folder and kept for the life of
// the process. Texts are UTF-8.

// SysFreeString.
void freeBstr(BSTR text);

// Owns a BSTR and frees it when it goes out of scope.
using Bstr = Unique<BSTR, &freeBstr>;

// A newly allocated BSTR holding the text (SysAllocStringLen); the empty
// text gives a valid empty BSTR. A text holding a NUL is refused.
Result<Bstr> allocateBstr(std::string_view text);

// The text of a BSTR (SysStringLen units of it); "<nil>" for a null one.
std::string bstrText(BSTR text);

// VariantInit; false when oleaut32 is missing.
bool initialiseVariant(VARIANT& variant);

// The positional arguments of a call, added in the order of the method's
// parameters and held in the reverse order that Invoke takes. Each slot is
// initialised with VariantInit before it is filled; each string is a BSTR of
// its own, freed when the arguments go out of scope.
class DispatchArguments {
public:
    Status addString(std::string_view text);
    Status addInt32(std::int32_t value);

    // Points into this object: valid while it lives and is not changed.
    DISPPARAMS forInvoke();

private:
    // A new first slot, initialised; null when oleaut32 is missing.
    VARIANT* addSlot();

    std::vector<Bstr> strings_;
    std::vector<VARIANT> slots_;  // the last parameter first
};

// The dispatch identifier of a method (GetIDsOfNames with IID_NULL and the
// user's default locale).
Result<DISPID> dispatchIdOf(IDispatch* object, const std::string& name);

// Invoke as a method, in the user's default locale, with the arguments and
// no named ones. The result is neither read nor cleared. On failure the
// error carries the HRESULT and the text the callee put into its exception
// information: "Invoke <name>: <description> (source <source>, help file
// <help file>)", "<nil>" for each one missing; those strings are freed.
Status invokeMethod(IDispatch* object, DISPID method, const std::string& name,
                    DispatchArguments& arguments);
