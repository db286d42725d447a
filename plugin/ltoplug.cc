// The linker plugin that the driver loads for link-time optimization. The
// driver's link command runs ld with "-plugin" naming this library and
// "-plugin-opt=" options for it; ld calls `onload` with its transfer vector.
// The optimization itself is done by LLVM's linker plugin (LLVMgold.so,
// installed beside this library): it is loaded here and handed ld's transfer
// vector with three changes:
//   - its options are the translated ones (run-options.h): the run's
//     optimization level, processor and the like instead of the driver's
//     plugin options;
//   - the "all symbols read" handler that it registers is wrapped, so that
//     after it has added the optimized code, the libraries of the driver's
//     -pass-through= options are searched again for what that code calls;
//   - the claim-file handler and the symbol-resolution queries are watched,
//     so that the resolution of every symbol of the claimed files is written
//     to the -fresolution= file.
#include <dlfcn.h>
#include <stdint.h>

// The interface header needs the fixed-width types declared first.
#include <plugin-api.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "plugin/run-options.h"

namespace {

// The file of LLVM's linker plugin, beside this library (make-kit or the
// installation puts it there).
constexpr const char *llvm_plugin_name = "LLVMgold.so";
constexpr const char *llvm_plugin_missing =
    "link-time optimization needs LLVM's linker plugin (package llvm-14-linker-tools)";

// What the resolution file says of a claimed file.
struct claimed_file {
  const void *handle;
  std::string name;  // with "@0xOFFSET" for a member of an archive
  std::vector<std::pair<std::string, int>> resolutions;  // symbol name, LDPR_ value
};

// The linker's services that are used or wrapped, the handlers LLVM's
// plugin registered, and what the run asked for. ld loads a plugin once per
// process and calls it from one thread.
struct plugin_state {
  ld_plugin_message message = nullptr;
  ld_plugin_register_claim_file register_claim_file = nullptr;
  ld_plugin_register_all_symbols_read register_all_symbols_read = nullptr;
  ld_plugin_add_input_library add_input_library = nullptr;
  ld_plugin_add_input_file add_input_file = nullptr;
  ld_plugin_get_symbols get_symbols[3] = {};  // versions 1 to 3 of the query
  ld_plugin_claim_file_handler llvm_claim_file = nullptr;
  ld_plugin_all_symbols_read_handler llvm_all_symbols_read = nullptr;
  ltoplug::driver_options options;
  std::deque<std::string> llvm_options;  // stable storage: LLVM's plugin keeps the pointers
  std::vector<claimed_file> claimed;
};

plugin_state state;

void report(ld_plugin_level level, const std::string &text) {
  if (state.message)
    state.message(level, "%s", text.c_str());
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

// The directory of this library, with a trailing "/".
std::string own_directory() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(&report), &info) || !info.dli_fname)
    return {};
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

claimed_file *claimed_by_handle(const void *handle) {
  for (claimed_file &file : state.claimed)
    if (file.handle == handle)
      return &file;
  return nullptr;
}

ld_plugin_status claim_file(const ld_plugin_input_file *file, int *claimed) {
  ld_plugin_status status = state.llvm_claim_file(file, claimed);
  if (status == LDPS_OK && *claimed) {
    std::string name = file->name;
    if (file->offset != 0) {
      char offset[32];
      std::snprintf(offset, sizeof offset, "@0x%llx",
                    static_cast<unsigned long long>(file->offset));
      name += offset;
    }
    state.claimed.push_back({file->handle, std::move(name), {}});
  }
  return status;
}

ld_plugin_status register_claim_file(ld_plugin_claim_file_handler handler) {
  state.llvm_claim_file = handler;
  return state.register_claim_file(claim_file);
}

