#!/usr/bin/env bash
# Builds the Debian packages linkstat_VERSION_ARCH.deb for amd64, arm64, armhf and s390x from the
# host build (build/) and the cross builds of tests/cross.sh (build-ARCH/), configuring whichever
# build is missing; in each it builds the program that cmake --install installs too:
#
#   bash packaging/make_debs.sh [OUTDIR]     (default build-deb/)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-deb}" && cd "${1:-$root/build-deb}" && pwd)
maintainer='The linkstat authors <linkstat@example.org>'

fail() {
    echo "make_debs: $*" >&2
    exit 1
}

# The version lives in project() alone; the changelog's newest entry must be that version.
version=$(sed -n 's/^project(linkstat VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
read -r newest date < <(sed -n 's/^## \[\([^]]*\)\] - \([0-9-]*\)$/\1 \2/p' "$root/CHANGELOG.md")
[[ -n $version && $newest == "$version" ]] ||
    fail "CHANGELOG.md's newest entry is ${newest:-missing}, the project's version $version"
# Every file carries the release date, so that a package is the same bytes whenever it is made.
SOURCE_DATE_EPOCH=$(date -u -d "$date" +%s)
export SOURCE_DATE_EPOCH

# CHANGELOG.md in Debian's changelog form: one entry per version, each item a starred paragraph.
debian_changelog() {
    tr -d '`' <"$root/CHANGELOG.md" | awk -v maintainer="$maintainer" '
        function flush() {
            if (item == "") return
            line = "  *"
            n = split(item, words, " ")
            for (i = 1; i <= n; i++) {
                if (length(line) + 1 + length(words[i]) > 78) { print line; line = "   " }
                line = line " " words[i]
            }
            print line
            item = ""
        }
        function close_entry() {
            flush()
            if (entry) { print ""; print " -- " maintainer "  " stamp; print "" }
        }
        /^## \[/ {
            close_entry()
            entry = 1
            version = $2; gsub(/[][]/, "", version)
            when = "date -u -R -d " $4
            when | getline stamp
            close(when)
            print "linkstat (" version ") unstable; urgency=medium"
            print ""
            next
        }
        !entry { next }
        /^- / { flush(); item = substr($0, 3); next }
        /^  +[^ ]/ && item != "" { sub(/^ +/, ""); item = item " " $0; next }
        /^$/ { flush() }
        END { close_entry() }
    ' | sed '$d'
}

# Debian's copyright file: ours, then each licence kept beside third-party code.
copyright() {
    echo "linkstat: statistics of CLOVER HF link status logs."
    echo
    cat "$root/LICENSE"
    local licence
    while read -r licence; do
        printf '\n%s:\n\n' "${licence#"$root"/}"
        cat "$licence"
    done < <(third_party_licences)
}

third_party_licences() {
    [[ ! -d $root/third_party ]] ||
        find "$root/third_party" -type f \( -iname '*licen[cs]e*' -o -iname '*copying*' \) | sort
}

# The C++ runtime is linked into the packaged program, so it must need the C library alone (Boost is
# headers only and never a runtime need); dpkg-shlibdeps says from which version on.
depends() {
    local work=$1 arch=$2 triple=$3 libs=() needs
    [[ $arch == amd64 ]] || libs=(-l"/usr/$triple/lib")
    needs=$(cd "$work" && dpkg-shlibdeps -O "${libs[@]}" debian/linkstat/usr/bin/linkstat)
    needs=${needs#shlibs:Depends=}
    # The cross compilers' libraries name their package with the architecture.
    needs=${needs//:$arch/}
    [[ $needs =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]] ||
        fail "the $arch program needs more than the C library: $needs"
    echo "$needs"
}

control() {
    local arch=$1 depends=$2 size=$3
    cat <<EOF
Package: linkstat
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Section: hamradio
Priority: optional
Description: statistics and plots of CLOVER HF link status logs
 linkstat reads the status log of a CLOVER HF data link, which holds the
 reports of both link ends mixed, one per line. It writes a summary of each
 end (the number of reports; mean and standard deviation of bias,
 throughput, SNR, frequency offset, phase, error-correction load and power;
 the best throughput and SNR; the use of each modulation), one data file per
 end, and gnuplot scripts that plot them against the time of day.
EOF
}

package() {
    local arch=$1 build=$2 triple=$3 toolchain=$4
    if [[ ! -f $build/CMakeCache.txt ]]; then
        local cross=()
        [[ -z $toolchain ]] || cross=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$toolchain.cmake")
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "${cross[@]}" >/dev/null
    fi
    cmake --build "$build" -j "$(nproc)" --target linkstat >/dev/null

    local work=$scratch/$arch
    local stage=$work/debian/linkstat doc=$work/debian/linkstat/usr/share/doc/linkstat
    mkdir -p "$work/debian"
    printf 'Source: linkstat\n\nPackage: linkstat\nArchitecture: any\n' >"$work/debian/control"
    install -d -m 0755 "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/share/man/man1" "$doc/examples"
    "$triple-strip" --remove-section=.comment --remove-section=.note -o "$stage/usr/bin/linkstat" \
        "$build/linkstat"
    chmod 0755 "$stage/usr/bin/linkstat"
    gzip -9n <"$root/docs/linkstat.1" >"$stage/usr/share/man/man1/linkstat.1.gz"
    gzip -9n <"$root/README.md" >"$doc/README.md.gz"
    debian_changelog | gzip -9n >"$doc/changelog.gz"
    copyright >"$doc/copyright"
    install -m 0644 "$root/examples/sample.log" "$doc/examples/sample.log"
    find "$stage/usr" -type f ! -path '*/bin/*' -exec chmod 0644 {} +

    local size
    size=$(du -sk --apparent-size --exclude=DEBIAN "$stage" | cut -f1)
    control "$arch" "$(depends "$work" "$arch" "$triple")" "$size" >"$stage/DEBIAN/control"
    (cd "$stage" && find usr -type f | sort | xargs md5sum) >"$stage/DEBIAN/md5sums"
    chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
    find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    dpkg-deb --root-owner-group --build "$stage" "$out/linkstat_${version}_$arch.deb" >/dev/null
    echo "$out/linkstat_${version}_$arch.deb"
}

[[ $(dpkg --print-architecture) == amd64 ]] || fail "the packages are made on an amd64 host"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-deb-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
umask 022
package amd64 "$root/build" x86_64-linux-gnu ""
package arm64 "$root/build-aarch64" aarch64-linux-gnu aarch64
package armhf "$root/build-armhf" arm-linux-gnueabihf armhf
package s390x "$root/build-s390x" s390x-linux-gnu s390x
