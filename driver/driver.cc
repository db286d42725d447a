#include "driver/driver.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/temp-files.h"
#include "host/argv.h"
#include "host/filename.h"
#include "host/xmalloc.h"
#include "options/opts.h"

main_sequence_state main_sequence;

void perror_with_name(const char *name) { error("%s: %m", name); }

void pfatal_with_name(const char *name) {
  perror_with_name(name);
  delete_temp_files();
  host::xexit(1);
}

void fatal_signal(int sig) {
  std::signal(sig, SIG_DFL);
  delete_failure_queue();
  delete_temp_files();
  std::raise(sig);
}

namespace {

// A signal that the parent ignored stays ignored.
void install_signal_handlers() {
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction current;
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
      std::signal(sig, fatal_signal);
  }
}

int exit_status() {
  if (!seen_error())
    return 0;
  return global_options.opt_pass_exit_codes ? main_sequence.greatest_status : 1;
}

}  // namespace

int driver_main(int argc, char **argv) {
  // An empty argument vector still gets a program name.
  std::vector<std::string> args(argv, argv + argc);
  if (args.empty())
    args.emplace_back("kiln");
  progname = host::lbasename(argc > 0 ? argv[0] : "kiln");
  host::xmalloc_set_program_name(progname);

  main_sequence.at_file_supplied = host::expandargv(args);
  std::vector<const char *> arg_vector;
  for (const std::string &arg : args)
    arg_vector.push_back(arg.c_str());
  arg_vector.push_back(nullptr);

  init_options_struct(&global_options, &global_options_set);
  std::vector<cl_decoded_option> decoded =
      decode_cmdline_options_to_array(unsigned(args.size()), arg_vector.data(), CLASS_DRIVER);
  diagnostic_initialize(global_dc, 0);

  if (std::atexit(delete_temp_files) != 0)
    fatal_error("atexit failed");
  install_signal_handlers();

  process_command(decoded);

  if (int(command_line.infiles.size()) == command_line.added_libraries)
    fatal_error("no input files");
  if (!seen_error())
    sorry("running the compilers, the assembler and the linker");

  delete_temp_files();
  return exit_status();
}
