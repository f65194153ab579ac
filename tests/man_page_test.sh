#!/usr/bin/env bash
# Renders the manual page with every groff warning on; any warning fails the test.
set -euo pipefail
page=$1
command -v groff >/dev/null || { echo "groff is missing (apt-get install groff-base)"; exit 1; }
# The default device, then the terminal's that man uses.
warnings=$(groff -man -ww -z "$page" 2>&1; groff -man -ww -z -Tutf8 "$page" 2>&1)
if [[ -n $warnings ]]; then
    echo "$warnings"
    exit 1
fi
