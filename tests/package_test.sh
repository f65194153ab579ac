#!/usr/bin/env bash
# Makes the four Debian packages from the host and cross builds and checks them: no warning while
# they are made, lintian, the control fields, the file list, the installed README's links, the
# program's ELF header, and a run of the packaged program on the sample log (under qemu-user for
# the other platforms) against the host build's run. --native must make the same amd64 package,
# and pick each other machine's architecture from dpkg. As root it also installs the amd64
# package, runs the installed program and removes the package again.
#
#   bash tests/package_test.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/tests/sample_run.sh"
sample=$root/examples/sample.log
built=$root/build/linkstat
version=$(sed -n 's/^project(linkstat VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-package-XXXXXX")
installed_here=
cleanup() {
    # The machine is left as it was found, also when a check failed half-way.
    [[ -z $installed_here ]] || dpkg -r linkstat >/dev/null || echo "package test: dpkg -r failed"
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "package test: $*"
    exit 1
}

# What every package installs; its directories follow from it.
files=(
    /usr/bin/linkstat
    /usr/share/doc/linkstat/README.md.gz
    /usr/share/doc/linkstat/changelog.gz
    /usr/share/doc/linkstat/copyright
    /usr/share/doc/linkstat/examples/sample.log
    /usr/share/man/man1/linkstat.1.gz
)
expected_paths=$( (
    echo /.
    for f in "${files[@]}"; do
        while [[ $f != / ]]; do
            echo "$f"
            f=$(dirname "$f")
        done
    done
) | sort -u)

# Our licence and every one kept beside third-party code.
licences=()
[[ ! -d $root/third_party ]] ||
    mapfile -t licences < <(find "$root/third_party" -type f \( -iname '*licen[cs]e*' -o -iname '*copying*' \))

# The installed README in DOC: its users' part of the source README, every link and picture in
# it a file that the package holds (or a place within it), and no mention of the source tree's
# picture, sample run or midnight log, which the package does not hold.
readme_links() {
    local doc=$1 readme target
    readme=$(zcat "$doc/README.md.gz")
    [[ $readme == "$(sed -n '1,/^## Install$/p' "$root/README.md" | grep -v 'docs/report.png')"* ]] ||
        { echo "not the source README's beginning"; return 1; }
    while read -r target; do
        [[ $target == \#* || -e $doc/$target ]] || { echo "a link to $target"; return 1; }
    done < <(grep -o '\]([^)]*)' <<<"$readme" | sed 's/^](//; s/)$//')
    ! grep -n 'report\.png\|run_sample\.sh\|midnight' <<<"$readme" ||
        { echo "the lines above name files the package does not hold"; return 1; }
}

bash "$root/packaging/make_debs.sh" "$scratch/debs" >/dev/null 2>"$scratch/warnings" ||
    fail "make_debs failed: $(cat "$scratch/warnings")"
[[ ! -s $scratch/warnings ]] || fail "making the packages warned:"$'\n'"$(cat "$scratch/warnings")"
debs=("$scratch"/debs/*.deb)
[[ ${#debs[@]} == 4 ]] || fail "made ${debs[*]}"

echo "== --native: the amd64 package alone, the same bytes"
bash "$root/packaging/make_debs.sh" --native "$scratch/native" >/dev/null
[[ $(cd "$scratch/native" && echo *.deb) == "linkstat_${version}_amd64.deb" ]] ||
    fail "--native made $(ls "$scratch/native")"
cmp "$scratch/native/linkstat_${version}_amd64.deb" "$scratch/debs/linkstat_${version}_amd64.deb" ||
    fail "--native made another amd64 package"

# On another machine dpkg names its architecture; here a stand-in dpkg says it, and the build/
# of this machine must be refused as another machine's program.
echo "== --native picks the machine's architecture"
mkdir "$scratch/fake"
printf '%s\n' '#!/bin/sh' \
    '[ "$1" = --print-architecture ] && { echo "$FAKE_ARCH"; exit 0; }' \
    'exec /usr/bin/dpkg "$@"' >"$scratch/fake/dpkg"
chmod +x "$scratch/fake/dpkg"
picks=(
    "--native|arm64|build/linkstat is not a program for arm64 (aarch64-linux-gnu)"
    "--native|armhf|build/linkstat is not a program for armhf (arm-linux-gnueabihf)"
    "--native|s390x|build/linkstat is not a program for s390x (s390x-linux-gnu)"
    "--native|riscv64|no package for this machine's architecture, riscv64"
    "|arm64|the four packages are made on an amd64 host; here, use --native"
)
for pick in "${picks[@]}"; do
    IFS='|' read -r option arch message <<<"$pick"
    status=0
    said=$(FAKE_ARCH=$arch PATH=$scratch/fake:$PATH bash "$root/packaging/make_debs.sh" \
        $option "$scratch/picked-$arch" 2>&1 >/dev/null) || status=$?
    [[ $status == 1 && $said == "make_debs: "*"$message" ]] ||
        fail "$option on $arch: status $status, said: $said"
    [[ -z $(ls -A "$scratch/picked-$arch" 2>/dev/null) ]] || fail "$option on $arch made a package"
done

echo "== lintian on the four packages"
lintian --fail-on error,warning "${debs[@]}" || fail "lintian found errors or warnings"

run_sample "$scratch/host" "$sample" "$built" || fail "the host build's run failed"

# Each platform: its Debian architecture, the emulator that runs it (none on the host), and
# what readelf -h says of its program's class, byte order and machine.
platforms=(
    "amd64|||ELF64|little endian|Advanced Micro Devices X86-64"
    "arm64|qemu-aarch64|aarch64-linux-gnu|ELF64|little endian|AArch64"
    "armhf|qemu-arm|arm-linux-gnueabihf|ELF32|little endian|ARM"
    "s390x|qemu-s390x|s390x-linux-gnu|ELF64|big endian|IBM S/390"
)
for platform in "${platforms[@]}"; do
    IFS='|' read -r arch qemu triple class order machine <<<"$platform"
    deb=$scratch/debs/linkstat_${version}_$arch.deb
    [[ -f $deb ]] || fail "no $deb"
    echo "== the $arch package"
    [[ $(dpkg-deb -f "$deb" Package Version Architecture Suggests Section) == \
        $'Package: linkstat\nVersion: '"$version"$'\nArchitecture: '"$arch"$'\nSuggests: gnuplot\nSection: hamradio' ]] ||
        fail "$arch: control fields"$'\n'"$(dpkg-deb -I "$deb")"
    description=$(dpkg-deb -f "$deb" Description)
    [[ $description == *--html*page* && $description == *--csv*table* ]] ||
        fail "$arch: the description names no page or table: $description"
    depends=$(dpkg-deb -f "$deb" Depends)
    [[ $depends =~ ^libc6\ \(\>=\ 2\.[0-9]+\)$ ]] || fail "$arch: Depends: $depends"
    listed=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||; s|^$|/.|' | sort)
    [[ $listed == "$expected_paths" ]] || fail "$arch: the package holds"$'\n'"$listed"

    tree=$scratch/$arch
    dpkg-deb -x "$deb" "$tree"
    program=$tree/usr/bin/linkstat
    header=$(readelf -h "$program")
    for fact in "Class: *$class" "Data: .*$order" "Machine: *$machine\$"; do
        grep -q "$fact" <<<"$header" || fail "$arch: the program's ELF header has no $fact"$'\n'"$header"
    done
    [[ $arch != armhf ]] || grep -q 'hard-float ABI' <<<"$header" || fail "armhf: not hard-float"
    ! readelf -S "$program" | grep -q '\.symtab' || fail "$arch: the program is not stripped"
    # The test build's knobs stay out of what ships.
    ! grep -q LINKSTAT_BLOCK_BYTES "$program" || fail "$arch: the program reads a test knob"
    zcat "$tree/usr/share/man/man1/linkstat.1.gz" | cmp - "$root/docs/linkstat.1" ||
        fail "$arch: another man page"
    readme_links "$tree/usr/share/doc/linkstat" || fail "$arch: the installed README's links"
    cmp "$tree/usr/share/doc/linkstat/examples/sample.log" "$sample" || fail "$arch: another sample"
    copyright=$(cat "$tree/usr/share/doc/linkstat/copyright")
    for licence in "$root/LICENSE" "${licences[@]}"; do
        [[ $copyright == *"$(cat "$licence")"* ]] || fail "$arch: the copyright file lacks $licence"
    done
    [[ $(zcat "$tree/usr/share/doc/linkstat/changelog.gz" | head -1) == \
        "linkstat ($version) unstable; urgency=medium" ]] || fail "$arch: the changelog's first line"

    emulator=()
    [[ -z $qemu ]] || emulator=("$qemu" -L "/usr/$triple")
    [[ $("${emulator[@]}" "$program" --version) == $("$built" --version) ]] ||
        fail "$arch: --version differs"
    run_sample "$scratch/run-$arch" "$sample" "${emulator[@]}" "$program" || fail "$arch: the run failed"
    same_run "$scratch/host" "$scratch/run-$arch" || fail "$arch: the packaged program wrote other bytes"
done

if [[ $(id -u) != 0 ]]; then
    echo "== (not root: the amd64 package is not installed)"
    exit 0
fi
echo "== the amd64 package installed, run and removed"
if dpkg-query -W linkstat >/dev/null 2>&1 || [[ -e /usr/bin/linkstat ]]; then
    fail "linkstat is already on this machine; the test leaves it alone"
fi
installed_here=yes
dpkg -i "$scratch/debs/linkstat_${version}_amd64.deb" >/dev/null
[[ $(dpkg -L linkstat | sort) == "$expected_paths" ]] ||
    fail "dpkg -L linkstat lists"$'\n'"$(dpkg -L linkstat)"
[[ $(/usr/bin/linkstat --version) == $("$built" --version) ]] || fail "installed --version differs"
run_sample "$scratch/installed" "$sample" /usr/bin/linkstat || fail "the installed program's run failed"
same_run "$scratch/host" "$scratch/installed" || fail "the installed program wrote other bytes"

dpkg -r linkstat >/dev/null
installed_here=
! dpkg-query -W -f='${db:Status-Status}\n' linkstat 2>/dev/null | grep -qv '^not-installed$' ||
    fail "linkstat is still known to dpkg after dpkg -r"
for path in "${files[@]}" /usr/share/doc/linkstat; do
    [[ ! -e $path ]] || fail "$path is left after dpkg -r"
done
