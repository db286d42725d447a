// What the linker plugin makes of the options it is given: the options that
// the driver's link command hands it (-plugin-opt=...), and the switches of
// the whole run, which the driver puts in the environment variable
// COLLECT_KILN_OPTIONS, turned into the options of LLVM's linker plugin that
// does the link-time optimization. Pure text work, so that it is tested
// without a linker.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ltoplug {

// The plugin options of the driver's link command, in the order the driver
// writes them: the LTO wrapper's path (possibly empty) first, then
// -fresolution=FILE and one -pass-through=LIB per library of the link's
// library sequence. Options that the driver does not write (given with
// -Wl,-plugin-opt=...) go to LLVM's linker plugin unchanged.
struct driver_options {
  std::string resolution_file;            // empty: none asked for
  std::vector<std::string> pass_through;  // "-lNAME" or an archive's path
  std::vector<std::string> for_llvm;      // the options LLVM's plugin gets as they are
};

driver_options read_driver_options(const std::vector<std::string> &plugin_options);

// The switches written in a COLLECT_KILN_OPTIONS text: words in apostrophes,
// separated by blanks, an apostrophe inside a word written as '\''. Text
// outside apostrophes that is not a blank belongs to the word it touches.
std::vector<std::string> split_collect_options(std::string_view text);

// The text of the COLLECT_KILN_OPTIONS value `value`: the value itself, or,
// when it is "@FILE", the contents of FILE (the driver writes the text to a
// file when it is too long for the environment). Nothing when the file
// cannot be read.
std::optional<std::string> collect_options_text(std::string_view value);

// The options of LLVM's linker plugin that carry out the run's
// code-generation switches: the optimization level (the last -O switch),
// the processor (-mcpu=), the number of code-generation jobs (-flto=N,
// -flto-partition=none) and -save-temps. Debug information and the size
// optimizations of -Os need nothing here: the compilers write them into the
// bitcode of every function.
std::vector<std::string> translate_run_options(const std::vector<std::string> &switches);

}  // namespace ltoplug
