#include "host/argv.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "host/xmalloc.h"

namespace host {

namespace {

// The "@" argument of one expandargv call that ends the run (counting those
// whose file cannot be read): a response file that names itself would
// otherwise never end.
constexpr int max_at_files = 2000;

constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_all_space(std::string_view text) {
  for (char c : text)
    if (!is_space(c))
      return false;
  return true;
}

// Reads one argument starting at `pos`, which is left after it.
std::string next_argument(std::string_view text, std::size_t &pos) {
  std::string arg;
  bool squote = false, dquote = false, bsquote = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (is_space(c) && !squote && !dquote && !bsquote)
      break;
    if (bsquote) {
      bsquote = false;
      arg += c;
    } else if (c == '\\') {
      bsquote = true;
    } else if (squote) {
      if (c == '\'')
        squote = false;
      else
        arg += c;
    } else if (dquote) {
      if (c == '"')
        dquote = false;
      else
        arg += c;
    } else if (c == '\'') {
      squote = true;
    } else if (c == '"') {
      dquote = true;
    } else {
      arg += c;
    }
  }
  return arg;
}

void skip_space(std::string_view text, std::size_t &pos) {
  while (pos < text.size() && is_space(text[pos]))
    ++pos;
}

// The size of the file (seek to the end, tell, seek back), or nothing when
// it cannot be determined (a pipe).
std::optional<long> size_of(FILE *file) {
  if (std::fseek(file, 0, SEEK_END) != 0)
    return std::nullopt;
  long size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
    return std::nullopt;
  return size;
}

// The content of the file up to the size it reports, or nothing when it
// cannot be opened, its size cannot be determined or reading it fails (a
// directory). Fewer bytes than the size are fine; more are never read, so a
// file that reports no size (/dev/zero, /proc files) gives no text, and the
// size is never allocated at once. The text ends at its first NUL byte, as a
// C string would.
std::optional<std::string> read_response_file(const char *path) {
  std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path, "r"), std::fclose);
  if (!file)
    return std::nullopt;
  std::optional<long> size = size_of(file.get());
  if (!size)
    return std::nullopt;

  std::string content;
  char buffer[4096];
  for (long left = *size; left > 0;) {
    size_t wanted = size_t(std::min<long>(left, long(sizeof buffer)));
    size_t n = std::fread(buffer, 1, wanted, file.get());
    if (n == 0)
      break;
    content.append(buffer, n);
    left -= long(n);
  }
  if (std::ferror(file.get()))
    return std::nullopt;
  if (const std::size_t nul = content.find('\0'); nul != std::string::npos)
    content.resize(nul);
  return content;
}

bool needs_backslash(char c) { return is_space(c) || c == '\\' || c == '\'' || c == '"'; }

}  // namespace

std::vector<std::string> buildargv(std::string_view text) {
  std::vector<std::string> args;
  std::size_t pos = 0;
  do {
    skip_space(text, pos);
    args.push_back(next_argument(text, pos));
    skip_space(text, pos);
  } while (pos < text.size());
  return args;
}

bool expandargv(std::vector<std::string> &args) {
  int remaining = max_at_files;
  bool changed = false;
  std::size_t i = 1;
  while (i < args.size()) {
    if (args[i].empty() || args[i][0] != '@') {
      ++i;
      continue;
    }
    if (--remaining == 0) {
      std::fprintf(stderr, "%s: error: too many @-files encountered\n", args[0].c_str());
      xexit(1);
    }
    const std::optional<std::string> content = read_response_file(args[i].c_str() + 1);
    if (!content) {
      ++i;
      continue;
    }
    std::vector<std::string> inserted;
    if (!is_all_space(*content))
      inserted = buildargv(*content);
    // Going on at the first inserted argument expands "@" arguments read
    // from the file in turn.
    args.erase(args.begin() + i);
    args.insert(args.begin() + i, std::make_move_iterator(inserted.begin()),
                std::make_move_iterator(inserted.end()));
    changed = true;
  }
  return changed;
}

int writeargv(const std::vector<std::string> &args, FILE *stream) {
  if (stream == nullptr)
    return 1;
  for (const std::string &arg : args) {
    // An empty argument is written as a pair of quotes: an empty line would
    // be skipped as white space when the file is read back.
    if (arg.empty() && std::fputs("''", stream) == EOF)
      return 1;
    for (char c : arg) {
      if (needs_backslash(c) && std::fputc('\\', stream) == EOF)
        return 1;
      if (std::fputc(c, stream) == EOF)
        return 1;
    }
    if (std::fputc('\n', stream) == EOF)
      return 1;
  }
  return 0;
}

}  // namespace host
