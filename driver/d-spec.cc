// The D language driver: one scan of the decoded options collects what the
// command line says about linking and the D libraries; when that calls for
// changes, the option list is rebuilt with the libraries in their place.

#include "driver/d-spec.h"

#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "diagnostics/diagnostic.h"
#include "host/filename.h"
#include "options/opts-handle.h"

namespace {

// What the command line says about the link step.
enum link_decision : int {
  NO_LINK = -1,  // no link step, or no default libraries: final once reached
  UNDECIDED = 0,
  LINK_PHOBOS = 1,
  LINK_PHOBOS_STATIC = 2,
};

// When the driver adds a library that the user did not name.
enum library_addition { ADD_FOR_CXX_SOURCES, ADD_ALWAYS, ADD_NEVER };

struct system_library {
  const char *name;
  library_addition addition;
};

// The libraries a user -l may name that the driver places itself behind the
// D library, in the order they follow it.
constexpr system_library system_libraries[] = {
    {"stdc++", ADD_FOR_CXX_SOURCES},
    {"m", ADD_ALWAYS},
    {"pthread", ADD_ALWAYS},
    {"rt", ADD_ALWAYS},
    {"c", ADD_NEVER},
};
constexpr int system_library_count = int(std::size(system_libraries));
constexpr int NOT_A_SYSTEM_LIBRARY = -1;

const char *const phobos_library = "dphobos2";

// The marks the scan gives one incoming option.
struct option_marks {
  bool removed = false;  // dropped from the rebuilt list
  bool d_source = false;
  int system_library = NOT_A_SYSTEM_LIBRARY;  // a user -l of system_libraries
};

// Everything the scan learns from the command line.
struct d_command_line {
  std::vector<option_marks> marks;  // one per incoming option
  int decision = UNDECIDED;
  bool debugging = false;  // a -g option seen
  const char *defaultlib = nullptr;
  const char *debuglib = nullptr;
  bool phobos_wanted = true;
  bool removal_option_seen = false;   // -defaultlib=, -debuglib= or -nophoboslib
  const char *only_source = nullptr;  // the -fonly= file name
  const char *first_d_source = nullptr;
  bool saw_output = false;
  bool saw_static = false;
  bool saw_cxx_source = false;
  bool user_named[system_library_count] = {};

  bool linking() const { return decision > 0; }
  void link_unless_decided() {
    if (decision == UNDECIDED)
      decision = LINK_PHOBOS;
  }
};

bool is_text(const char *arg, const char *text) { return arg && std::strcmp(arg, text) == 0; }

// -defaultlib= and -debuglib=: the named library replaces phobos; a later
// option of the same kind replaces the earlier one.
void keep_library_name(d_command_line &cl, const cl_decoded_option &option, const char *&kept,
                       const char *missing_message) {
  cl.phobos_wanted = false;
  cl.removal_option_seen = true;
  if (!option.argument)
    error(missing_message);
  else
    kept = opts_obstack.save(option.argument);
}

void scan_library(d_command_line &cl, const char *name, option_marks &marks) {
  for (int k = 0; k < system_library_count; ++k) {
    if (is_text(name, system_libraries[k].name)) {
      marks.system_library = k;
      cl.user_named[k] = true;
      return;
    }
  }
  cl.link_unless_decided();
}

void scan_input_file(d_command_line &cl, const char *name, option_marks &marks) {
  std::string_view file = name;
  if (file.size() < 2)
    return;
  if (file.ends_with(".d")) {
    marks.d_source = true;
    if (!cl.first_d_source)
      cl.first_d_source = name;
  }
  // An interface file alone is no reason to link.
  if (file.size() <= 3 || !file.ends_with(".di"))
    cl.link_unless_decided();
  if (file.ends_with(".cc") || file.ends_with(".cpp") || file.ends_with(".c++"))
    cl.saw_cxx_source = true;
}

void scan_option(d_command_line &cl, const cl_decoded_option &option, option_marks &marks) {
  const char *arg = option.argument;
  switch (option.option_index) {
    case OPT_g:
      cl.debugging = true;
      // A level of "d" counts like -x d.
      [[fallthrough]];
    case OPT_x:
      if (is_text(arg, "d"))
        cl.link_unless_decided();
      break;
    case OPT_Wl_comma:
    case OPT_Xlinker:
      cl.link_unless_decided();
      break;
    case OPT_c:
    case OPT_S:
    case OPT_E:
    case OPT_M:
    case OPT_MM:
    case OPT_fsyntax_only:
    case OPT_nostdlib:
    case OPT_nodefaultlibs:
      cl.decision = NO_LINK;
      break;
    case OPT_static_libphobos:
      if (cl.decision != NO_LINK)
        cl.decision = LINK_PHOBOS_STATIC;
      marks.removed = true;
      break;
    case OPT_defaultlib_eq:
      keep_library_name(cl, option, cl.defaultlib, "missing argument to %<defaultlib=%> option");
      marks.removed = true;
      break;
    case OPT_debuglib_eq:
      keep_library_name(cl, option, cl.debuglib, "missing argument to %<debuglib=%> option");
      marks.removed = true;
      break;
    case OPT_nophoboslib:
      cl.phobos_wanted = false;
      cl.removal_option_seen = true;
      marks.removed = true;
      break;
    case OPT_fonly_eq: {
      // Without a file name it stays for option handling to report.
      if (option.error_bits & BAD_MISSING_ARGUMENT)
        break;
      std::string_view file = arg;
      cl.only_source =
          file.ends_with(".d") ? opts_obstack.save(file) : opts_obstack.concat({file, ".d"});
      marks.removed = true;
      break;
    }
    case OPT_l:
      scan_library(cl, arg, marks);
      break;
    case OPT_o:
      cl.saw_output = true;
      break;
    case OPT_static:
      cl.saw_static = true;
      break;
    case OPTION_INPUT_FILE:
      scan_input_file(cl, arg, marks);
      break;
    default:
      break;
  }
}

d_command_line scan(const std::vector<cl_decoded_option> &decoded) {
  d_command_line cl;
  cl.marks.resize(decoded.size());
  for (size_t i = 1; i < decoded.size(); ++i)
    scan_option(cl, decoded[i], cl.marks[i]);
  return cl;
}

// The new option list under construction.
class rebuilt_options {
 public:
  explicit rebuilt_options(size_t expected) { options_.reserve(expected); }

