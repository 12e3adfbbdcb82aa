#!/usr/bin/env bash
# Runs two builds over the same files and checks that every output is byte for byte the same.
#
#   bench/compare_outputs.sh BUILD_A BUILD_B CORPUS
#   GRAPHS=all bench/compare_outputs.sh build/dev /tmp/other/build/dev /tmp/compare-corpus
#
# BUILD_A and BUILD_B are build folders of the dev preset (cli/pelarion-cli and the module in python/);
# CORPUS is a folder, every file below it is used (bench/make_compare_corpus.sh writes one), plus a path
# that does not exist and a folder named as a file. Outputs of each build, per file: the report
# (stdout, stderr, exit status) and pelarion.analyze (the dict's repr, or the OSError's type, errno and
# message); over all files: --format tsv and jsonl with -r on CORPUS and with every file named, each
# with -j 1 and -j 2, the report of both with -j 2, pelarion.analyze_many, tsv_rows and walk; the PNG
# files of --graphs with the run's own output. "Calculation time = X.XX sec." is the machine's and is
# masked; nothing else is.
#
# GRAPHS: which files get pictures: "some" (the default: every file below CORPUS/damaged and
# CORPUS/seeds, and every 8th of the others), "all", or "none".
# KEEP=DIR keeps the outputs in DIR/a and DIR/b (default: a temporary folder, removed at the end).
# SHOW=N: how many differing outputs are shown with a diff (default 20); all are counted.
# Exit status: 0 when every output matches, 1 when any differs, 2 on a usage error.
set -euo pipefail
usage() {
  echo "usage: bench/compare_outputs.sh BUILD_A BUILD_B CORPUS" >&2
  exit 2
}
[ $# -eq 3 ] || usage
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
for b in "$1" "$2"; do
  if [ ! -x "$b/cli/pelarion-cli" ] || ! compgen -G "$b/python/pelarion*.so" >/dev/null; then
    echo "compare_outputs: $b has no cli/pelarion-cli or python/pelarion*.so (build the dev preset)" >&2
    exit 2
  fi
done
[ -d "$3" ] || usage
build_a=$(cd "$1" && pwd)
build_b=$(cd "$2" && pwd)
corpus=$(cd "$3" && pwd)
graphs=${GRAPHS:-some}
case $graphs in some | all | none) ;; *) usage ;; esac

if [ -n "${KEEP:-}" ]; then
  work=$KEEP
  rm -rf "$work/a" "$work/b"
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
# One locale for both builds: the report's decimal separator follows LC_NUMERIC.
export LC_ALL=C.UTF-8 PYTHONDONTWRITEBYTECODE=1

# The paths, in a fixed order, NUL-separated (names may hold any byte but NUL and "/").
find "$corpus" -type f -print0 | LC_ALL=C sort -z >"$work/files"
nfiles=$(tr -cd '\0' <"$work/files" | wc -c)
mapfile -d '' -t files <"$work/files"
missing="$corpus/no such file.wav"
while [ -e "$missing" ]; do missing+=x; done
paths=("${files[@]}" "$missing" "$corpus")
printf '%s\0' "${paths[@]}" >"$work/paths"
graph_paths=()
i=0
for f in "${files[@]}"; do
  case $graphs:$f in
  all:* | some:"$corpus"/damaged/* | some:"$corpus"/seeds/*) graph_paths+=("$f") ;;
  some:*) ((i++ % 8 == 0)) && graph_paths+=("$f") ;; # every 8th of the others, in the sorted order
  esac
done

# collect BUILD OUT: every output of one build into OUT.
collect() {
  local cli=$1/cli/pelarion-cli out=$2 i=0 p dir fmt j
  mkdir -p "$out/files" "$out/runs"
  for p in "${paths[@]}"; do
    dir=$out/files/$(printf '%05d' "$i")
    mkdir "$dir"
    set +e
    "$cli" -- "$p" >"$dir/report.out" 2>"$dir/report.err"
    echo $? >"$dir/report.rc"
    set -e
    i=$((i + 1))
  done
  run() { # NAME ARGS...: one run of the tool over many files
    local name=$1
    shift
    set +e
    "$cli" "$@" >"$out/runs/$name.out" 2>"$out/runs/$name.err"
    echo $? >"$out/runs/$name.rc"
    set -e
  }
  for fmt in tsv jsonl; do
    for j in 1 2; do
      run "$fmt-r-j$j" --format "$fmt" -r -j "$j" "$corpus"
      run "$fmt-named-j$j" --format "$fmt" -j "$j" -- "${paths[@]}"
    done
  done
  run report-r-j2 -r -j 2 "$corpus"
  run report-named-j2 -j 2 -- "${paths[@]}"
  if ((${#graph_paths[@]})); then
    run graphs -j 2 --graphs "$out/graphs" -- "${graph_paths[@]}"
    # The drawing threads' lines and the notices of the main thread meet on standard error in whatever
    # order the threads come: the lines are compared, not their order.
    sort -o "$out/runs/graphs.err" "$out/runs/graphs.err"
  fi
  PYTHONPATH=$1/python "$python" "$here/compare_outputs.py" module "$1/python" "$out" "$work/paths" "$corpus"
  # The one figure that is the machine's.
  find "$out" -name 'report.out' -print0 -o -name 'report-*.out' -print0 -o -name 'graphs.out' -print0 |
    xargs -0 sed -i -E 's/^Calculation time = [0-9]+[.,][0-9]+ sec\./Calculation time = X.XX sec./'
}

start=$SECONDS
echo "compare_outputs: $nfiles files below $corpus, pictures of ${#graph_paths[@]} ($graphs)"
collect "$build_a" "$work/a"
echo "compare_outputs: $build_a done in $((SECONDS - start)) s"
collect "$build_b" "$work/b"
echo "compare_outputs: $build_b done in $((SECONDS - start)) s"
"$python" "$here/compare_outputs.py" compare "$work/a" "$work/b" "$work/paths" "$nfiles" "${SHOW:-20}"
