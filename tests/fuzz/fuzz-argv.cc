// Fuzzes response files. The whole input is a text for buildargv, whose
// arguments writeargv must write so that buildargv reads the same ones back.
// Split at NUL bytes, the input is also a command line (its first piece,
// read by buildargv) and up to four response files "0" to "3" (the next
// pieces) in a scratch directory that also holds a directory "d", so that
// response files can name each other, themselves and what cannot be read.
// expandargv must then leave no "@" argument that names a readable regular
// file, except the program name, which is itself "@0"; "too many @-files"
// ends the run.
//
// The target changes into the scratch directory while expandargv runs: give
// the fuzzer an absolute -artifact_prefix so that a crash's input is kept.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "host/argv.h"
#include "tests/fuzz/fuzz-harness.h"

namespace {

constexpr int response_file_count = 4;

// Response files that name one another make up to 1999 copies of their
// arguments, so expandargv's output grows with the input times that; past
// this size a run tests only buildargv, to keep every run short.
constexpr size_t max_expanded_input = 1024;

// The scratch directory's name; a fixed array, so that it outlives every
// object that the clean-up at exit might otherwise find destroyed.
char scratch_path[] = "/tmp/kiln-fuzz-argv-XXXXXX";

void remove_scratch_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_path, ignored);
}

const char *scratch_dir() {
  static const bool made = [] {
    if (mkdtemp(scratch_path) == nullptr || std::atexit(remove_scratch_dir) != 0 ||
        mkdir((std::string(scratch_path) + "/d").c_str(), 0755) != 0)
      std::abort();
    return true;
  }();
  return made ? scratch_path : nullptr;
}

std::string written(const std::vector<std::string> &args) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&buffer, &size);
  if (stream == nullptr || host::writeargv(args, stream) != 0)
    std::abort();
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

void check_round_trip(std::string_view text) {
  const std::vector<std::string> args = host::buildargv(text);
  if (args.empty() || host::buildargv(written(args)) != args)
    std::abort();
}

std::vector<std::string_view> split_at_nul(std::string_view data) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const size_t nul = data.find('\0');
    pieces.push_back(data.substr(0, nul));
    if (nul == std::string_view::npos)
      return pieces;
    data.remove_prefix(nul + 1);
  }
}

void write_file(const std::string &path, std::string_view content) {
  FILE *file = std::fopen(path.c_str(), "w");
  if (file == nullptr)
    std::abort();
  std::fwrite(content.data(), 1, content.size(), file);
  std::fclose(file);
}

// An argument that expandargv should have replaced: "@" and a readable
// regular file.
bool names_readable_file(const std::string &arg) {
  struct stat st;
  return arg.size() > 1 && arg[0] == '@' && stat(arg.c_str() + 1, &st) == 0 &&
         S_ISREG(st.st_mode) && access(arg.c_str() + 1, R_OK) == 0;
}

void check_expansion(std::string_view data) {
  const std::vector<std::string_view> pieces = split_at_nul(data);
  for (int i = 0; i < response_file_count; ++i) {
    const std::string path = std::string(scratch_dir()) + "/" + std::to_string(i);
    if (size_t(i) + 1 < pieces.size())
      write_file(path, pieces[i + 1]);
    else
      unlink(path.c_str());
  }
  std::vector<std::string> args{"@0"};
  for (std::string &arg : host::buildargv(pieces[0]))
    args.push_back(std::move(arg));

  const int previous_dir = open(".", O_RDONLY | O_DIRECTORY);
  if (previous_dir < 0 || chdir(scratch_dir()) != 0)
    std::abort();
  fuzz::run_once([&] {
    host::expandargv(args);
    if (args.empty() || args[0] != "@0")
      std::abort();
    for (size_t i = 1; i < args.size(); ++i)
      if (names_readable_file(args[i]))
        std::abort();
  });
  if (fchdir(previous_dir) != 0)
    std::abort();
  close(previous_dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  check_round_trip(text);
  if (size <= max_expanded_input)
    check_expansion(text);
  return 0;
}
