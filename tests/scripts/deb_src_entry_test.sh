#!/usr/bin/env bash
# The apt source entry for Allegro's sources comes from the machine's own archive: cases of
# one-line and deb822 sources, each with the entry expected.
set -euo pipefail
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/deb-src-entry.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# check NAME EXPECTED (reads the machine's etc/ from $work/NAME)
check() {
    local got
    got=$("$script" "$work/$1")
    if [ "$got" != "$2" ]; then
        echo "FAIL $1: expected" >&2
        printf '%s\n' "$2" >&2
        echo "--- got" >&2
        printf '%s\n' "$got" >&2
        failed=1
    else
        echo "ok $1"
    fi
}

machine() {
    mkdir -p "$work/$1/etc/apt/sources.list.d"
    echo 'VERSION_CODENAME=bookworm' >"$work/$1/etc/os-release"
}

# A mirror in the one-line form, with a signing key as an option; security and another
# release are left out, and so is a third-party archive without the release's suite.
machine mirror-list
cat >"$work/mirror-list/etc/apt/sources.list" <<'LIST'
# the local mirror
deb [arch=amd64 signed-by=/etc/apt/keyrings/mirror.gpg] http://mirror.example/debian bookworm main contrib
deb [arch=amd64 signed-by=/etc/apt/keyrings/mirror.gpg] http://mirror.example/debian bookworm-updates main
deb http://mirror.example/debian-security bookworm-security main
deb http://mirror.example/debian trixie main
LIST
echo 'deb https://apt.example/node nodistro main' >"$work/mirror-list/etc/apt/sources.list.d/node.list"
check mirror-list 'Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /etc/apt/keyrings/mirror.gpg'

# The deb822 form through a proxy, an inline key spanning lines; a disabled stanza and a
# stanza without main are left out.
machine proxy-deb822
cat >"$work/proxy-deb822/etc/apt/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
# through the proxy
URIs: http://proxy.internal:3142/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGNdeadbeef
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb
URIs: http://old.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: http://other.example/debian
Suites: bookworm
Components: non-free-firmware
SOURCES
check proxy-deb822 'Types: deb-src
URIs: http://proxy.internal:3142/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGNdeadbeef
 -----END PGP PUBLIC KEY BLOCK-----'

# Both forms naming one archive give one entry; a second archive gives a second.
machine both-forms
echo 'deb http://deb.debian.org/debian bookworm main' >"$work/both-forms/etc/apt/sources.list"
cat >"$work/both-forms/etc/apt/sources.list.d/extra.sources" <<'SOURCES'
Types: deb deb-src
URIs: http://deb.debian.org/debian http://second.example/debian
Suites: bookworm bookworm-updates
Components: main
Trusted: yes
SOURCES
check both-forms 'Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main

Types: deb-src
URIs: http://second.example/debian
Suites: bookworm bookworm-updates
Components: main
Trusted: yes'

# Nothing for the release: no entry at all.
machine none
echo 'deb http://deb.debian.org/debian-security bookworm-security main' >"$work/none/etc/apt/sources.list"
check none ''

exit "$failed"
