#include "driver/multilib.h"

#include <string>
#include <vector>

#include "driver/builtin-specs.h"
#include "driver/specs.h"
#include "options/opts-decode.h"

namespace {

const char *join(const std::vector<const char *> &rows, const char *separator) {
  std::string text;
  for (const char *row : rows) {
    if (!text.empty())
      text += separator;
    text += row;
  }
  return opts_obstack.save(text);
}

}  // namespace

void assemble_multilib_specs() {
  spec_vars.multilib_select = join(multilib_raw, "");
  spec_vars.multilib_matches = join(multilib_matches_raw, "");
  spec_vars.multilib_exclusions = join(multilib_exclusions_raw, "");
  spec_vars.multilib_reuse = join(multilib_reuse_raw, "");
  spec_vars.multilib_defaults = join(multilib_defaults_raw, " ");
}
