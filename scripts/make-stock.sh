#!/usr/bin/env bash
# Rebuilds the stock VOB images the program carries:
#   Empty_Pal.vob, Empty_Ntsc.vob       one VOBU: NAV pack (VOB 1, cell 1) and one black picture
#   Merge_2_Pal.vob, Merge_2_Ntsc.vob   three still menu cells (VOB ids 1, 2, 3, cell 1 each) with
#                                       one sub-picture stream and 2, 3 and 4 highlight buttons
# at 25 and 29.97 frames per second, into resources/stock/ (or the folder given as $1).
# ffmpeg encodes the pictures (lavfi sources, bit-exact, single-threaded), spumux adds the
# button sub-pictures, dvdauthor writes the NAV packs; the VOBs are taken from its title set.
# The same tools give the same bytes on every run.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dest=${1:-$root/resources/stock}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

for tool in ffmpeg spumux dvdauthor python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "make-stock.sh: needs '$tool' (Debian packages ffmpeg, dvdauthor, python3)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# still SOURCE RATE OUTPUT: one intra-coded MPEG-2 picture followed by a sequence end code
# (which ffmpeg's encoder does not write), in a DVD program stream
still() {
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "$1" -frames:v 1 -an \
    -c:v mpeg2video -g 1 -bf 0 -q:v 4 -maxrate 9000k -bufsize 1835k -pix_fmt yuv420p -aspect 4:3 \
    -bitexact -fflags +bitexact -flags:v +bitexact -threads 1 -f mpeg2video "$3.m2v"
  printf '\000\000\001\267' >>"$3.m2v"
  ffmpeg -hide_banner -loglevel error -nostdin -y -fflags +genpts -f mpegvideo -framerate "$2" -i "$3.m2v" \
    -c copy -bitexact -fflags +bitexact -f dvd "$3"
}

for std in pal ntsc; do
  case $std in
    pal) size=720x576 rate=25 name=Pal ;;
    ntsc) size=720x480 rate=30000/1001 name=Ntsc ;;
  esac
  w="$work/$std"
  python3 "$root/scripts/stock_menus.py" "$std" "$w"
  (
    cd "$w"
    still "color=c=black:size=$size:rate=$rate" "$rate" empty.mpg
    for n in 2 3 4; do
      still "color=c=0x102040:size=$size:rate=$rate,$(cat "menu$n.filter")" "$rate" "menu$n.mpg"
      spumux -m dvd -s 0 "menu$n.spumux.xml" <"menu$n.mpg" >"menu$n-spu.mpg" 2>>log ||
        { cat log >&2; exit 1; }
    done
    VIDEO_FORMAT=${std^^} dvdauthor -x dvdauthor.xml >>log 2>&1 || { cat log >&2; exit 1; }
  )
  cp "$w/disc/VIDEO_TS/VTS_01_1.VOB" "$dest/Empty_$name.vob"
  cp "$w/disc/VIDEO_TS/VTS_01_0.VOB" "$dest/Merge_2_$name.vob"
done
ls -l "$dest"
