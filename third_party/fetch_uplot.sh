#!/usr/bin/env bash
# Fetches one release of uPlot from the npm registry and puts the files that the report embeds
# into third_party/uplot/: the minified script, its style sheet and its licence.
# Usage: bash third_party/fetch_uplot.sh VERSION   (for example 1.6.32)
set -euo pipefail

version=${1:?usage: fetch_uplot.sh VERSION}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent "uplot@$version" >/dev/null)
tar -xzf "$work/uplot-$version.tgz" -C "$work"
mkdir -p "$here/uplot"
cp "$work/package/dist/uPlot.iife.min.js" "$work/package/dist/uPlot.min.css" \
   "$work/package/LICENSE" "$here/uplot/"
echo "$version" > "$here/uplot/VERSION"
echo "uPlot $version in $here/uplot"
