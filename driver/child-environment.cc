#include "driver/child-environment.h"

#include <cstdlib>
#include <string>

#include "diagnostics/diagnostic.h"
#include "options/opts.h"

void xputenv(std::string_view text, const kiln_options &options) {
  std::string assignment(text);
  if (options.opt_v)
    fnotice(stderr, "%s\n", assignment.c_str());
  size_t equals = assignment.find('=');
  kiln_assert(equals != std::string::npos);
  // setenv keeps its own copy, so the text need not outlive this call.
  setenv(assignment.substr(0, equals).c_str(), assignment.c_str() + equals + 1, 1);
}
