#pragma once

#include <string_view>

// Texts compared as Windows compares the names of files, variables and
// objects: unit by unit, letter case ignored (CompareStringOrdinal).
// Allocate nothing.

// Whether `a` and `b` are the same text but for letter case.
bool sameIgnoringCase(std::wstring_view a, std::wstring_view b);

// Below 0 when `a` sorts before `b`, 0 when they are the same, above 0
// when `a` sorts after `b`; letter case ignored.
int orderIgnoringCase(std::wstring_view a, std::wstring_view b);
