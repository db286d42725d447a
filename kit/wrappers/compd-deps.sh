# compd's dependency output (sourced by compd only when Kiln passes -M, -MM,
# -MD or -MMD). The list of files comes from ldc2 itself (-makedeps: every
# module that the compile read, with the path ldc2 found it under); this
# file only rewrites the rule's target, drops the system modules for -MM and
# -MMD, and adds the phony targets of -MP.
#
# compd sets, before it calls deps_run:
#   deps_mode        -M, -MM, -MD or -MMD
#   deps_file        the file that Kiln names after -MD and -MMD
#   deps_output      -MF's file, or (for -M and -MM) the -o file; empty: none
#   deps_targets     the targets of -MT and -MQ, each after its option's
#                    letter: T (used as given) or Q (quoted for make)
#   deps_phony       1 for -MP
#   deps_system      the -isystem directories
#   deps_object      the output that -auxbase-strip names, if any
#   ldc, inputs, output, KIT_LIB   as compd has them

# TEXT quoted for make as -MQ quotes it: "$" doubled, blanks and "#" escaped.
deps_quote() {
  local text=${1//\$/\$\$}
  text=${text//#/\\#}
  text=${text// /\\ }
  printf '%s' "$text"
}

# Sets REPLY to FILE as ldc2 quotes it for make ("\ ", "\#", "$$") read back
# as the file's own name, which the command line's names compare with.
deps_unquote() {
  REPLY=${1//\\ / }
  REPLY=${REPLY//\\#/#}
  REPLY=${REPLY//\$\$/\$}
}

# Whether FILE lies in DIR (as given to ldc2).
deps_in_directory() {
  local directory=${2%/}
  [[ $1 == "$directory"/* ]]
}

# Whether FILE is one of the user's modules: an input, a module found from
# the working directory or under one of the user's import directories, and
# not a module of the kit's D imports, of an -isystem directory or of the
# compiler's own imports (which ldc2 finds through absolute directories of
# its configuration).
deps_is_user_module() {
  local file=$1 directory word
  deps_is_input "$file" && return 0
  for directory in "$KIT_LIB/include/d" "${deps_system[@]}"; do
    deps_in_directory "$file" "$directory" && return 1
  done
  [[ $file != /* ]] && return 0
  for word in "${ldc[@]}"; do
    [[ $word == -I=* ]] && deps_in_directory "$file" "${word#-I=}" && return 0
  done
  return 1
}

# The rule from ldc2's -makedeps text (its first line names ldc2's own
# output; the files follow one a line, each but the last ending in " \").
deps_rule() {
  local -a prerequisites=()
  local line file targets
  local first=1
  while IFS= read -r line; do
    if ((first)); then
      first=0
      continue
    fi
    file=${line#"${line%%[! ]*}"}
    file=${file% \\}
    [[ -n $file ]] || continue
    if [[ $deps_mode == -MM || $deps_mode == -MMD ]]; then
      deps_unquote "$file"
      deps_is_user_module "$REPLY" || continue
    fi
    prerequisites+=("$file")
  done
  # Kiln gives -MQ with the object when the command line has -o (and always
  # -auxbase-strip with it); without it the target is the object that -c
  # makes of the first input in the working directory.
  if ((${#deps_targets[@]})); then
    local target
    targets=
    for target in "${deps_targets[@]}"; do
      [[ $target == Q* ]] && target=Q$(deps_quote "${target#Q}")
      targets+="${targets:+ }${target#?}"
    done
  elif [[ -n $deps_object ]]; then
    targets=$(deps_quote "$deps_object")
  else
    targets=${inputs[0]##*/}
    targets=$(deps_quote "${targets%.*}.o")
  fi
  printf '%s:' "$targets"
  for file in "${prerequisites[@]}"; do
    printf ' \\\n  %s' "$file"
  done
  printf '\n'
  if ((deps_phony)); then
    for file in "${prerequisites[@]}"; do
      deps_unquote "$file"
      deps_is_input "$REPLY" || printf '\n%s:\n' "$file"
    done
  fi
}

# Whether FILE is one of the inputs.
deps_is_input() {
  local word
  for word in "${inputs[@]}"; do
    [[ $1 == "$word" ]] && return 0
  done
  return 1
}

# Runs the compile (or, for -M and -MM, only the analysis) and writes the
# rule; ends the wrapper with ldc2's status.
deps_run() {
  local rule status
  if [[ $deps_mode == -M || $deps_mode == -MM ]]; then
    rule=$(kit_run "$KIT_LDC2" "${ldc[@]}" -o- -makedeps "${inputs[@]}") || exit
    rule=$(deps_rule <<<"$rule")
    if [[ -n $deps_output && $deps_output != - ]]; then
      printf '%s\n' "$rule" >"$deps_output" || exit
    else
      printf '%s\n' "$rule" || exit
    fi
    exit 0
  fi
  local file=${deps_output:-$deps_file}
  # ldc2 writes no dependency file when the compile fails.
  kit_run "$KIT_LDC2" "${ldc[@]}" "-makedeps=$file" "${inputs[@]}"
  status=$?
  kit_stdout_done
  ((status == 0)) || exit "$status"
  deps_rewrite "$file"
  exit 0
}

# Writes the rule of -MD and -MMD from ldc2's analysis alone, for the
# compiles that make their code another way (link-time optimization).
deps_write_from_analysis() {
  local file=${deps_output:-$deps_file} rule
  kit_run "$KIT_LDC2" "${ldc[@]}" -o- "-makedeps=$file" "${inputs[@]}" || exit
  deps_rewrite "$file"
}

# Replaces ldc2's rule in FILE with the driver's.
deps_rewrite() {
  local rule
  rule=$(deps_rule <"$1") || exit
  printf '%s\n' "$rule" >"$1" || exit
}
