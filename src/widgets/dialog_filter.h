#pragma once
// A file dialog's filter written as description/pattern pairs joined by '|'. Portable.
#include <string>
#include <utility>
#include <vector>

namespace quillet {

// The filter as the system's file dialogs take it: each '|' becomes a zero, and the list ends in two.
std::wstring DialogFilter(const wchar_t* filter);
// The filter as description/patterns pairs, in order; a description without patterns is dropped.
std::vector<std::pair<std::wstring, std::wstring>> DialogFilterPairs(const wchar_t* filter);

} // namespace quillet