  void keep(const cl_decoded_option &option) { options_.push_back(option); }

  void add_option(unsigned opt_index, const char *arg) {
    generate_option(opt_index, arg, 1, CLASS_DRIVER, &options_.emplace_back());
  }

  void add_input_file(const char *file) {
    generate_option_input_file(file, &options_.emplace_back());
  }

  // An -l option that counts as a library added by the driver.
  void add_library(const char *name) {
    add_option(OPT_l, name);
    ++added_libraries_;
  }

  int added_libraries() const { return added_libraries_; }
  std::vector<cl_decoded_option> take() { return std::move(options_); }

 private:
  std::vector<cl_decoded_option> options_;
  int added_libraries_ = 0;
};

// "dir/name.d" gives "name.o".
const char *object_name_for(const char *d_source) {
  std::string_view base = host::lbasename(d_source);
  base.remove_suffix(2);
  return opts_obstack.concat({base, ".o"});
}

void add_d_library(const d_command_line &cl, rebuilt_options &out) {
  if (cl.linking() && cl.phobos_wanted) {
    bool static_phobos = cl.decision == LINK_PHOBOS_STATIC && !cl.saw_static;
    if (static_phobos)
      out.add_option(OPT_Wl_comma, "-Bstatic");
    out.add_library(phobos_library);
    if (static_phobos)
      out.add_option(OPT_Wl_comma, "-Bdynamic");
  } else if (cl.debugging && cl.debuglib) {
    out.add_library(cl.debuglib);
  } else if (cl.defaultlib) {
    out.add_library(cl.defaultlib);
  }
}

bool library_to_add(const d_command_line &cl, int k) {
  if (!cl.linking() || cl.user_named[k])
    return false;
  switch (system_libraries[k].addition) {
    case ADD_FOR_CXX_SOURCES:
      return cl.saw_cxx_source;
    case ADD_ALWAYS:
      return true;
    case ADD_NEVER:
      return false;
  }
  return false;
}

std::vector<cl_decoded_option> rebuild(const std::vector<cl_decoded_option> &decoded,
                                       const d_command_line &cl, int *added_libraries) {
  // Room for the options kept and the few the driver adds.
  rebuilt_options out(decoded.size() + 8);
  out.keep(decoded[0]);

  // When linking, the first user -l of each system library moves behind the
  // D library.
  std::optional<cl_decoded_option> held_back[system_library_count];
  for (size_t i = 1; i < decoded.size(); ++i) {
    const option_marks &marks = cl.marks[i];
    if (marks.removed || (cl.only_source && marks.d_source))
      continue;
    int k = marks.system_library;
    if (cl.linking() && k != NOT_A_SYSTEM_LIBRARY && !held_back[k]) {
      held_back[k] = decoded[i];
      continue;
    }
    out.keep(decoded[i]);
  }

  if (cl.only_source) {
    out.add_option(OPT_fonly_eq, cl.only_source);
    out.add_input_file(cl.only_source);
  }
  // All D sources are then compiled together into this one object.
  if (cl.decision == NO_LINK && cl.first_d_source && !cl.saw_output)
    out.add_option(OPT_o, object_name_for(cl.first_d_source));

  add_d_library(cl, out);
  for (int k = 0; k < system_library_count; ++k) {
    if (held_back[k])
      out.keep(*held_back[k]);
    else if (library_to_add(cl, k))
      out.add_library(system_libraries[k].name);
  }

  *added_libraries += out.added_libraries();
  return out.take();
}

}  // namespace

void lang_specific_driver(std::vector<cl_decoded_option> &decoded_options, int *added_libraries) {
  d_command_line cl = scan(decoded_options);
  if (!cl.removal_option_seen && !cl.linking() && !cl.only_source)
    return;
  decoded_options = rebuild(decoded_options, cl, added_libraries);
}

int lang_specific_pre_link() { return 0; }
