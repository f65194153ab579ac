#!/usr/bin/env bash
# Makes the Windows zip and installer and tests both under Wine (tests/cross.sh windows runs it,
# with WINEPREFIX set): the zip unpacked and its run_sample.bat run; the installer run silently,
# the installed program run from the user's PATH, then uninstalled, leaving nothing behind; an
# install made twice, and PATH entries that hold the installer's folder as a part, each left as
# they were; a PATH too long for the installer's strings left as it was; run_sample.bat alone,
# without the program; the sums and the winget manifest against the installer. Every run's files
# are the Linux build's, byte for byte, the date aside.
#
#   bash tests/windows_package_test.sh BUILD_DIR
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:?usage: tests/windows_package_test.sh BUILD_DIR}
wine=/usr/lib/wine/wine64
: "${WINEPREFIX:?WINEPREFIX must be set}"
export WINEDEBUG=-all
version=$(sed -n 's/^project(linkstat VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=linkstat-$version-windows-x86_64
scratch=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-windows-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "windows_package_test: $*" >&2
    exit 1
}

echo "== the Windows zip and installer"
bash "$root/packaging/make_windows.sh" "$build/packages" >/dev/null

# The Linux build's files for the sample with --html.
cmake --build "$root/build" --target linkstat >/dev/null 2>&1 ||
    { cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
      cmake --build "$root/build" --target linkstat >/dev/null; }
mkdir "$scratch/linux"
cp "$root/examples/sample.log" "$scratch/linux/"
(cd "$scratch/linux" && "$root/build/linkstat" --html sample.log >/dev/null)

