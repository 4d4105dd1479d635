#!/usr/bin/env python3
# Subsets a DejaVu font to the characters the card's fields may hold: Windows-1251's printable
# characters (captions, the word under them, the year), and for the header and the initials
# (serif) Latin-1 and Latin Extended-A besides, as the card maker's check allows. Keeps the
# outlines' hinting and the 'kern' table that FreeType reads, so the letters are the whole
# font's. subset_font.py FONT sans|serif OUTPUT
import sys

from fontTools import subset

font, kind, output = sys.argv[1:]
chars = {ord(c) for c in bytes(range(0x20, 0x7F)).decode("cp1251")}
chars |= {ord(bytes([b]).decode("cp1251")) for b in range(0x80, 0x100) if b != 0x98}
if kind == "serif":
    chars |= set(range(0xA0, 0x180))
subset.main([font, "--unicodes=" + ",".join(f"U+{c:04X}" for c in sorted(chars)),
             "--legacy-kern", "--drop-tables+=GPOS,GSUB,GDEF,FFTM", "--output-file=" + output])
