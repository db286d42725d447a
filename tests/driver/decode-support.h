// Decoding a command line for the driver in tests: "kiln" followed by the
// arguments, with the texts kept alive for the records that point into them.
#pragma once

#include <string>
#include <vector>

#include "options/opts-decode.h"

inline std::vector<cl_decoded_option> decode_for_driver(const std::vector<std::string> &args,
                                                        std::vector<std::string> &storage) {
  storage = {"kiln"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<const char *> argv;
  for (const std::string &a : storage)
    argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return decode_cmdline_options_to_array(unsigned(storage.size()), argv.data(), CLASS_DRIVER);
}
