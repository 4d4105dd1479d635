# Sourced by the scripts that compare captured sound with a render: prints raw 16-bit stereo
# samples one 32-bit frame a line (hex), from the first frame that is not silent. A device plays
# silence of its own before the song starts, so leading silence is left out of both sides.
sound_frames() {
    od -An -v -tx4 -w4 "$1" | awk 'started || $1 != "00000000" { started = 1; print $1 }'
}
