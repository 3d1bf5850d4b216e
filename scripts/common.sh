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
# the whole log but the progress lines. Where DIR was built ahead (see ahead), it only brings
# DIR up to date, quietly.
build() {
  local dir=$1 log=$logs/$1.build.log start=$SECONDS key=$ahead_dir/${1//\//-} status=0
  shift
  if [ -n "${RUK_BUILD_AHEAD:-}" ]; then
    configure_and_build "$dir" "$log" "$start" " ahead of its stage" "$@" >"$key.out" 2>&1 || status=$?
    echo "$status" >"$key.status"
    exit "$status"
  fi
  if [ -e "$key.built" ]; then
    rm -f "$key.built"
    cmake -S . -B "$dir" "$@" >>"$log" 2>&1 && cmake --build "$dir" -j "$jobs" >>"$log" 2>&1 && return 0
  fi
  configure_and_build "$dir" "$log" "$start" "" "$@"
}
configure_and_build() {  # DIR LOG START NOTE CMAKE-OPTIONS...
  local dir=$1 log=$2 start=$3 note=$4
  shift 4
  if cmake -S . -B "$dir" "$@" >"$log" 2>&1 && cmake --build "$dir" -j "$jobs" >>"$log" 2>&1; then
    grep -E ': warning: ' "$log" | sort -u || true
    echo "   $dir built in $((SECONDS - start)) s$note (log $log)"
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
  # Where the tests are a few programs (a folder of tests/ each, under wine or node), each is named.
  local passed
  passed=$(sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* Passed +[0-9.]+ sec$/\1/p' "$log" | sort)
  [ -z "$passed" ] || [ "$(wc -l <<<"$passed")" -gt 12 ] || echo "   passed:" $passed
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

# The lane behind (scripts/test): the stages that only compile, and the builds of later stages
# ahead of them, in the background at the lowest CPU and disk priority, so that they take the
# cores while the stages in front wait on screens, wine and browsers, and give them back whenever
# those compute. A build ahead is its stage's own command run with RUK_BUILD_AHEAD set, which
# ends it once its build is done; the stage waits for that build, shows its lines, and only
# brings the folder up to date. A build that failed ahead is done again in its stage, to show
# why. The lane must install nothing: every stage's packages are installed before it starts.
ahead_dir=$logs/ahead
held_pid= held_out=

# behind FUNCTION: starts the lane behind; what it prints is held until stage_join.
behind() {
  held_out=$logs/behind.out
  rm -rf "$ahead_dir"
  mkdir -p "$ahead_dir"
  # In a process group of its own, so that an early end takes its compilers with it.
  trap stop_behind EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  set -m
  (
    renice -n 19 -p "$BASHPID" >/dev/null
    ionice -c 3 -p "$BASHPID" 2>/dev/null || true
    "$@"
  ) >"$held_out" 2>&1 </dev/null &
  held_pid=$!
  set +m
}
stop_behind() {
  [ -z "$held_pid" ] || kill -- -"$held_pid" 2>/dev/null || true
  rm -rf "$ahead_dir"
}

# ahead DIR COMMAND...: in the lane behind, a stage's COMMAND run only as far as its build of DIR.
ahead() {
  local key=$ahead_dir/${1//\//-}
  shift
  ( export RUK_BUILD_AHEAD=1; "$@" ) >/dev/null 2>&1 </dev/null || true
  [ -e "$key.status" ] || echo 1 >"$key.status"
}

# after_ahead DIR COMMAND...: a stage's COMMAND once the lane behind has built DIR for it.
after_ahead() {
  local key=$ahead_dir/${1//\//-}
  shift
  while [ ! -e "$key.status" ] && [ -n "$held_pid" ] && kill -0 "$held_pid" 2>/dev/null; do sleep 1; done
  if [ "$(cat "$key.status" 2>/dev/null)" = 0 ]; then
    cat "$key.out"
    touch "$key.built"
  fi
  rm -f "$key.status" "$key.out"
  "$@"
}

# stage_join TITLE...: waits for the lane behind and prints what it held, in the stages' order; a
# failure there names the lane's stages (TITLE...) at the end.
stage_join() {
  [ -n "$held_pid" ] || return 0
  local status=0
  wait "$held_pid" || status=$?
  held_pid=
  cat "$held_out"
  rm -f "$held_out"
  [ "$status" -eq 0 ] || failed+=("$@")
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
