#!/usr/bin/env bash
# Prints an apt source entry (deb822) for the Debian source packages of this machine's release,
# taken from the archive its own apt sources already use, so that a machine behind a mirror or
# a proxy fetches sources the way it fetches packages. Reads both the one-line form
# (sources.list, *.list) and the deb822 form (*.sources). Prints nothing when no enabled "deb"
# entry serves the release's main component.
# scripts/deb-src-entry.sh [ROOT]   (ROOT: where etc/ is; / by default)
set -euo pipefail
root=${1:-}
codename=$(. "$root/etc/os-release" && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || exit 0
files=()
for f in "$root/etc/apt/sources.list" "$root"/etc/apt/sources.list.d/*.list \
    "$root"/etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
done
((${#files[@]})) || exit 0

awk -v codename="$codename" '
function reset() { types = ""; uris = ""; suites = ""; comps = ""; enabled = "yes"; trust = ""; field = "" }
function has(list, word,   n, i, a) {
    n = split(list, a, /[ \t]+/)
    for (i = 1; i <= n; i++) if (a[i] == word) return 1
    return 0
}
# Notes an archive that serves the release: its URI, the release suites it has, how to trust it.
function note(   n, i, a, key) {
    if (!has(types, "deb") || tolower(enabled) == "no" || !has(comps, "main")) return
    n = split(uris, a, /[ \t]+/)
    for (i = 1; i <= n; i++) {
        if (a[i] == "") continue
        key = a[i]
        if (!(key in trusts)) { order[++archives] = key; trusts[key] = trust }
        if (has(suites, codename)) base[key] = 1
        if (has(suites, codename "-updates")) updates[key] = 1
    }
}
FNR == 1 { if (deb822) note(); reset(); deb822 = FILENAME ~ /\.sources$/ }
!deb822 {
    sub(/#.*/, "")
    if ($1 != "deb") next
    rest = substr($0, index($0, "deb") + 3)
    options = ""
    if (match(rest, /^[ \t]*\[[^]]*\]/)) {
        options = substr(rest, RSTART + 1, RLENGTH - 1)
        rest = substr(rest, RSTART + RLENGTH)
    }
    n = split(rest, w, /[ \t]+/)
    j = 0
    for (i = 1; i <= n; i++) if (w[i] != "") word[++j] = w[i]
    if (j < 3) next
    reset()
    types = "deb"; uris = word[1]; suites = word[2]
    for (i = 3; i <= j; i++) comps = comps " " word[i]
    gsub(/[\[\]]/, " ", options)
    m = split(options, o, /[ \t]+/)
    for (i = 1; i <= m; i++) {
        if (o[i] ~ /^signed-by=/) trust = trust "Signed-By: " substr(o[i], 11) "\n"
        else if (o[i] == "trusted=yes") trust = trust "Trusted: yes\n"
    }
    note()
    next
}
/^[ \t]*#/ { next }
/^[ \t]*$/ { note(); reset(); next }
/^[ \t]/ {
    # A continuation line: of what is copied, only an inline signing key spans lines.
    if (field == "signed-by") trust = trust $0 "\n"
    next
}
{
    field = tolower(substr($0, 1, index($0, ":") - 1))
    value = substr($0, index($0, ":") + 1)
    sub(/^[ \t]+/, "", value); sub(/[ \t]+$/, "", value)
    if (field == "types") types = value
    else if (field == "uris") uris = value
    else if (field == "suites") suites = value
    else if (field == "components") comps = value
    else if (field == "enabled") enabled = value
    else if (field == "signed-by") trust = trust "Signed-By:" (value == "" ? "" : " " value) "\n"
    else if (field == "trusted") trust = trust "Trusted: " value "\n"
}
END {
    if (deb822) note()
    for (i = 1; i <= archives; i++) {
        key = order[i]
        if (!(key in base)) continue
        printf "%sTypes: deb-src\nURIs: %s\nSuites: %s%s\nComponents: main\n%s", \
            (printed++ ? "\n" : ""), key, codename, (key in updates ? " " codename "-updates" : ""), trusts[key]
    }
}' "${files[@]}"
