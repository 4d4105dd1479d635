#!/usr/bin/env bash
# The datafiles our packer makes are, byte for byte, the ones Allegro's `dat` (-n0 -s1, then -c2)
# made of the same objects before we packed them ourselves: the built-in card's and the test
# cards'. The pictures and glyphs come from Debian's fonts and FreeType, so the bytes are those of
# the versions they were recorded with; with others the check does not apply (exit 77).
# datafile_bytes.sh CARDS BIN
set -euo pipefail
cards=${1:?folder of the test cards}
bin=${2:?folder of the built data}
recorded="fonts-dejavu-core=2.37-6 console-setup-linux=1.221 libfreetype6=2.12.1+dfsg-5+deb12u4"
for pin in $recorded; do
    package=${pin%%=*}
    version=$(dpkg-query -W -f '${Version}' "$package" 2>/dev/null || true)
    if [ "$version" != "${pin#*=}" ]; then
        echo "SKIP: $package is ${version:-not installed}; the bytes were recorded with ${pin#*=}"
        exit 77
    fi
done
failed=0
while read -r sum file; do
    got=$(sha256sum "$file" | cut -d' ' -f1)
    if [ "$got" = "$sum" ]; then
        echo "ok: $file"
    else
        echo "FAIL: $file is $got, dat made $sum" >&2
        failed=1
    fi
done <<LIST
7ed0359c392a3fbfb796b262646cfe497ba8310e5b7f6c39c9251d45e739852a $bin/demo2.dat
1f91e820697f858eeafe1789536c5882925c76e6f05df6616e79e7712365e5f0 $cards/english/demo2.dat
74662528a27f25f8987215eea6fe1acc1155e5c6747bd62cd0d46b504b21ddbf $cards/russian/demo2.dat
34ab6fb332653c4528a26b48b6aaed03b8afd05db4b06e34214de4089251e4ce $cards/example/demo2.dat
LIST
exit $failed
