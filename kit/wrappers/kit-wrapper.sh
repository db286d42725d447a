# What the kit's compilers proper share (sourced by compd and compc, which
# sit beside it in the installation's libexec directory).
#
# A wrapper turns the command line that Kiln's specs give a compiler proper
# into a command line of a real compiler and replaces itself with that
# compiler. Everything here is a bash builtin: the wrappers must run with
# whatever PATH the driver hands on, and must start fast.

kit_program=${0##*/}
kit_libexec=${BASH_SOURCE[0]%/*}
# The tool paths that make-kit found when it laid out the kit (KIT_LDC2,
# KIT_CLANG) and the kit's library directory (KIT_LIB).
. "$kit_libexec/kit-tools.sh"
# The table of target options (-m..., -G) and what each compiler makes of them.
. "$kit_libexec/kit-target.sh"

# Ends the wrapper with an error in the driver's style: "PROGRAM: error: TEXT".
kit_fail() {
  printf '%s: error: %s\n' "$kit_program" "$1" >&2
  exit 1
}

# Refuses an option that the wrapper cannot hand on to the compiler it runs.
kit_refuse() {
  kit_fail "option '$1' is not supported by the kit's $kit_program${2:+ ($2)}"
}

# Fails unless the option $1, whose argument is the next word, has one: $2 is
# the number of words left after the option.
kit_need_value() {
  (($2 > 0)) || kit_fail "missing argument to '$1'"
}

# The first line that a command writes.
kit_first_line() {
  local line
  read -r line < <("$@")
  printf '%s' "$line"
}

# Software floating point would need the compilers' arithmetic helpers,
# which the kit's runtime does not have.
kit_refuse_soft_float() {
  kit_refuse "$1" "the kit's runtime has no software floating point"
}

# The version line of -version: the wrapper and the compiler it runs (the
# first line of that compiler's --version, without a closing colon).
kit_version_line() {
  printf '%s (Kiln demo kit) for powerpc-eabi, running %s\n' "$kit_program" "${1%:}" >&2
}

# The name under which a compiler writes to standard output, in REPLY. A
# compiler that fails removes its output file, taking "-" for a file too: a
# user's file named "-" in the working directory would go. With such a file
# there, the compiler writes into a pipe to a copy of standard output instead,
# which kit_exec waits for.
kit_stdout_pipe=
kit_stdout_name() {
  REPLY=-
  if [[ -e ./- ]]; then
    exec {kit_stdout_pipe}> >(exec "$KIT_CAT")
    kit_stdout_copy=$!
    REPLY=/dev/fd/$kit_stdout_pipe
  fi
}

# Replaces the wrapper with the command in its arguments (or, when its output
# goes through the pipe of kit_stdout_name, runs it and ends with its status
# once the copy has written everything). When the environment names a trace
# file in KILN_KIT_TRACE, the command is first appended to it as one
# shell-quoted line (the benchmark replays them).
kit_exec() {
  kit_trace "$@"
  [[ -n $kit_stdout_pipe ]] || exec "$@"
  "$@"
  local status=$?
  kit_stdout_done
  exit "$status"
}

# Closes the pipe of kit_stdout_name, if any, and waits for its copy.
kit_stdout_done() {
  [[ -n $kit_stdout_pipe ]] || return 0
  exec {kit_stdout_pipe}>&-
  wait "$kit_stdout_copy"
}

# When the environment names a trace file in KILN_KIT_TRACE, appends the
# command in the arguments to it as one shell-quoted line (the benchmark
# replays them).
kit_trace() {
  if [[ -n ${KILN_KIT_TRACE:-} ]]; then
    printf '%q ' "$@" >>"$KILN_KIT_TRACE"
    printf '\n' >>"$KILN_KIT_TRACE"
  fi
}
