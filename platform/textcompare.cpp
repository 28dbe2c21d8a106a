#include "platform/textcompare.h"

#include <windows.h>

int orderIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) -
           CSTR_EQUAL;
}

bool sameIgnoringCase(std::wstring_view a, std::wstring_view b) { return orderIgnoringCase(a, b) == 0; }
