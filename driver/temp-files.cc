#include "driver/temp-files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>

#include "diagnostics/diagnostic.h"
#include "host/make-temp-file.h"
#include "options/opts.h"

namespace {

// Entries are complete before they are published as a list head, and the
// heads are atomic, so the signal handler that walks the lists never sees a
// half-made entry. Entries live in `entry_store` until the process ends.
struct temp_queue_entry {
  std::string file_name;
  const temp_queue_entry *next_entry;
};

std::deque<temp_queue_entry> entry_store;  // a deque never moves its elements
std::atomic<const temp_queue_entry *> always_delete_queue{nullptr};
std::atomic<const temp_queue_entry *> failure_delete_queue{nullptr};

// Which names a list holds, so that registering a name costs the same
// however long the list is: a name is listed when its generation here is
// the list's current one. Emptying a list only moves its generation on,
// which the signal handler may do too. (File names compare byte for byte on
// this host, as host::filename_cmp does, so equal texts are equal names.)
struct listed_names {
  std::unordered_map<std::string, unsigned long> generation_of;
  std::atomic<unsigned long> generation{0};
};
listed_names always_delete_names, failure_delete_names;

std::atomic<const kiln_options *> removal_reporting_options{nullptr};

void push(std::atomic<const temp_queue_entry *> &queue, listed_names &names, const char *name) {
  auto [it, added] = names.generation_of.try_emplace(name, names.generation.load());
  if (!added && it->second == names.generation.load())
    return;
  it->second = names.generation.load();
  queue.store(&entry_store.emplace_back(temp_queue_entry{name, queue.load()}));
}

void delete_all(const temp_queue_entry *entry) {
  for (; entry; entry = entry->next_entry)
    delete_if_ordinary(entry->file_name.c_str());
}

}  // namespace

void record_temp_file(const char *name, bool always, bool on_failure) {
  // "-" is standard input or output, never a file of that name.
  if (std::strcmp(name, "-") == 0)
    return;
  if (always)
    push(always_delete_queue, always_delete_names, name);
  if (on_failure)
    push(failure_delete_queue, failure_delete_names, name);
}

void delete_if_ordinary(const char *name) {
  struct stat st;
  if (stat(name, &st) != 0 || !S_ISREG(st.st_mode) || unlink(name) == 0)
    return;
  // The clean-up at exit may run while a fatal error is being reported;
  // reporting again then would re-enter the diagnostics, so it stays silent.
  const kiln_options *options = removal_reporting_options.load();
  if (options && options->opt_v && global_dc->reentry_depth == 0)
    error("%s: %m", name);
}

void report_failed_removals_under(const kiln_options *options) {
  removal_reporting_options.store(options);
}

void delete_temp_files() {
  delete_all(always_delete_queue.load());
  always_delete_queue.store(nullptr);
  ++always_delete_names.generation;
}

void delete_failure_queue() { delete_all(failure_delete_queue.load()); }

void clear_failure_queue() {
  failure_delete_queue.store(nullptr);
  ++failure_delete_names.generation;
}

std::string write_temp_file(std::string_view text) {
  const std::string name = host::make_temp_file(nullptr);
  record_temp_file(name.c_str(), true, false);
  FILE *file = std::fopen(name.c_str(), "w");
  if (file == nullptr)
    fatal_error("could not open temporary file %s: %m", name.c_str());
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written)
    fatal_error("could not write to temporary file %s: %m", name.c_str());
  return name;
}

void forget_temp_files() {
  always_delete_queue.store(nullptr);
  failure_delete_queue.store(nullptr);
  always_delete_names.generation_of.clear();
  failure_delete_names.generation_of.clear();
  entry_store.clear();
}
