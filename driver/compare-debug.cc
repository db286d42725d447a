/*
 * In compare-debug mode, compiles an input again with altered switches and fails it if the two
 * dumps differ. Options are recorded first, then compare_debug_from_environment and
 * save_compare_debug_switch settle the mode, then prepare_compare_debug_switches builds the second
 * switch set, and compile_with_compare_debug handles each input. The sign of the phase tells the
 * spec functions which compilation they serve; the shared state carries switches, dump names and
 * random seed between the two.
 */
#include "driver/compare-debug.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/current-input.h"
#include "driver/spec-eval.h"
#include "host/filename.h"
#include "options/opts-decode.h"
#include "options/opts.h"

namespace {

// Keeps the pointer, not a copy, so the text must last as long as the mode.
void turn_on(compare_debug_state &mode, const char *options) {
  mode.compare_debug = COMPARE_DEBUG_FIRST;
  mode.compare_debug_opt = options;
}

// The shut-out phase, unlike off, keeps compare_debug_from_environment from reading the variable.
// The switch is saved with empty options, the same form for -fno-compare-debug and
// -fcompare-debug=.
void turn_off(compare_debug_state &mode, command_line_state &line) {
  mode.compare_debug = COMPARE_DEBUG_SHUT_OUT;
  mode.compare_debug_opt = nullptr;
  save_switch(line, "-fcompare-debug=", 0, nullptr, false, true);
}

// The first word of an options text from KILN_COMPARE_DEBUG that is not an
// option the driver can take: every blank-separated word must begin with
// '-' and go on, and hold none of the characters that spec evaluation would
// read as more than themselves.
std::optional<std::string> first_non_option(std::string_view text) {
  size_t start = 0;
  // For "-g foo" the first word spans 0 to 2 and passes; the next starts at 3, its end is cut from
  // npos to 6, and "foo" is returned. Text of blanks alone passes.
  while ((start = text.find_first_not_of(" \t", start)) != std::string_view::npos) {
    size_t end = std::min(text.find_first_of(" \t", start), text.size());
    std::string_view word = text.substr(start, end - start);
    if (word.size() < 2 || word[0] != '-' || word.find_first_of("%\\|\n") != std::string_view::npos)
      return std::string(word);
    start = end;
  }
  return std::nullopt;
}

}  // namespace

void record_compare_debug_option(compare_debug_state &mode, command_line_state &line,
                                 const cl_decoded_option &decoded) {
  switch (decoded.option_index) {
    case OPT_fcompare_debug:
      if (decoded.numeric_value == 0) {
        turn_off(mode, line);
      } else {
        turn_on(mode, "-gtoggle");
        save_switch(line, "-fcompare-debug=-gtoggle", 0, nullptr, false, true);
      }
      break;
    case OPT_fcompare_debug_eq:
      if (*decoded.argument == '\0') {
        turn_off(mode, line);
      } else {
        turn_on(mode, decoded.argument);
        save_canonical_switch(line, decoded, false, true);
      }
      break;
    case OPT_fcompare_debug_second:
      mode.compare_debug_second = true;
      save_canonical_switch(line, decoded, false, true);
      break;
  }
}

void compare_debug_from_environment(compare_debug_state &mode) {
  if (mode.compare_debug == COMPARE_DEBUG_OFF) {
    const char *value = std::getenv("KILN_COMPARE_DEBUG");
    // A leading '-' means an option list. Otherwise unset, empty and "0" leave the mode off, and
    // other values, such as "1", stand for -gtoggle.
    if (value && value[0] == '-') {
      if (std::optional<std::string> word = first_non_option(value)) {
        error("bad KILN_COMPARE_DEBUG value %qs: %qs is not an option", value, word->c_str());
        return;
      }
      mode.compare_debug = COMPARE_DEBUG_FROM_ENVIRONMENT;
      mode.compare_debug_opt = value;
    } else if (value && *value && std::strcmp(value, "0") != 0) {
      mode.compare_debug = COMPARE_DEBUG_TOGGLE_FROM_ENVIRONMENT;
      mode.compare_debug_opt = "-gtoggle";
    }
  } else if (mode.compare_debug == COMPARE_DEBUG_SHUT_OUT) {
    // COMPARE_DEBUG_SHUT_OUT and COMPARE_DEBUG_SECOND are both -1, so the shut-out must become off
    // before specs are evaluated, or in_second_compilation would answer true.
    mode.compare_debug = COMPARE_DEBUG_OFF;
  }
}

void save_compare_debug_switch(compare_debug_state &mode, command_line_state &line) {
  if (mode.compare_debug != COMPARE_DEBUG_FROM_ENVIRONMENT &&
      mode.compare_debug != COMPARE_DEBUG_TOGGLE_FROM_ENVIRONMENT)
    return;
  std::string spelling = std::string("-fcompare-debug=") + mode.compare_debug_opt;
  save_switch(line, spelling.c_str(), 0, nullptr, false, true);
  mode.compare_debug = COMPARE_DEBUG_FIRST;
}

