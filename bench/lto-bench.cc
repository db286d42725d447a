// lto-bench: what link-time optimization gains and costs in a real build
// through the demo kit, and what the driver and the kit's linker plugin add
// to an LTO link. In the same rounds, side by side:
//   1. kiln -mrvl -O2 -o plain.elf main.d sieve.d board.c;
//   2. kiln -mrvl -O2 -flto -o lto.elf main.d sieve.d board.c;
//   3. kiln -mrvl -O2 -flto -o link.elf main.o sieve.o board.o, the link
//      alone, of objects compiled once with -flto;
//   4. the ld command that 3 runs (as kiln's -### echo gives it), with
//      LLVM's linker plugin named directly instead of the kit's plugin and
//      the options that the kit's plugin would give it (-plugin-opt=O2
//      -plugin-opt=mcpu=750) instead of the driver's plugin options.
// 1 against 2 is the time and the code size of LTO; 3 - 4 is the share of
// the driver and the kit's plugin in an LTO link (the median of the
// differences between links run one after the other, in elapsed and in
// processor time; each round runs four such pairs).
//
// Usage: lto-bench KIT-DIR EXAMPLE-DIR [ROUNDS]
//   KIT-DIR      a kit made by kit/make-kit (e.g. build/tests/e2e/kit)
//   EXAMPLE-DIR  examples/hello
//   ROUNDS       how many times each runs (default 21); the medians count

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit-commands.h"

namespace {

namespace fs = std::filesystem;
using bench::command_list;
using bench::fail;
using bench::timings;

// The width of the report's first column.
constexpr int what_width = 58;

const std::vector<std::string> objects = {"main.o", "sieve.o", "board.o"};

uint32_t big_endian(const std::vector<unsigned char> &data, size_t at, size_t bytes) {
  if (at + bytes > data.size())
    fail("a program's ELF headers are cut short");
  uint32_t value = 0;
  for (size_t i = 0; i < bytes; ++i)
    value = value << 8 | data[at + i];
  return value;
}

// The bytes of code in a linked program (32-bit big-endian ELF): the sizes
// of its executable sections.
uint32_t text_size(const fs::path &program) {
  std::ifstream in(program, std::ios::binary);
  std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
  constexpr uint32_t executable = 0x4;
  uint32_t sections = big_endian(data, 32, 4);
  uint32_t entry_size = big_endian(data, 46, 2), count = big_endian(data, 48, 2);
  uint32_t size = 0;
  for (uint32_t i = 0; i < count; ++i) {
    size_t header = sections + size_t(i) * entry_size;
    if (big_endian(data, header + 8, 4) & executable)
      size += big_endian(data, header + 20, 4);
  }
  return size;
}

// The link command with LLVM's linker plugin in place of the kit's and the
// options that the kit's plugin gives it for -O2 and the board's processor.
std::vector<std::string> direct_link(std::vector<std::string> link,
                                     const std::string &llvm_plugin) {
  std::vector<std::string> direct;
  for (size_t i = 0; i < link.size(); ++i) {
    if (link[i] == "-plugin" && i + 1 < link.size()) {
      direct.insert(direct.end(),
                    {"-plugin", llvm_plugin, "-plugin-opt=O2", "-plugin-opt=mcpu=750"});
      ++i;
    } else if (!link[i].starts_with("-plugin-opt=")) {
      direct.push_back(link[i]);
    }
  }
  return direct;
}

}  // namespace

int main(int argc, char **argv) {
  bench::kit_arguments arguments = bench::read_kit_arguments(argc, argv);
  fs::path llvm_plugin = arguments.kit / bench::libexec_dir / "LLVMgold.so";
  if (!fs::exists(llvm_plugin))
    fail("the kit has no LLVM linker plugin (package llvm-14-linker-tools)");
  fs::path base = bench::example_tree(arguments);
  fs::path work = base / "work";

  auto kiln_command = [&](std::vector<std::string> options,
                          const std::vector<std::string> &inputs) {
    options.insert(options.begin(), {arguments.kiln, "-mrvl", "-O2"});
    options.insert(options.end(), inputs.begin(), inputs.end());
    return options;
  };
  std::vector<std::string> plain = kiln_command({"-o", "plain.elf"}, bench::example_sources);
  std::vector<std::string> lto = kiln_command({"-flto", "-o", "lto.elf"}, bench::example_sources);
  std::vector<std::string> link = kiln_command({"-flto", "-o", "link.elf"}, objects);
  fs::path errors = base / "kiln-errors.txt";
  bench::run_checked(kiln_command({"-flto", "-c"}, bench::example_sources), work, errors);
  for (const auto &command : {plain, lto, link})
    bench::run_checked(command, work, errors);
  command_list link_commands = bench::echoed_commands(link, work);
  if (link_commands.size() != 1)
    fail("the link alone should be one command");
  std::vector<std::string> direct =
      direct_link(link_commands[0], fs::canonical(llvm_plugin).string());
  bench::run_checked(direct, work, errors);

  // The links are short and the share is small: each round runs the pair
  // of links several times.
  constexpr int links_per_round = 4;
  timings with_plain, with_lto, with_link, with_direct;
  for (int round = 0; round < arguments.rounds; ++round) {
    with_plain.add({plain}, work);
    with_lto.add({lto}, work);
    for (int i = 0; i < links_per_round; ++i) {
      with_link.add({link}, work);
      with_direct.add({direct}, work);
    }
  }

  std::printf("lto-bench: the example for -mrvl -O2, medians of %d rounds%*s elapsed processor\n",
              arguments.rounds, 25, "");
  bench::print_timings(what_width, "kiln, the whole build", with_plain);
  bench::print_timings(what_width, "kiln -flto, the whole build", with_lto);
  std::printf("  code (executable sections): %u bytes, with -flto %u bytes (%+.1f%%)\n",
              text_size(work / "plain.elf"), text_size(work / "lto.elf"),
              100.0 * (double(text_size(work / "lto.elf")) / text_size(work / "plain.elf") - 1));
  bench::print_timings(what_width, "kiln -flto, the link of the LTO objects", with_link);
  bench::print_timings(what_width, "the same ld command with LLVMgold.so named directly",
                       with_direct);
  bench::print_share(what_width, "the driver's and the kit plugin's share", with_link, with_direct,
                     with_direct, "the direct link");
  fs::remove_all(base);
  return 0;
}
