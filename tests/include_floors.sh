#!/usr/bin/env bash
# Fails when an include runs upward (app -> output -> stats -> input) or when a header of
# output/ or stats/ pulls in the line reading, which would tie every user of it to the reader.
set -euo pipefail
src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)}
declare -A rank=([input]=0 [stats]=1 [output]=2 [app]=3)
status=0
while IFS= read -r file; do
  floor=${file#"$src"/}
  floor=${floor%%/*}
  while IFS= read -r target; do
    to=${target%%/*}
    [[ -n ${rank[$to]:-} ]] || continue
    if (( rank[$to] > rank[$floor] )); then
      echo "upward include: ${file#"$src"/} includes $target"
      status=1
    fi
    if [[ $file == *.h && ( $floor == output || $floor == stats ) &&
          ( $target == input/line_reader.h || $target == input/record_splitter.h ) ]]; then
      echo "header pulls in the reader: ${file#"$src"/} includes $target"
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cc')
exit $status
