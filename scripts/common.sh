# Sourced by scripts/test and scripts/play: packages installed where missing, quiet builds,
# and stages that print a few lines each and keep the rest in build-logs/.

logs=build-logs
mkdir -p "$logs"
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
failed=()

# need PROBE PACKAGE: PACKAGE is installed unless PROBE is there; PROBE is a command name,
# or a path (a glob may stand in it) when it holds a slash.
needed=()
need() {
  if [[ $1 == */* ]]; then
    compgen -G "$1" >/dev/null && return 0
  else
    command -v "$1" >/dev/null && return 0
  fi
  [[ " ${needed[*]} " == *" $2 "* ]] || needed+=("$2")
}

# Installs what `need` found missing, with apt; its output goes to the set-up log.
install_needed() {
  [ ${#needed[@]} -gt 0 ] || return 0
  local log=$logs/setup.log sudo=() start=$SECONDS
  echo "== set-up: installing ${needed[*]} (log $log)"
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "   neither root nor sudo: install them with apt-get as root, then run this again" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  if ! { "${sudo[@]}" apt-get update &&
         "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${needed[@]}"
       } >"$log" 2>&1; then
    cat "$log" >&2
    echo "   set-up FAILED" >&2
    return 1
  fi
  echo "   $((SECONDS - start)) s"
  needed=()
}

# build DIR CMAKE-OPTIONS...: configures and builds DIR; prints its warnings and, on failure,
# the whole log but the progress lines.
build() {
  local dir=$1 log=$logs/$1.build.log start=$SECONDS
  shift
  if cmake -S . -B "$dir" "$@" >"$log" 2>&1 && cmake --build "$dir" -j "$jobs" >>"$log" 2>&1; then
    grep -E ': warning: ' "$log" | sort -u || true
    echo "   $dir built in $((SECONDS - start)) s (log $log)"
  else
    grep -vE '^\[ *[0-9]+%\] ' "$log"
    echo "   $dir: build FAILED (log $log)"
    return 1
  fi
}

# run_tests DIR CTEST-OPTIONS...: runs DIR's tests; prints the summary and every failure in
# full. The end-to-end tests mostly wait on the screen, so more of them run than there are cores.
run_tests() {
  local dir=$1 log=$logs/$1.tests.log status=0
  shift
  (cd "$dir" && ctest --output-on-failure -j "$((jobs * 4))" --timeout 300 "$@") >"$log" 2>&1 || status=$?
  # What is left once the starts and passes are dropped: the failures in full and the summary.
  grep -vE '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$|^Test project |^$' "$log" |
    sed 's/^/   /'
  echo "   log $log"
  return "$status"
}

# stage TITLE COMMAND...: runs one stage and times it; a failed stage is named at the end and
# the stages after it still run.
stage() {
  local title=$1 start=$SECONDS
  shift
  echo "== $title"
  if "$@"; then
    echo "   $((SECONDS - start)) s"
  else
    failed+=("$title")
  fi
}

# stage_behind TITLE COMMAND...: starts a stage that only compiles, in the background at the
# lowest CPU and disk priority, so that it takes the cores while the stages in front wait on
# screens and browsers, and gives them back whenever those compute. Its lines are held until
# stage_join prints them where the stage stands in the order. One at a time.
held_pid= held_title= held_out=
stage_behind() {
  held_title=$1 held_out=$logs/.behind.out
  shift
  # In a process group of its own, so that an early end takes its compilers with it.
  trap stop_behind EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  set -m
  (
    renice -n 19 -p "$BASHPID" >/dev/null
    ionice -c 3 -p "$BASHPID" 2>/dev/null || true
    start=$SECONDS
    echo "== $held_title"
    "$@" || exit 1
    echo "   $((SECONDS - start)) s, behind the stages above"
  ) >"$held_out" 2>&1 </dev/null &
  held_pid=$!
  set +m
}
stop_behind() {
  [ -z "$held_pid" ] || kill -- -"$held_pid" 2>/dev/null || true
}

# stage_join: waits for the stage started behind, prints its lines, and names it at the end if
# it failed.
stage_join() {
  [ -n "$held_pid" ] || return 0
  local status=0
  wait "$held_pid" || status=$?
  cat "$held_out"
  rm -f "$held_out"
  [ "$status" -eq 0 ] || failed+=("$held_title")
  held_pid=
}

# finish: the last line, and the exit status.
finish() {
  local total=$SECONDS
  if [ ${#failed[@]} -eq 0 ]; then
    echo "== all passed in $((total / 60)) min $((total % 60)) s"
  else
    printf '== FAILED:'
    printf ' "%s"' "${failed[@]}"
    echo " (after $((total / 60)) min $((total % 60)) s)"
    exit 1
  fi
}