namespace {

// Makes `set` the current switches, putting the current ones in `keep`.
void swap_in(command_line_state &line, std::vector<switch_record> &set,
             std::vector<switch_record> &keep) {
  keep = std::move(line.switches);
  line.switches = std::move(set);
  // A moved-from vector has an unspecified value; clearing leaves the slot of the set now in use
  // empty.
  set.clear();
}

void discard_dump_names(compare_debug_state &mode) {
  mode.debug_check_temp_file[0].reset();
  mode.debug_check_temp_file[1].reset();
}

std::string hexadecimal(uint64_t value) {
  if (value == 0)
    return "0";
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

// An ordinary run ends with the first set current again and the second waiting in slot 1. With
// -fcompare-debug-second the run is itself the second compilation: its switches are changed in
// place and the phase stays negative.
void prepare_compare_debug_switches(spec_evaluator &ev) {
  compare_debug_state &m = ev.compare_debug;
  command_line_state &line = ev.line;
  if (m.compare_debug == COMPARE_DEBUG_OFF)
    return;
  const char *self_opt = "%:compare-debug-self-opt()";
  if (!m.compare_debug_second) {
    m.switches_debug_check[1] = line.switches;
    do_self_spec(ev, self_opt);
    swap_in(line, m.switches_debug_check[1], m.switches_debug_check[0]);
  }
  // Without -save-temps for the moment, so that %j is not computed as a
  // -save-temps name this early.
  save_temps_mode save_temps = line.save_temps_flag;
  line.save_temps_flag = SAVE_TEMPS_NONE;
  // The phase has to be negative here, since the self-opt function yields nothing otherwise.
  m.compare_debug = other_compilation(m.compare_debug);
  do_self_spec(ev, self_opt);
  line.save_temps_flag = save_temps;
  if (!m.compare_debug_second) {
    m.compare_debug = other_compilation(m.compare_debug);
    swap_in(line, m.switches_debug_check[0], m.switches_debug_check[1]);
  }
}

bool compile_with_compare_debug(spec_evaluator &ev, const char *spec) {
  compare_debug_state &m = ev.compare_debug;
  if (m.compare_debug != COMPARE_DEBUG_OFF)
    discard_dump_names(m);
  bool failed = run_spec(ev, spec) < 0;
  // The first dump's name is set by compare_debug_dump_opt_spec_function while the spec runs in
  // the first phase. A spec that does not call it, or a run that is itself the second compilation,
  // leaves it unset and is not repeated.
  if (m.compare_debug != COMPARE_DEBUG_OFF && !failed && m.debug_check_temp_file[0]) {
    if (ev.options.opt_v)
      inform(0, "recompiling with -fcompare-debug");
    m.compare_debug = other_compilation(m.compare_debug);
    swap_in(ev.line, m.switches_debug_check[1], m.switches_debug_check[0]);
    int value = run_spec(ev, spec);
    // Phase and switches go back before the result is looked at, so a failed recompilation does
    // not leave the second set to the next input.
    m.compare_debug = other_compilation(m.compare_debug);
    swap_in(ev.line, m.switches_debug_check[0], m.switches_debug_check[1]);
    if (value < 0) {
      error("during -fcompare-debug recompilation");
      failed = true;
    }
    // With equal names the second run would overwrite the first dump and the comparison would read
    // one file twice.
    kiln_assert(m.debug_check_temp_file[1] &&
                host::filename_cmp(m.debug_check_temp_file[0]->c_str(),
                                   m.debug_check_temp_file[1]->c_str()) != 0);
    if (ev.options.opt_v)
      inform(0, "comparing final insns dumps");
    if (compare_files(m, ev.sequence))
      failed = true;
  }
  if (m.compare_debug != COMPARE_DEBUG_OFF)
    discard_dump_names(m);
  return failed;
}

// Both names must be set. A dump that is a prefix of the other differs too: for "ab" and "abc" the
// third reads give EOF and 'c'.
int compare_files(const compare_debug_state &mode, const main_sequence_state &sequence) {
  const std::string &input = sequence.kiln_input_filename;
  FILE *files[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    const char *name = mode.debug_check_temp_file[i]->c_str();
    files[i] = std::fopen(name, "r");
    if (!files[i]) {
      error("%s: could not open compare-debug file %s", input.c_str(), name);
      if (i == 1)
        std::fclose(files[0]);
      return 1;
    }
  }
  int result = 0;
  for (;;) {
    int a = std::getc(files[0]);
    int b = std::getc(files[1]);
    if (a != b) {
      error("%s: -fcompare-debug failure", input.c_str());
      result = 1;
      break;
    }
    if (a == EOF)
      break;
  }
  std::fclose(files[0]);
  std::fclose(files[1]);
  return result;
}

uint64_t get_random_number() {
  uint64_t value = 0;
  if (FILE *f = std::fopen("/dev/urandom", "rb")) {
    if (std::fread(&value, sizeof value, 1, f) != 1)
      value = 0;
    std::fclose(f);
    // Zero marks a failed read, so a random zero also falls through to the clock.
    if (value)
      return value;
  }
  timeval now;
  gettimeofday(&now, nullptr);
  // Unsigned arithmetic wraps instead of overflowing: 3000000 s and 500000 us give 3000000500,
  // which as int32_t is -1294966796. Widening then fills the upper half with ones before the
  // process id is mixed in.
  int32_t millis = int32_t(uint32_t(now.tv_sec) * 1000u + uint32_t(now.tv_usec / 1000));
  return uint64_t(int64_t(millis)) ^ uint64_t(int64_t(getpid()));
}

spec_function_result compare_debug_dump_opt_spec_function(spec_function_host &host,
                                                          const spec_function_args &args) {
  compare_debug_state &m = host.compare_debug_mode();
  if (!args.empty())
    fatal_error("too many arguments to %%:compare-debug-dump-opt");
  std::vector<std::string> dumps = host.words_of("%{fdump-final-insns=*:%*}");
  std::string name, option;
  // The last option counts. A name is used as it stands; "." derives one from the output, so -o
  // out.o gives out.o.gkd; with no option, compare-debug mode takes the %g name.
  if (!dumps.empty() && dumps.back() != ".") {
    // The user's own -fdump-final-insns= stays in force.
    if (m.compare_debug == COMPARE_DEBUG_OFF)
      return std::nullopt;
    name = dumps.back();
  } else {
    if (dumps.empty() && m.compare_debug == COMPARE_DEBUG_OFF)
      return std::nullopt;
    const std::vector<std::string> &generated =
        host.words_of(dumps.empty() ? "%g.gkd" : "%{o*:%*}%{!o:%{!S:%b%O}%{S:%b.s}}");
    kiln_assert(!generated.empty());
    name = generated.back() + (dumps.empty() ? "" : ".gkd");
    option = "-fdump-final-insns=" + name;
  }
  int which = in_second_compilation(m) ? 1 : 0;
  m.debug_check_temp_file[which] = name;
  // Made in the first phase and reused in the second, because differing seeds could make the dumps
  // differ without any effect of the added options.
  if (which == 0)
    m.random_seed = hexadecimal(get_random_number());
  std::string result = option;
  if (!m.random_seed.empty())
    result = "%{!frandom-seed=*:-frandom-seed=" + m.random_seed + "} " + option;
  if (which == 1)
    m.random_seed.clear();
  if (result.empty())
    return std::nullopt;
  return result;
}

spec_function_result compare_debug_self_opt_spec_function(spec_function_host &host,
                                                          const spec_function_args &args) {
  compare_debug_state &m = host.compare_debug_mode();
  if (!args.empty())
    fatal_error("too many arguments to %%:compare-debug-self-opt");
  if (!in_second_compilation(m))
    return std::nullopt;
  // Read now, because the returned spec deletes -o.
  const std::vector<std::string> &output = host.words_of("%{c|S:%{o*:%*}}");
  if (output.empty())
    m.debug_auxbase_opt.reset();
  else
    m.debug_auxbase_opt = "-auxbase-strip " + output.back();
  // compare_debug_opt cannot be null in this phase: each way of turning the mode on sets it, and a
  // shut-out has become off by now.
  return std::string(
             "%<o %<MD %<MMD %<MF* %<MG %<MP %<MQ* %<MT* %<fdump-final-insns=* -w -S -o "
             "%j %{!fcompare-debug-second:-fcompare-debug-second} ") +
         m.compare_debug_opt;
}

spec_function_result compare_debug_auxbase_opt_spec_function(spec_function_host &host,
                                                             const spec_function_args &args) {
  compare_debug_state &m = host.compare_debug_mode();
  if (args.empty())
    fatal_error("too few arguments to %%:compare-debug-auxbase-opt");
  if (args.size() > 1)
    fatal_error("too many arguments to %%:compare-debug-auxbase-opt");
  if (!in_second_compilation(m))
    return std::nullopt;
  const std::string &base = args[0];
  if (base.size() < 3 || base.compare(base.size() - 3, 3, ".gk") != 0)
    fatal_error("argument to %%:compare-debug-auxbase-opt does not end in .gk");
  // Under -c or -S with -o out.o this is "-auxbase-strip out.o"; otherwise the argument foo.gk
  // gives "-auxbase foo".
  if (m.debug_auxbase_opt)
    return *m.debug_auxbase_opt;
  return "-auxbase " + base.substr(0, base.size() - 3);
}
