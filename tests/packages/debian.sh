#!/usr/bin/env bash
# The Debian packages in DIST as the field checks and uses them. lintian finds no error and no
# warning in any of the four; appstreamcli none in the greeting's AppStream metadata, and it
# makes of it the catalogue entry a software centre shows, with icons. On a clean Debian 12 the
# four install together with apt-get, which fetches what they depend on; installed_checks.sh
# then tries the tools, the man pages, the library's C example and the greeting there; and
# removing them (with what was installed for them) leaves nothing behind.
#
# The clean system is a minimal Debian made by mmdebstrap in ROOT, with only what the checks
# themselves use (a C compiler, make, CMake, pkg-config, man). It is made once and kept; every
# run works on an overlay over it, so it stays as made, and what the run left is exactly what
# the overlay's upper folder holds.
#   tests/packages/debian.sh DIST ROOT SONG EXAMPLES-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" -eq 0 ] || exec sudo "$0" "$@"
dist=$(cd "${1:?folder of the packages}" && pwd)
root=$(realpath -m "${2:?folder of the clean system}")
song=$(realpath "${3:?song}")
examples=$(cd "${4:?folder of the C examples}" && pwd)
packages=(libyolka1 libyolka-dev yolka-tools yolka)
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
pass() { echo "ok: $*"; }

# Inside a mount namespace of its own (below): the overlay and what is mounted in it end with it.
if [ "${YOLKA_CLEAN_SYSTEM:-}" = inside ]; then
    run=$YOLKA_RUN
    system=$run/merged
    mount -t overlay overlay -o "lowerdir=$root,upperdir=$run/upper,workdir=$run/work" "$system"
    mount -t proc proc "$system/proc"
    mount -t tmpfs tmpfs "$system/tmp"
    cp /etc/resolv.conf "$system/etc/resolv.conf"
    mkdir "$system/tmp/check"
    cp "$here/installed_checks.sh" "$here/../common/sound_frames.sh" "$song" "$system/tmp/check/"
    cp -r "$examples" "$system/tmp/check/examples"
    debs=()
    for package in "${packages[@]}"; do
        cp "$dist/$package"_*.deb "$system/tmp/check/"
        debs+=("/tmp/check/$(cd "$system/tmp/check" && echo "$package"_*.deb)")
    done
    in_system() { chroot "$system" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
    apt=(env DEBIAN_FRONTEND=noninteractive timeout 900 apt-get -y -q -o APT::Install-Recommends=false)

    in_system apt-get -q update >"$run/update.log" 2>&1 || fail "apt-get update: $(tail -n 20 "$run/update.log")"
    in_system dpkg-query -W -f='${Package}\n' | sort >"$run/before.txt"
    in_system "${apt[@]}" install "${debs[@]}" >"$run/install.log" 2>&1 ||
        fail "installing the four together: $(tail -n 30 "$run/install.log")"
    for package in "${packages[@]}"; do
        status=$(in_system dpkg-query -W -f='${Status}' "$package")
        [ "$status" = "install ok installed" ] || fail "$package: $status"
    done
    pass "the four install together on a clean Debian 12 ($(grep -c '^Setting up' "$run/install.log") packages set up)"

    in_system bash /tmp/check/installed_checks.sh "$YOLKA_VERSION" \
        "/tmp/check/$(basename "$song")" /tmp/check/examples

    # Ours, and every package that came with them (apt's autoremove would keep those that a
    # package of the clean system suggests).
    in_system dpkg-query -W -f='${Package}\n' | sort | comm -13 "$run/before.txt" - >"$run/added.txt"
    mapfile -t added <"$run/added.txt"
    in_system "${apt[@]}" purge "${added[@]}" >"$run/remove.log" 2>&1 ||
        fail "removing them: $(tail -n 30 "$run/remove.log")"
    in_system dpkg-query -W -f='${Package}\n' | sort | cmp -s - "$run/before.txt" ||
        fail "the packages after removal are not those before"
    exit 0
fi

debs=()
for package in "${packages[@]}"; do
    found=("$dist/$package"_*_*.deb)
    [ -f "${found[0]}" ] && [ "${#found[@]}" = 1 ] || fail "not one $package package in $dist"
    debs+=("${found[0]}")
done
version=$(dpkg-deb -f "${debs[0]}" Version)
for deb in "${debs[@]}"; do
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$(basename "$deb") is not version $version"
done

lintian --fail-on error,warning "${debs[@]}" >"$dist/lintian.txt" 2>&1 ||
    fail "lintian: $(grep -v '^running with root' "$dist/lintian.txt")"
rm "$dist/lintian.txt"
pass "lintian finds no error or warning in ${packages[*]}"

# What a software centre's catalogue makes of the greeting's package: a component from its
# metadata and its desktop entry, with its icon.
greeting=$(mktemp -d)
dpkg-deb -x "${debs[3]}" "$greeting/root"
appstreamcli validate --no-net "$greeting"/root/usr/share/metainfo/*.metainfo.xml >"$greeting/says.txt" 2>&1 ||
    fail "appstreamcli validate: $(cat "$greeting/says.txt")"
appstreamcli compose --no-net --result-root="$greeting/out" --origin=yolka "$greeting/root" \
    >"$greeting/says.txt" 2>&1 || fail "appstreamcli compose: $(cat "$greeting/says.txt")"
zcat "$greeting"/out/usr/share/swcatalog/xml/yolka.xml.gz >"$greeting/catalogue.xml"
for want in '<launchable type="desktop-id">yolka.desktop</launchable>' '<category>Game</category>' \
    '<icon type="cached" width="64" height="64">' '<icon type="cached" width="128" height="128">'; do
    grep -qF "$want" "$greeting/catalogue.xml" || fail "the catalogue has no $want: $(cat "$greeting/catalogue.xml")"
done
rm -rf "$greeting"
pass "appstreamcli finds the AppStream metadata valid and makes a catalogue entry with icons of it"

recipe="bookworm apt gcc libc6-dev make cmake pkg-config man-db"
if [ "$(cat "$root/.recipe" 2>/dev/null)" != "$recipe" ]; then
    echo "Making a clean Debian 12 in $root (once; a few minutes)"
    rm -rf "$root" "$root.new"
    mmdebstrap --quiet --variant=apt --mode=root --format=directory --dpkgopt=force-unsafe-io \
        --include="$(echo "$recipe" | cut -d' ' -f3- | tr ' ' ,)" bookworm "$root.new" >"$root.log" 2>&1 ||
        fail "mmdebstrap: $(tail -n 20 "$root.log")"
    echo "$recipe" >"$root.new/.recipe"
    mv "$root.new" "$root"
    rm -f "$root.log"
fi

run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
mkdir "$run/upper" "$run/work" "$run/merged"
YOLKA_CLEAN_SYSTEM=inside YOLKA_RUN=$run YOLKA_VERSION=$version \
    unshare --mount --propagation private "$0" "$@"

# What the run changed in the clean system is in the overlay's upper folder: files, and folders
# the clean system did not have. Less the package manager's records, caches and logs and the
# library cache, nothing may be left, of ours or of what was installed for us.
left=$(cd "$run/upper" && find . -mindepth 1 -printf '%y %P\n' | while read -r type path; do
    [ "$type" = d ] && [ -d "$root/$path" ] || echo "$path"
done | grep -Ev '^(var/lib/(dpkg|apt)|var/cache/(apt|debconf|man|ldconfig)|var/log)(/|$)|^etc/(ld\.so\.cache|resolv\.conf)$' ||
    true)
[ -z "$left" ] || fail "left behind after removal: $left"
pass "removing them leaves none of their files, nor anything installed for them"
