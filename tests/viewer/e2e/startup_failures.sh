#!/usr/bin/env bash
# Every way the start-up can fail gives its own text and exit code: a song that does not load
# ends quietly with 0 before any window; every later failure shows its message and ends with
# -1 (255). Messages go through the library's message function; with no message-box program on
# the PATH it prints them.
source "$(dirname "$0")/common.sh"
need_data summer.xm demo2.dat ReadMe.txt
export SDL_AUDIODRIVER=dummy
yolka="$bin/yolka"
timeout=$(command -v timeout)

# Runs the greeting in a folder with no message-box program reachable; sets out and code.
run_in() {
    local dir=$1
    code=0
    out=$(cd "$dir" && PATH=/nonexistent "$timeout" 60 "$yolka" 2>&1) || code=$?
}
expect() {
    local what=$1 text=$2 want_code=$3
    [ "$code" = "$want_code" ] || fail "$what: exit code $code, expected $want_code (output: $out)"
    [ "$out" = "$text" ] || fail "$what: printed '$out', expected '$text'"
    pass "$what"
}

# Before any window: the song.
(
    unset DISPLAY
    run_in "$(run_dir no_song demo2.dat ReadMe.txt)"
    expect "no summer.xm" "Error loading song" 0
    dir=$(run_dir not_xm demo2.dat ReadMe.txt)
    cp "$bin/ReadMe.txt" "$dir/summer.xm"
    run_in "$dir"
    expect "summer.xm that is not an XM module" "Error loading song" 0
    run_in "$(run_dir no_display summer.xm demo2.dat ReadMe.txt)"
    expect "no display" "Cannot set any graphic mode!" 255
    export DISPLAY=:4093  # no server there
    run_in "$work/no_display"
    expect "a display that does not answer" "Cannot set any graphic mode!" 255
)

start_display
run_in "$(run_dir no_datafile summer.xm ReadMe.txt)"
expect "no demo2.dat" "Cannot open readme.dat" 255
run_in "$(run_dir no_readme summer.xm demo2.dat)"
expect "no ReadMe.txt" "Cannot open ReadMe.txt for reading" 255

# Datafiles short of objects or with an object of the wrong kind, packed by our packer.
[ -x "$bin/datafile_of_kinds" ] || skip "datafile_of_kinds is not built"
# Builds a datafile from kinds (FONT, BMP, PAL or DATA), in order, into the named folder.
make_datafile() {
    local dir=$1
    shift
    "$bin/datafile_of_kinds" "$dir/demo2.dat" "$@"
}
check_datafile() {
    local what=$1 message=$2
    shift 2
    local dir
    dir=$(run_dir "dat_$what" summer.xm ReadMe.txt)
    make_datafile "$dir" "$@"
    run_in "$dir"
    expect "datafile $what" "$message" 255
}
check_datafile "with one font only" "Cannot load title.pcx" FONT
check_datafile "with a picture as object 0" "Cannot load intro.mod!" BMP
check_datafile "with a font as object 7" "Cannot load vantoro4.tga" FONT FONT PAL BMP BMP FONT FONT FONT BMP
check_datafile "with a font as object 4" "Cannot load hny.pcx" FONT FONT PAL BMP FONT FONT FONT BMP BMP
check_datafile "with a font as the sheet" "Cannot load font3.pcx" FONT FONT PAL FONT BMP FONT FONT BMP BMP
check_datafile "with a picture as object 6" "Cannot load rusfont3.pcx" FONT FONT PAL BMP BMP FONT BMP BMP BMP
check_datafile "with a picture as object 5" "Cannot load rusfont.pcx" FONT FONT PAL BMP BMP BMP FONT BMP BMP
check_datafile "with a picture as object 1" "Cannot load ex03.pcx" FONT BMP PAL BMP BMP FONT FONT BMP BMP
# A tenth object is a card's texts, or the data is broken.
check_datafile "with a picture after the nine" "Cannot load the card's texts" \
    FONT FONT PAL BMP BMP FONT FONT BMP BMP BMP
check_datafile "with other data after the nine" "Cannot load the card's texts" \
    FONT FONT PAL BMP BMP FONT FONT BMP BMP DATA
