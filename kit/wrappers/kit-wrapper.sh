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
# Link-time optimization: the assembly that carries a unit's bitcode.
. "$kit_libexec/lto.sh"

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

# The version line of -version: the wrapper and the compiler it runs (the
# first line of that compiler's --version, without a closing colon).
kit_version_line() {
  printf '%s (Kiln demo kit) for powerpc-eabi, running %s\n' "$kit_program" "${1%:}" >&2
}

# kit_answer_requests COMPILER VERSION OUTPUT [HELP...]: writes the version
# line of COMPILER when VERSION is 1, and, when help is asked for, the
# wrapper's answer_help to the HELP requests; then the wrapper ends. Kiln
# assembles what a compiler proper writes even when it asks for help: OUTPUT
# gets an empty assembly.
kit_answer_requests() {
  local compiler=$1 version=$2 output=$3
  shift 3
  if ((version)); then
    kit_version_line "$(kit_first_line "$compiler" --version)"
  fi
  (($#)) || return 0
  # Through one copy, whose status says whether the whole help was written
  # (a builtin that cannot write does not end the wrapper).
  set -o pipefail
  answer_help "$@" | "$KIT_CAT" || exit 1
  [[ -n $output && $output != - ]] && : >"$output"
  exit 0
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

# Replaces the wrapper with the command in its arguments, shortened by
# kit_shorten_long_command (or, when its output goes through the pipe of
# kit_stdout_name, runs it and ends with its status once the copy has
# written everything). When the environment names a trace
# file in KILN_KIT_TRACE, the command is first appended to it as one
# shell-quoted line (the benchmark replays them).
kit_exec() {
  kit_trace "$@"
  kit_shorten_long_command "$@"
  [[ -n $kit_stdout_pipe ]] || exec "${kit_command[@]}"
  "${kit_command[@]}"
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

# Runs the command in the arguments, recorded in the trace as kit_exec's is,
# and returns its status.
kit_run() {
  kit_trace "$@"
  "$@"
}

# Sets kit_command to the command in the arguments as it is to be started.
# A command line that came in a response file (Kiln found it too long for
# the system) and is still long goes on the same way: its arguments replace
# the content of that file, which Kiln deletes after the run, and clang or
# ldc2 reads them back from it (both read this syntax).
kit_shorten_long_command() {
  local arg total=0
  kit_command=("$@")
  for arg in "$@"; do
    total=$((total + ${#arg} + 1))
  done
  if [[ -z ${kit_response_file:-} ]] || ((total <= kit_long_command)); then
    return
  fi
  local program=$1
  shift
  local escaped=()
  for arg in "$@"; do
    kit_escape_argument "$arg"
    escaped+=("$kit_escaped")
  done
  printf '%s\n' "${escaped[@]}" >"$kit_response_file" || kit_fail "cannot write $kit_response_file"
  kit_command=("$program" "@$kit_response_file")
}

# What counts as a long command line: more than one environment or argument
# string may hold.
kit_long_command=131072

# Sets kit_escaped to the argument $1 as a response file holds it (see
# kit_expand_response_files).
kit_escape_argument() {
  local char
  kit_escaped=$1
  if [[ -z $kit_escaped ]]; then
    kit_escaped="''"
    return
  fi
  kit_escaped=${kit_escaped//\\/\\\\}
  for char in ' ' $'\t' $'\n' $'\v' $'\f' $'\r' "'" '"'; do
    kit_escaped=${kit_escaped//"$char"/\\$char}
  done
}

# Kiln passes a command line too long for the system as "@FILE", written one
# argument per line with every white-space character, backslash and quote
# preceded by a backslash (a backslash at the end of a line stands for a
# newline in the argument) and an empty argument as ''. Sets kit_args to the
# arguments with every "@" argument that names a readable file replaced by
# the arguments in it, and kit_response_file to the last such file.
kit_expand_response_files() {
  kit_args=()
  local arg
  for arg in "$@"; do
    if [[ $arg == @?* && -f ${arg#@} && -r ${arg#@} ]]; then
      kit_read_response_file "${arg#@}"
      kit_response_file=${arg#@}
    else
      kit_args+=("$arg")
    fi
  done
}

# Appends the arguments of the response file $1 to kit_args.
kit_read_response_file() {
  local line word= open=0
  while IFS= read -r line || [[ -n $line ]]; do
    [[ -z $line ]] && ((!open)) && continue
    kit_unescape_line "$line"
    word+=$kit_piece
    if ((kit_continues)); then
      word+=$'\n'
      open=1
      continue
    fi
    [[ $line == "''" ]] && ((!open)) && word=
    kit_args+=("$word")
    word= open=0
  done <"$1"
}

# Sets kit_piece to the line $1 with each backslash dropped and the character
# after it kept, and kit_continues to 1 when a backslash ends the line.
kit_unescape_line() {
  local rest=$1
  kit_piece= kit_continues=0
  while [[ $rest == *\\* ]]; do
    kit_piece+=${rest%%\\*}
    rest=${rest#*\\}
    if [[ -z $rest ]]; then
      kit_continues=1
      return
    fi
    kit_piece+=${rest:0:1}
    rest=${rest:1}
  done
  kit_piece+=$rest
}
