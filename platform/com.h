#pragma once

#include <windows.h>
#include <objbase.h>

#include <string>

#include "common/error.h"
#include "platform/unique.h"

// Thin wrappers of ole32's COM calls. ole32.dll is loaded from the system
// folder and kept for the life of the process, since interface pointers and
// apartments may outlive any scope that would unload it.

template <typename Interface>
void releaseInterface(Interface* object) {
    object->Release();
}

// Owns one reference to a COM interface.
template <typename Interface>
using ComPtr = Unique<Interface*, &releaseInterface<Interface>>;

// Where QueryInterface and its kind put the new reference.
template <typename Interface>
void** outInterface(ComPtr<Interface>& pointer) {
    return reinterpret_cast<void**>(pointer.put());
}

// "<call>: HRESULT 0x<8 hex digits>", the HRESULT as the code.
Error comError(const std::string& call, HRESULT result);

// CoUninitialize; the value tells nothing more than that it is due.
void uninitialiseCom(bool due);

// This thread's COM initialisation: when it holds true, CoUninitialize
// follows when it goes out of scope.
using ComInitialisation = Unique<bool, &uninitialiseCom>;

// CoInitializeEx as a single-threaded apartment. S_OK and S_FALSE give an
// initialisation to balance; RPC_E_CHANGED_MODE (the thread is in a
// multithreaded apartment) gives one that is not balanced; any other result
// is the error.
Result<ComInitialisation> initialiseSingleThreadedApartment();

// CLSIDFromProgID.
Result<CLSID> classFromProgId(const std::string& progId);

// CLSIDFromString.
Result<CLSID> classFromString(const std::string& text);

// CoCreateInstance with no outer object.
HRESULT createInstance(REFCLSID classId, DWORD context, REFIID interfaceId, void** object);
