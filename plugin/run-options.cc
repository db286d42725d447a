#include "plugin/run-options.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <utility>

namespace ltoplug {

namespace {

constexpr std::string_view resolution_prefix = "-fresolution=";
constexpr std::string_view pass_through_prefix = "-pass-through=";

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The settings of LLVM's plugin that run switches decide; the last switch
// that sets one wins, as on a compiler's command line.
enum setting { SETTING_LEVEL, SETTING_CPU, SETTING_JOBS, SETTING_SAVE_TEMPS, SETTING_COUNT };

enum match { MATCH_EXACT, MATCH_PREFIX };

// One run switch: its spelling (or the prefix of its spellings), the
// setting it decides and the option of LLVM's plugin it stands for; with
// MATCH_PREFIX the text after the prefix is appended to `option`, and
// `digits_only` makes switches whose argument is not a number mean nothing.
struct translation {
  std::string_view spelling;
  match how;
  setting decides;
  std::string_view option;
  bool digits_only = false;
};

constexpr translation translations[] = {
    {"-O0", MATCH_EXACT, SETTING_LEVEL, "O0"},
    {"-O", MATCH_EXACT, SETTING_LEVEL, "O1"},
    {"-O1", MATCH_EXACT, SETTING_LEVEL, "O1"},
    {"-Og", MATCH_EXACT, SETTING_LEVEL, "O1"},
    {"-O2", MATCH_EXACT, SETTING_LEVEL, "O2"},
    // The size levels optimize as -O2 does; the optsize and minsize
    // attributes that the compilers put on every function do the rest.
    {"-Os", MATCH_EXACT, SETTING_LEVEL, "O2"},
    {"-Oz", MATCH_EXACT, SETTING_LEVEL, "O2"},
    {"-O3", MATCH_EXACT, SETTING_LEVEL, "O3"},
    {"-Ofast", MATCH_EXACT, SETTING_LEVEL, "O3"},
    {"-mcpu=", MATCH_PREFIX, SETTING_CPU, "mcpu="},
    {"-flto=", MATCH_PREFIX, SETTING_JOBS, "jobs=", true},
    {"-flto-partition=none", MATCH_EXACT, SETTING_JOBS, "jobs=1"},
    {"-save-temps", MATCH_EXACT, SETTING_SAVE_TEMPS, "save-temps"},
    {"-save-temps=", MATCH_PREFIX, SETTING_SAVE_TEMPS, "save-temps"},
};

// The processors of -mcpu= that LLVM names otherwise, renamed as clang
// renames them when it compiles (the kit's list kit/wrappers/llvm-processors,
// which compd reads too). Those that LLVM does not know at all become "ppc",
// LLVM's plain 32-bit processor, which clang then writes into their bitcode;
// passed on as typed they would make LLVM warn once for every function.
constexpr std::pair<std::string_view, std::string_view> llvm_processor_names[] = {
#include "plugin/llvm-processors.inc"
};

std::string_view llvm_processor(std::string_view cpu) {
  for (const auto &[name, llvm_name] : llvm_processor_names)
    if (cpu == name)
      return llvm_name;
  return cpu;
}

// The option that `word` stands for under `entry`, or nothing.
std::optional<std::string> translated(const translation &entry, std::string_view word) {
  if (entry.how == MATCH_EXACT)
    return word == entry.spelling ? std::optional<std::string>(entry.option) : std::nullopt;
  if (!word.starts_with(entry.spelling))
    return std::nullopt;
  std::string_view argument = word.substr(entry.spelling.size());
  if (entry.digits_only && !all_digits(argument))
    return std::nullopt;
  if (entry.decides == SETTING_CPU)
    argument = llvm_processor(argument);
  std::string option(entry.option);
  if (entry.option.back() == '=')
    option += argument;
  return option;
}

}  // namespace

driver_options read_driver_options(const std::vector<std::string> &plugin_options) {
  driver_options result;
  // The first option is the LTO wrapper's path. LLVM's plugin optimizes in
  // the linker's own process, so the wrapper is never run.
  for (size_t i = 1; i < plugin_options.size(); ++i) {
    std::string_view option = plugin_options[i];
    if (option.starts_with(resolution_prefix))
      result.resolution_file = option.substr(resolution_prefix.size());
    else if (option.starts_with(pass_through_prefix))
      result.pass_through.emplace_back(option.substr(pass_through_prefix.size()));
    else
      result.for_llvm.emplace_back(option);
  }
  return result;
}

std::vector<std::string> split_collect_options(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'') {
      // A quoted piece runs to the next apostrophe; '\'' is an apostrophe
      // inside the word.
      in_word = true;
      size_t end = text.find('\'', i + 1);
      if (end == std::string_view::npos)
        end = text.size();
      word.append(text.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\'') {
      word += '\'';
      in_word = true;
      ++i;
    } else if (c == ' ') {
      if (in_word)
        words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word)
    words.push_back(std::move(word));
  return words;
}

std::optional<std::string> collect_options_text(std::string_view value) {
  if (!value.starts_with("@"))
    return std::string(value);
  std::ifstream file{std::string(value.substr(1)), std::ios::binary};
  if (!file)
    return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad())
    return std::nullopt;
  return text.str();
}

std::vector<std::string> translate_run_options(const std::vector<std::string> &switches) {
  std::array<std::optional<std::string>, SETTING_COUNT> settings;
  for (const std::string &word : switches)
    for (const translation &entry : translations)
      if (std::optional<std::string> option = translated(entry, word)) {
        settings[entry.decides] = std::move(option);
        break;
      }
  std::vector<std::string> options;
  for (std::optional<std::string> &option : settings)
    if (option)
      options.push_back(std::move(*option));
  return options;
}

}  // namespace ltoplug
