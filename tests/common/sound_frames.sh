# Sourced by the scripts that compare captured sound with a render. A device plays silence of its
# own before the song starts, so leading silence is left out of both sides.

# Raw 16-bit stereo samples one 32-bit frame a line (hex), from the first frame that is not silent.
sound_frames() {
    od -An -v -tx4 -w4 "$1" | awk 'started || $1 != "00000000" { started = 1; print $1 }'
}

# Prints how many frames of sound the raw file PART holds; succeeds when they are the first
# frames of sound of the raw file WHOLE.
sound_begins() {  # PART WHOLE
    local part whole frames same=0
    part=$(mktemp)
    whole=$(mktemp)
    sound_frames "$1" >"$part"
    sound_frames "$2" >"$whole"
    frames=$(wc -l <"$part")
    echo "$frames"
    head -n "$frames" "$whole" | cmp -s - "$part" || same=1
    rm -f "$part" "$whole"
    return "$same"
}
