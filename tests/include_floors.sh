#!/usr/bin/env bash
# Fails when an include runs upward (app -> output -> stats -> input -> platform), when a header
# of output/ or stats/ pulls in the line reading, which would tie every user of it to the reader,
# when a file of the program outside platform/ includes a system's own header, or when
# platform/ includes anything of ours outside it, or when one mode's driver includes another's
# or reads a log but through the session reader.
set -euo pipefail
src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)}
declare -A rank=([platform]=0 [input]=1 [stats]=2 [output]=3 [app]=4)
# The headers of POSIX and Win32 (the C++ standard library's are fine everywhere).
system_header='^(unistd|fcntl|signal|sched|poll|termios|dirent|pthread|dlfcn|windows|winbase|io|direct|process|share|shellapi|winnt|fileapi|handleapi|synchapi|processthreadsapi|errno|stdio|stdlib|string|time|limits)\.h$|^(sys|linux|asm|arpa|netinet)/'
# The modes' drivers are peers over app/session_reader.
driver='^app/(run|csv_run|site_run)\.(h|cc)$'
reading='^(app/(run|csv_run|site_run|record_pass|block_pass)|input/line_reader)\.h$'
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
    own=${file#"$src"/}
    if [[ $own =~ $driver && $target =~ $reading && $target != "${own%.*}.h" ]]; then
      echo "a mode's driver reads past the session reader: $own includes $target"
      status=1
    fi
    if [[ $floor == platform && $to != platform ]]; then
      echo "the platform floor includes one of ours: ${file#"$src"/} includes $target"
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  # Unit tests of the POSIX-only behaviour may reach the system to set up what they test.
  [[ $floor == platform || $file == *_test.cc ]] && continue
  while IFS= read -r header; do
    if [[ $header =~ $system_header ]]; then
      echo "system header outside the platform floor: ${file#"$src"/} includes <$header>"
      status=1
    fi
  done < <(sed -n 's/^#include <\([^>]*\)>.*/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cc')
exit $status