# Compares the outputs in $1 with the Linux build's, the run's date aside: the summary's form
# and the page's ISO 8601 to the minute, which may have turned between the two runs.
undated() {
    sed -E -e 's/[0-9]{2}\.[0-9]{2}\.[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/DATE/' \
        -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}/DATE/' "$1"
}
same_as_linux() {
    local file
    for file in "$scratch"/linux/*; do
        file=$(basename "$file")
        cmp -s <(undated "$scratch/linux/$file") <(undated "$1/$file") ||
            fail "$1/$file is not the Linux build's"
    done
}

# The zip: the files it promises; run_sample.bat runs the sample (without opening the page).
mkdir "$scratch/zip"
(cd "$scratch/zip" && unzip -q "$build/packages/$name.zip")
unpacked=$scratch/zip/$name
listing=$(cd "$unpacked" && ls | tr '\n' ' ')
[[ $listing == "LICENSE-uPlot.txt LICENSE.txt README.txt linkstat.exe run_sample.bat sample.log " ]] ||
    fail "the zip holds $listing"
# The test build's knobs stay out of what ships.
! grep -q LINKSTAT_BLOCK_BYTES "$unpacked/linkstat.exe" || fail "linkstat.exe reads a test knob"
(cd "$unpacked" && "$wine" cmd /c run_sample.bat --no-open >/dev/null) || fail "run_sample.bat failed"
same_as_linux "$unpacked"
grep -q $'\r$' "$unpacked/README.txt" || fail "README.txt has no CR LF line ends"

# run_sample.bat alone, as Explorer extracts it from a zip opened as a folder: a word and a wait
# for a key, not a window that closes at once.
mkdir "$scratch/alone"
cp "$unpacked/run_sample.bat" "$scratch/alone/"
said=$(cd "$scratch/alone" && "$wine" cmd /c run_sample.bat --no-open </dev/null | tr -d '\r') &&
    fail "run_sample.bat without linkstat.exe succeeded"
[[ $said == "Extract the whole zip first"*$'\n'* && $said == *"Press any key"* ]] ||
    fail "run_sample.bat alone said: $said"

# The sums, and the winget manifest filled with this version and the installer's SHA-256.
(cd "$build/packages" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check"
[[ $(wc -l <"$build/packages/SHA256SUMS") == 2 ]] || fail "SHA256SUMS lists other than two files"
python3 - "$build/packages/winget" "$version" "$build/packages/$name-setup.exe" <<'PY' ||
import hashlib, pathlib, sys, yaml
folder, version, installer = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
docs = {p.name: yaml.safe_load(p.read_text()) for p in folder.glob("*.yaml")}
assert sorted(d["ManifestType"] for d in docs.values()) == ["defaultLocale", "installer", "version"]
for d in docs.values():
    assert d["PackageIdentifier"] == "linkstat.linkstat" and d["ManifestVersion"] == "1.6.0", d
    assert d["PackageVersion"] == version, d
    assert "@" not in str({k: v for k, v in d.items() if k != "Installers"}), d
setup = next(d for d in docs.values() if d["ManifestType"] == "installer")
assert setup["InstallerType"] == "nullsoft" and setup["Scope"] == "user", setup
sha = hashlib.sha256(open(installer, "rb").read()).hexdigest().upper()
assert [i["InstallerSha256"] for i in setup["Installers"]] == [sha], setup
assert [i["Architecture"] for i in setup["Installers"]] == ["x64"], setup
PY
    fail "the winget manifest does not match the installer"

# What the installer may touch: the user's files in the prefix, and the user's registry.
state() {
    (cd "$WINEPREFIX/drive_c/users" && find . -path ./\*/Temp -prune -o -print | sort)
    "$wine" reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' || true
    "$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\linkstat' \
        2>/dev/null | tr -d '\r' || true
}
# Runs the installer silently.
install_silently() {
    "$wine" "$1" /S
}
# Runs the uninstaller silently and waits for the copy of itself that it starts from the
# temporary folder, so that it can remove its own file, until that has removed the folder and
# ended.
uninstall_silently() {
    "$wine" "$installed/uninstall.exe" /S
    local waited=0
    while [[ -e $installed ]] || pgrep -f '~nsu[^ ]*Un\.exe' >/dev/null; do
        ((waited++ < 300)) || fail "the uninstaller never ended"
        sleep 0.1
    done
}
user_dir=$("$wine" cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')
installed=$("$wine" winepath -u "$user_dir\\Programs\\linkstat" | tr -d '\r')

before=$(state)
install_silently "$build/packages/$name-setup.exe"
[[ -x $installed/linkstat.exe && -f $installed/README.txt ]] || fail "nothing installed in $installed"
find "$WINEPREFIX/drive_c/users" -name 'linkstat README.lnk' | grep -q . ||
    fail "no README in the Start menu"
"$wine" reg query 'HKCU\Environment' /v Path | tr -d '\r' | grep -qF "$user_dir\\Programs\\linkstat" ||
    fail "the program is not on the user's PATH"
mkdir "$scratch/installed"
cp "$root/examples/sample.log" "$scratch/installed/"
(cd "$scratch/installed" && "$wine" cmd /c linkstat --html sample.log >/dev/null) ||
    fail "linkstat from the PATH failed"
same_as_linux "$scratch/installed"
uninstall_silently
[[ $(state) == "$before" ]] || fail "the uninstaller left something: $(diff <(echo "$before") <(state))"

# Installed twice, the folder is on the PATH once; entries that hold it as a part (an older copy's
# folder below it, the same name elsewhere) stay as they were through the install and the
# uninstall.
ours="$user_dir\\Programs\\linkstat"
others="C:\\Tools;$ours-old\\bin;C:\\linkstat\\bin"
"$wine" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$others" /f >/dev/null
before=$(state)
install_silently "$build/packages/$name-setup.exe"
install_silently "$build/packages/$name-setup.exe"
path_now=$("$wine" reg query 'HKCU\Environment' /v Path | tr -d '\r' | sed -n 's/.*REG_EXPAND_SZ *//p')
[[ $path_now == "$others;$ours" ]] || fail "installed twice, the PATH is $path_now"
uninstall_silently
[[ $(state) == "$before" ]] || fail "the uninstall changed: $(diff <(echo "$before") <(state))"
"$wine" reg delete 'HKCU\Environment' /v Path /f >/dev/null

# A PATH longer than the installer's 1,024-character strings is left whole.
long_path=$(printf 'C:\\tools\\%04d;' $(seq 1 100))
"$wine" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$long_path" /f >/dev/null
before=$(state)
install_silently "$build/packages/$name-setup.exe"
[[ -x $installed/linkstat.exe ]] || fail "nothing installed beside a long PATH"
[[ $("$wine" reg query 'HKCU\Environment' /v Path | tr -d '\r') == *"$long_path"* ]] ||
    fail "a long PATH was changed"
uninstall_silently
[[ $(state) == "$before" ]] || fail "the uninstaller left something beside a long PATH"
"$wine" reg delete 'HKCU\Environment' /v Path /f >/dev/null
echo "the zip and the installer work"
