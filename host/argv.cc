#include "host/argv.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include <sys/stat.h>

#include "host/filename.h"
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

// A pipe (a FIFO, a process substitution) reports no size: its text is read
// to its end, up to this many bytes, so that one endless writer cannot make
// the reader grow without bound.
constexpr std::size_t max_streamed_size = std::size_t(64) << 20;

// Reported with the program's base name, as the driver's own messages are.
[[noreturn]] void response_file_error(const std::string &program, const char *path,
                                      const char *problem) {
  std::fprintf(stderr, "%s: error: response file %s %s\n", lbasename(program.c_str()), path,
               problem);
  xexit(1);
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

bool is_pipe(FILE *file) {
  struct stat st;
  return fstat(fileno(file), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// Appends up to `limit` bytes of the file to `content`, fewer at its end;
// false on a read error.
bool read_up_to(FILE *file, std::size_t limit, std::string &content) {
  char buffer[4096];
  while (limit > 0) {
    const std::size_t n = std::fread(buffer, 1, std::min(limit, sizeof buffer), file);
    if (n == 0)
      break;
    content.append(buffer, n);
    limit -= n;
  }
  return !std::ferror(file);
}

// The content of the file, or nothing when it cannot be opened, its size
// cannot be determined or reading it fails (a directory). A file is read up
// to the size it reports: fewer bytes are fine, more are never read, so a
// device that reports no size (/dev/zero, /proc files) gives no text, and
// the size is never allocated at once. A pipe is read to its end, up to
// max_streamed_size. A NUL byte, which no argument can hold (a list written
// by `find -print0`), ends the run with an error, as does a pipe's text past
// the bound: reading on would silently give other arguments than written.
std::optional<std::string> read_response_file(const std::string &program, const char *path) {
  std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path, "r"), std::fclose);
  if (!file)
    return std::nullopt;
  std::string content;
  if (is_pipe(file.get())) {
    if (!read_up_to(file.get(), max_streamed_size + 1, content))
      return std::nullopt;
    if (content.size() > max_streamed_size)
      response_file_error(program, path, "is a pipe that holds more than 64 MiB");
  } else {
    const std::optional<long> size = size_of(file.get());
    if (!size || !read_up_to(file.get(), std::size_t(*size), content))
      return std::nullopt;
  }
  if (content.find('\0') != std::string::npos)
    response_file_error(program, path,
                        "contains a NUL byte; arguments must be separated by white space");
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
  if (args.empty())
    return false;
  int remaining = max_at_files;
  bool changed = false;
  // The arguments still to look at, the next one last: the arguments of a
  // response file go on top, so that "@" arguments read from it are expanded
  // in turn, and the work stays linear in the number of arguments made.
  std::vector<std::string> pending(std::make_move_iterator(args.rbegin()),
                                   std::make_move_iterator(args.rend() - 1));
  args.resize(1);
  while (!pending.empty()) {
    std::string arg = std::move(pending.back());
    pending.pop_back();
    if (arg.empty() || arg[0] != '@') {
      args.push_back(std::move(arg));
      continue;
    }
    if (--remaining == 0) {
      std::fprintf(stderr, "%s: error: too many @-files encountered\n", args[0].c_str());
      xexit(1);
    }
    const std::optional<std::string> content = read_response_file(args[0], arg.c_str() + 1);
    if (!content) {
      args.push_back(std::move(arg));
      continue;
    }
    if (!is_all_space(*content)) {
      std::vector<std::string> inserted = buildargv(*content);
      pending.insert(pending.end(), std::make_move_iterator(inserted.rbegin()),
                     std::make_move_iterator(inserted.rend()));
    }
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
