#include "host/filename.h"

#include "host/host-conventions.h"

namespace host {

// Both comparisons stop at the first differing byte or at the end of `a`
// (where, for equal texts, `b` ends too).
int filename_cmp(const char *a, const char *b) {
  for (;; ++a, ++b) {
    const auto ca = static_cast<unsigned char>(*a);
    const auto cb = static_cast<unsigned char>(*b);
    if (ca != cb || ca == '\0')
      return ca - cb;
  }
}

int filename_ncmp(const char *a, const char *b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca != cb || ca == '\0')
      return ca - cb;
  }
  return 0;
}

const char *lbasename(const char *name) {
  const char *base = name;
  for (const char *p = name; *p != '\0'; ++p)
    if (is_dir_separator(*p))
      base = p + 1;
  return base;
}

std::size_t suffix_start(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos)
    return name.size();
  for (std::size_t i = dot + 1; i < name.size(); ++i)
    if (is_dir_separator(name[i]))
      return name.size();
  return dot;
}

}  // namespace host
