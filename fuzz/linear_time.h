// Whether work on a text takes time linear in its size, for the settings file fuzz target.
//
// libFuzzer's inputs are small, and linear and quadratic time differ only on large texts, so
// the input is blown up to about half a megabyte, once repeated as it is (many sections and
// keys of the same names) and once with a numbered header before each copy (many different
// names), and the work on each must stay within a time budget proportional to its size: some
// fifty times what the sanitized build needs, so that a loaded machine does not fail it, while a
// quadratic cost over the tens of thousands of lines of such a text takes far longer.
//
// The work runs in a child process, so that the coverage of these large runs does not reach
// libFuzzer: it would keep every input whose blown-up text merely counted more loop rounds.
// A slow or crashing child aborts the caller, which makes libFuzzer keep the input.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace lineartime {

// Runs work(text) on the blown-up texts of input; work returns the size of what it wrote,
// which counts towards the budget as the text does.
void Check(std::string_view input, const std::function<std::size_t(const std::string&)>& work);

}  // namespace lineartime