// The resolution query of version V + 1, which notes the answers.
template <int V>
ld_plugin_status get_symbols(const void *handle, int count, ld_plugin_symbol *symbols) {
  ld_plugin_status status = state.get_symbols[V](handle, count, symbols);
  claimed_file *file = claimed_by_handle(handle);
  if ((status == LDPS_OK || status == LDPS_NO_SYMS) && file) {
    file->resolutions.clear();
    for (int i = 0; i < count; ++i)
      file->resolutions.emplace_back(symbols[i].name, symbols[i].resolution);
  }
  return status;
}

const char *resolution_name(int resolution) {
  static const char *const names[] = {"UNKNOWN",        "UNDEF",
                                      "PREVAILING_DEF", "PREVAILING_DEF_IRONLY",
                                      "PREEMPTED_REG",  "PREEMPTED_IR",
                                      "RESOLVED_IR",    "RESOLVED_EXEC",
                                      "RESOLVED_DYN",   "PREVAILING_DEF_IRONLY_EXP"};
  return resolution >= 0 && resolution < int(std::size(names)) ? names[resolution] : "UNKNOWN";
}

// The resolution file: the number of claimed files, then for each its name
// and number of symbols, and a line "INDEX RESOLUTION NAME" per symbol.
bool write_resolution_file(const std::string &path) {
  FILE *out = std::fopen(path.c_str(), "w");
  if (!out)
    return false;
  std::fprintf(out, "%zu\n", state.claimed.size());
  for (const claimed_file &file : state.claimed) {
    std::fprintf(out, "%s %zu\n", file.name.c_str(), file.resolutions.size());
    for (size_t i = 0; i < file.resolutions.size(); ++i)
      std::fprintf(out, "%zu %s %s\n", i, resolution_name(file.resolutions[i].second),
                   file.resolutions[i].first.c_str());
  }
  return std::fclose(out) == 0;
}

// After LLVM's plugin has added the optimized objects: the resolution of
// every claimed symbol goes to the -fresolution= file, and the libraries
// that the driver passes through are searched again for the functions that
// the generated code calls (memory copies, 64-bit division and the like).
ld_plugin_status all_symbols_read() {
  ld_plugin_status status = state.llvm_all_symbols_read();
  if (status != LDPS_OK)
    return status;
  if (!state.options.resolution_file.empty() &&
      !write_resolution_file(state.options.resolution_file))
    report(LDPL_ERROR, "cannot write the resolution file " + state.options.resolution_file);
  // Without bitcode there is no generated code to search the libraries for.
  if (state.claimed.empty())
    return LDPS_OK;
  for (const std::string &library : state.options.pass_through) {
    ld_plugin_status added = library.starts_with("-l")
                                 ? state.add_input_library(library.c_str() + 2)
                                 : state.add_input_file(library.c_str());
    if (added != LDPS_OK)
      return added;
  }
  return LDPS_OK;
}

ld_plugin_status register_all_symbols_read(ld_plugin_all_symbols_read_handler handler) {
  state.llvm_all_symbols_read = handler;
  return state.register_all_symbols_read(all_symbols_read);
}

// The options of LLVM's plugin: the run's code-generation switches, then
// the plugin options that were not the driver's.
void prepare_llvm_options() {
  if (const char *value = std::getenv("COLLECT_KILN_OPTIONS")) {
    std::optional<std::string> text = ltoplug::collect_options_text(value);
    if (!text)
      report(LDPL_WARNING, std::string("cannot read the run's options from ") + (value + 1));
    else
      for (std::string &option :
           ltoplug::translate_run_options(ltoplug::split_collect_options(*text)))
        state.llvm_options.push_back(std::move(option));
  }
  for (const std::string &option : state.options.for_llvm)
    state.llvm_options.push_back(option);
}

