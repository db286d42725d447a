#include "host/update-path.h"

#include <unistd.h>

#include <cstdlib>

#include "configuration.h"
#include "host/filename.h"
#include "host/host-conventions.h"

namespace host {

namespace {

std::string std_prefix = KILN_PREFIX;

// The root of a component: $KEY_ROOT, else the standard prefix.
std::string get_key_value(const std::string &key) {
  const char *value = std::getenv((key + "_ROOT").c_str());
  return value ? std::string(value) : std_prefix;
}

// Replaces a leading "@KEY" by the root of KEY and a leading "$VAR" by the
// value of VAR (the configured prefix when VAR is unset), as long as the text
// begins with either; the text after the name is kept as it is. A root that
// names itself (KILN_ROOT=@KILN) would never end: after a bounded number of
// replacements the text stays as it is.
std::string translate_name(std::string text) {
  constexpr int max_replacements = 32;
  for (int replaced = 0;
       replaced < max_replacements && !text.empty() && (text[0] == '@' || text[0] == '$');
       ++replaced) {
    size_t end = 1;
    while (end < text.size() && !is_dir_separator(text[end]))
      ++end;
    std::string name = text.substr(1, end - 1);
    std::string value;
    if (text[0] == '@') {
      value = get_key_value(name);
    } else {
      const char *variable = std::getenv(name.c_str());
      value = variable ? variable : KILN_PREFIX;
    }
    text = value + text.substr(end);
  }
  return text;
}

// The start of the component that ends just before `pos`, separators
// between them skipped.
size_t component_before(const std::string &text, size_t pos) {
  while (pos > 0 && is_dir_separator(text[pos - 1]))
    --pos;
  while (pos > 0 && !is_dir_separator(text[pos - 1]))
    --pos;
  return pos;
}

bool starts_parent_pair(const std::string &text, size_t dot) {
  return dot > 0 && is_dir_separator(text[dot - 1]) && dot + 2 < text.size() &&
         text[dot + 1] == '.' && is_dir_separator(text[dot + 2]);
}

// Removes "DIR/../" where the text up to the ".." cannot be entered. The
// first ".." that can be followed, or that has no plain directory name
// before it (only "." components or the root), ends the removal.
void remove_unresolvable_parent_pairs(std::string &text) {
  size_t from = 0;
  for (;;) {
    size_t dot = text.find('.', from);
    if (dot == std::string::npos)
      return;
    if (!starts_parent_pair(text, dot)) {
      from = dot + 1;
      continue;
    }
    if (access(text.substr(0, dot).c_str(), X_OK) == 0)
      return;
    size_t start = component_before(text, dot);
    while (start > 0 && text[start] == '.')
      start = component_before(text, start);
    if (text[start] == '.' || is_dir_separator(text[start]))
      return;
    size_t end = dot + 2;
    while (end < text.size() && is_dir_separator(text[end]))
      ++end;
    text.erase(start, end - start);
    from = start;
  }
}

}  // namespace

void set_std_prefix(std::string_view prefix) { std_prefix = prefix; }

std::string update_path(std::string_view path, const char *key) {
  const size_t length = std_prefix.size();
  bool under_std_prefix = path.size() >= length &&
                          filename_ncmp(path.data(), std_prefix.c_str(), length) == 0 &&
                          (path.size() == length || is_dir_separator(path[length]));
  std::string result;
  if (key && under_std_prefix) {
    std::string key_text = key[0] == '$' ? std::string(key) : std::string("@") + key;
    result = translate_name(key_text + std::string(path.substr(length)));
  } else {
    result = path;
  }
  remove_unresolvable_parent_pairs(result);
  // Only "/" separates directories on this host, so no separator needs
  // rewriting.
  return result;
}

}  // namespace host
