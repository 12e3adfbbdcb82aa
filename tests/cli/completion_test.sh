#!/usr/bin/env bash
# The bash completion of pelarion-cli, completed as bash would complete it, for a table of command lines:
#   completion_test.sh COMPLETION_FILE
set -uo pipefail
source /usr/share/bash-completion/bash_completion
source "$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" && mkdir -p takes/sub && touch takes/a.wav takes/B.WAV takes/notes.txt
failed=0
# Words of the command line (the last one being completed) | the completions expected, sorted.
while IFS='|' read -r line expected; do
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _pelarion_cli
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
  if [[ $got != "$expected" ]]; then
    echo "'$line': got '$got', expected '$expected'"
    failed=1
  fi
done <<'CASES'
pelarion-cli --form|--format
pelarion-cli --format |jsonl qc report tsv
pelarion-cli --format=j|jsonl
pelarion-cli --profile |atsc-a85 ebu-r128 podcast streaming
pelarion-cli --max-t|--max-true-peak
pelarion-cli -j |
pelarion-cli --graph-size |
pelarion-cli --graphs takes/|takes/sub
pelarion-cli takes/|takes/B.WAV takes/a.wav takes/sub
pelarion-cli -r takes/s|takes/sub
CASES
exit $failed
