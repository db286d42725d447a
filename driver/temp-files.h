// The two registries of files the driver must delete: files that disappear
// when the driver ends, whatever happens (temporaries), and files that
// disappear only when the compilation step that produced them fails (its
// outputs), so that no half-written output survives a failed step.
#pragma once

#include <string>
#include <string_view>

struct kiln_options;

// Registers `name` for deletion at the end (`always`) and/or when the
// current step fails (`on_failure`); a name is listed at most once in each.
// "-" (standard input or output) is never registered.
void record_temp_file(const char *name, bool always, bool on_failure);

// Removes `name` when it is a regular file; under the -v of the options
// given to report_failed_removals_under, a failed removal is reported as an
// error.
void delete_if_ordinary(const char *name);

// The option variables whose -v decides whether a failed removal is
// reported; null (the start) reports none. The run sets its own for as long
// as it lasts: the signal and exit handlers delete files too, so this
// belongs to the registries, which are process-wide for them.
void report_failed_removals_under(const kiln_options *options);

// Deletes every file of the always-delete list, newest first, and empties it.
void delete_temp_files();

// Deletes every file of the failure list, newest first; the list stays.
void delete_failure_queue();

// Empties the failure list without deleting anything.
void clear_failure_queue();

// Writes `text` into a new temporary file, registered for deletion at the
// end, and returns its name; a file that cannot be written is a fatal error.
std::string write_temp_file(std::string_view text);

// Empties both lists and frees their entries without deleting any file: for
// a caller that starts afresh in the same process (each run of a fuzz
// target), never while the signal handler may walk the lists.
void forget_temp_files();
