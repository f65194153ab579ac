#!/usr/bin/env bash
# Builds the Debian packages linkstat_VERSION_ARCH.deb. On an amd64 host it makes all four
# (amd64, arm64, armhf, s390x) from the host build (build/) and the cross builds of
# tests/cross.sh (build-ARCH/); with --native it makes the one package of the machine it runs on
# (amd64, arm64, armhf or s390x) from a native build in build/, with no cross compiler. Whichever
# build is missing is configured; in each it builds the program that cmake --install installs too:
#
#   bash packaging/make_debs.sh [--native] [OUTDIR]     (default build-deb/)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
native=
if [[ ${1:-} == --native ]]; then
    native=yes
    shift
fi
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
        # An entry not yet released (no date) is not a version of the package.
        /^## \[/ && NF < 4 { close_entry(); entry = 0; next }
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
    [[ $arch == "$host" ]] || libs=(-l"/usr/$triple/lib")
    needs=$(cd "$work" && dpkg-shlibdeps -O "${libs[@]}" debian/linkstat/usr/bin/linkstat)
    needs=${needs#shlibs:Depends=}
    # The cross compilers' libraries name their package with the architecture.
    needs=${needs//:$arch/}
    [[ $needs =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]] ||
        fail "the $arch program needs more than the C library: $needs"
    echo "$needs"
}

# The README as the package holds it: the part for users, before the source tree's own sections,
# with every link to a file that the package does not hold reduced to its text and every such
# picture left out.
package_readme() {
    local doc=$1
    sed '/^<!-- The package.s README ends here/,$d' "$root/README.md" |
        DOC=$doc perl -ne '
            s{(!?)\[([^\]]*)\]\(([^)#:][^):]*)\)}{-e "$ENV{DOC}/$3" ? $& : ($1 ? "\0" : $2)}ge;
            print unless /^\0\s*$/;'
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
Suggests: gnuplot
Section: hamradio
Priority: optional
Description: statistics and plots of CLOVER HF link status logs
 linkstat reads the status log of a CLOVER HF data link, which holds the
 reports of both link ends mixed, one per line. It writes a summary of each
 end (the number of reports; mean and standard deviation of bias,
 throughput, SNR, frequency offset, phase, error-correction load and power;
 the best throughput and SNR; the use of each modulation), one data file per
 end, and gnuplot scripts that plot them against the time of day.
 .
 With --html it also writes a report page with the summary and charts of
 both ends, which any browser opens offline; with --csv it writes one CSV
 table of many logs, two rows per log, on standard output.
EOF
}

package() {
    local arch=$1 build=$2 triple=$3 toolchain=$4 machine=$5
    if [[ ! -f $build/CMakeCache.txt ]]; then
        local cross=()
        [[ -z $toolchain ]] || cross=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$toolchain.cmake")
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "${cross[@]}" >/dev/null
    fi
    cmake --build "$build" -j "$(nproc)" --target linkstat >/dev/null
    # A build/ made elsewhere, or copied from another machine, holds another machine's program.
    [[ $(elf_machine "$build/linkstat") == "$machine" ]] ||
        fail "$build/linkstat is not a program for $arch ($triple)"

    local work=$scratch/$arch
    local stage=$work/debian/linkstat doc=$work/debian/linkstat/usr/share/doc/linkstat
    mkdir -p "$work/debian"
    printf 'Source: linkstat\n\nPackage: linkstat\nArchitecture: any\n' >"$work/debian/control"
    install -d -m 0755 "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/share/man/man1" "$doc/examples"
    "$triple-strip" --remove-section=.comment --remove-section=.note -o "$stage/usr/bin/linkstat" \
        "$build/linkstat"
    chmod 0755 "$stage/usr/bin/linkstat"
    gzip -9n <"$root/docs/linkstat.1" >"$stage/usr/share/man/man1/linkstat.1.gz"
    debian_changelog | gzip -9n >"$doc/changelog.gz"
    copyright >"$doc/copyright"
    install -m 0644 "$root/examples/sample.log" "$doc/examples/sample.log"
    package_readme "$doc" | gzip -9n >"$doc/README.md.gz"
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

# Each package: its Debian architecture, the GNU triple of its tools and the cross toolchain of
# tests/cross.sh that builds it on another machine.
# Then the ELF machine number that its program must carry.
platforms=(
    "amd64 x86_64-linux-gnu - 62"
    "arm64 aarch64-linux-gnu aarch64 183"
    "armhf arm-linux-gnueabihf armhf 40"
    "s390x s390x-linux-gnu s390x 22"
)

# The package of one platform: natively in build/ on a machine of its own architecture, else
# cross-built in build-TOOLCHAIN/.
package_platform() {
    local arch triple toolchain machine
    read -r arch triple toolchain machine <<<"$1"
    if [[ $arch == "$host" ]]; then
        package "$arch" "$root/build" "$triple" "" "$machine"
    else
        package "$arch" "$root/build-$toolchain" "$triple" "$toolchain" "$machine"
    fi
}

# The e_machine field of an ELF file's header, in the byte order that the header says.
elf_machine() {
    local bytes
    read -r -a bytes < <(od -An -tu1 -N20 -w20 "$1")
    if [[ ${bytes[5]} == 2 ]]; then
        echo $((bytes[18] * 256 + bytes[19]))
    else
        echo $((bytes[19] * 256 + bytes[18]))
    fi
}

host=$(dpkg --print-architecture)
chosen=()
for platform in "${platforms[@]}"; do
    [[ -n $native && ${platform%% *} != "$host" ]] || chosen+=("$platform")
done
if [[ -n $native ]]; then
    [[ ${#chosen[@]} == 1 ]] || fail "no package for this machine's architecture, $host"
else
    [[ $host == amd64 ]] || fail "the four packages are made on an amd64 host; here, use --native"
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-deb-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
umask 022
for platform in "${chosen[@]}"; do
    package_platform "$platform"
done
