#include "driver/temp-files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <string>

#include "diagnostics/diagnostic.h"
#include "driver/driver.h"
#include "host/filename.h"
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

bool listed(const temp_queue_entry *entry, const char *name) {
  for (; entry; entry = entry->next_entry)
    if (host::filename_cmp(entry->file_name.c_str(), name) == 0)
      return true;
  return false;
}

void push(std::atomic<const temp_queue_entry *> &queue, const char *name) {
  if (!listed(queue.load(), name))
    queue.store(&entry_store.emplace_back(temp_queue_entry{name, queue.load()}));
}

void delete_all(const temp_queue_entry *entry) {
  for (; entry; entry = entry->next_entry)
    delete_if_ordinary(entry->file_name.c_str());
}

}  // namespace

void record_temp_file(const char *name, bool always, bool on_failure) {
  if (always)
    push(always_delete_queue, name);
  if (on_failure)
    push(failure_delete_queue, name);
}

void delete_if_ordinary(const char *name) {
  struct stat st;
  if (stat(name, &st) != 0 || !S_ISREG(st.st_mode) || unlink(name) == 0)
    return;
  // The clean-up at exit may run while a fatal error is being reported;
  // reporting again then would re-enter the diagnostics, so it stays silent.
  if (global_options.opt_v && global_dc->reentry_depth == 0)
    perror_with_name(name);
}

void delete_temp_files() {
  delete_all(always_delete_queue.load());
  always_delete_queue.store(nullptr);
}

void delete_failure_queue() { delete_all(failure_delete_queue.load()); }

void clear_failure_queue() { failure_delete_queue.store(nullptr); }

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
  entry_store.clear();
}