// ld's transfer vector as LLVM's plugin sees it.
std::vector<ld_plugin_tv> llvm_transfer_vector(const ld_plugin_tv *tv) {
  std::vector<ld_plugin_tv> result;
  for (; tv->tv_tag != LDPT_NULL; ++tv) {
    ld_plugin_tv entry = *tv;
    switch (tv->tv_tag) {
      case LDPT_OPTION:
        continue;
      case LDPT_REGISTER_CLAIM_FILE_HOOK:
        entry.tv_u.tv_register_claim_file = register_claim_file;
        break;
      case LDPT_REGISTER_ALL_SYMBOLS_READ_HOOK:
        entry.tv_u.tv_register_all_symbols_read = register_all_symbols_read;
        break;
      case LDPT_GET_SYMBOLS:
        entry.tv_u.tv_get_symbols = get_symbols<0>;
        break;
      case LDPT_GET_SYMBOLS_V2:
        entry.tv_u.tv_get_symbols = get_symbols<1>;
        break;
      case LDPT_GET_SYMBOLS_V3:
        entry.tv_u.tv_get_symbols = get_symbols<2>;
        break;
      default:
        break;
    }
    result.push_back(entry);
  }
  for (const std::string &option : state.llvm_options) {
    ld_plugin_tv entry{};
    entry.tv_tag = LDPT_OPTION;
    entry.tv_u.tv_string = option.c_str();
    result.push_back(entry);
  }
  result.push_back(ld_plugin_tv{LDPT_NULL, {0}});
  return result;
}

// Notes the linker's services and the driver's plugin options.
void read_transfer_vector(const ld_plugin_tv *tv) {
  std::vector<std::string> plugin_options;
  for (; tv->tv_tag != LDPT_NULL; ++tv) {
    switch (tv->tv_tag) {
      case LDPT_OPTION:
        plugin_options.emplace_back(tv->tv_u.tv_string);
        break;
      case LDPT_MESSAGE:
        state.message = tv->tv_u.tv_message;
        break;
      case LDPT_REGISTER_CLAIM_FILE_HOOK:
        state.register_claim_file = tv->tv_u.tv_register_claim_file;
        break;
      case LDPT_REGISTER_ALL_SYMBOLS_READ_HOOK:
        state.register_all_symbols_read = tv->tv_u.tv_register_all_symbols_read;
        break;
      case LDPT_ADD_INPUT_LIBRARY:
        state.add_input_library = tv->tv_u.tv_add_input_library;
        break;
      case LDPT_ADD_INPUT_FILE:
        state.add_input_file = tv->tv_u.tv_add_input_file;
        break;
      case LDPT_GET_SYMBOLS:
        state.get_symbols[0] = tv->tv_u.tv_get_symbols;
        break;
      case LDPT_GET_SYMBOLS_V2:
        state.get_symbols[1] = tv->tv_u.tv_get_symbols;
        break;
      case LDPT_GET_SYMBOLS_V3:
        state.get_symbols[2] = tv->tv_u.tv_get_symbols;
        break;
      default:
        break;
    }
  }
  state.options = ltoplug::read_driver_options(plugin_options);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ld_plugin_status onload(ld_plugin_tv *tv) {
  read_transfer_vector(tv);
  if (!state.register_claim_file || !state.register_all_symbols_read || !state.add_input_file ||
      !state.add_input_library) {
    report(LDPL_FATAL, "the linker lacks services that link-time optimization needs");
    return LDPS_ERR;
  }
  std::string llvm_plugin = own_directory() + llvm_plugin_name;
  // LLVM's plugin calls a small part of LLVM's large library: binding its
  // functions when they are first called costs the link less than binding
  // them all now, as ld does with the plugins it loads.
  void *library = dlopen(llvm_plugin.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!library) {
    report(LDPL_FATAL, llvm_plugin_missing);
    return LDPS_ERR;
  }
  auto llvm_onload = reinterpret_cast<ld_plugin_onload>(dlsym(library, "onload"));
  if (!llvm_onload) {
    report(LDPL_FATAL, llvm_plugin + " is not a linker plugin");
    return LDPS_ERR;
  }
  prepare_llvm_options();
  // LLVM's plugin reads the vector only while it loads.
  std::vector<ld_plugin_tv> vector = llvm_transfer_vector(tv);
  return llvm_onload(vector.data());
}
