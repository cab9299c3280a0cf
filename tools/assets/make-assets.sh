#!/usr/bin/env bash
# Regenerates the page's binary and graphic assets and the window icon:
#   page/assets/BebasNeue-Regular-*.{woff2,woff,svg}  title font (Debian's fonts-bebas-neue)
#   page/assets/logo-530c534d.png                      logo, 1405 x 1549 RGBA
#   page/plume.svg                                     page icon, same mark
#   host/icons/icon.png, host/icons/icon.ico           window / executable icon
#   page/sound/start.mp3, page/sound/end.mp3           synthesized start and end sounds
# The outputs are committed; the build only embeds them. Run this again after
# changing the mark, the sounds or the font package, then commit the results.
# Every output is deterministic, so an unchanged run leaves `git status` clean.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
PAGE=$ROOT/page
ICONS=$ROOT/host/icons
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# ---------------------------------------------------------------------------
# Tools. Only Debian packages; install the ones that are missing.
# ---------------------------------------------------------------------------
PACKAGES=(fonts-bebas-neue fontforge woff2 sfnt2woff-zopfli
          librsvg2-bin imagemagick icoutils sox lame file)

wait_for_dpkg() {
  # Another apt-get may hold the lock; wait rather than fail.
  while fuser /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock >/dev/null 2>&1; do sleep 5; done
}

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  wait_for_dpkg
  if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
    # The package lists may be absent or stale on a fresh machine.
    wait_for_dpkg
    apt-get update
    wait_for_dpkg
    apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi

# ImageMagick proper (not any wrapper earlier on PATH), for predictable output.
MAGICK=/usr/bin/convert

mkdir -p "$PAGE/assets" "$PAGE/sound" "$ICONS"

# ---------------------------------------------------------------------------
# 1. Title font: Bebas Neue Regular as WOFF2, WOFF and SVG font.
#    The style sheet lists them in that order; the file names are fixed keys
#    of the page, so they do not change when the bytes do.
# ---------------------------------------------------------------------------
FONT_SRC=$(dpkg -L fonts-bebas-neue | grep -E '/BebasNeue-Regular\.(otf|ttf)$' | head -n1)
[[ -n $FONT_SRC ]] || { echo "BebasNeue-Regular not found in fonts-bebas-neue" >&2; exit 1; }
FONT_EXT=${FONT_SRC##*.}
cp "$FONT_SRC" "$WORK/BebasNeue-Regular.$FONT_EXT"

# woff2_compress writes <name>.woff2 next to its input.
woff2_compress "$WORK/BebasNeue-Regular.$FONT_EXT" >/dev/null
cp "$WORK/BebasNeue-Regular.woff2" "$PAGE/assets/BebasNeue-Regular-0e43f1f4.woff2"

# sfnt2woff-zopfli writes <name>.woff next to its input (zopfli: smaller than zlib).
sfnt2woff-zopfli "$WORK/BebasNeue-Regular.$FONT_EXT"
cp "$WORK/BebasNeue-Regular.woff" "$PAGE/assets/BebasNeue-Regular-270f234f.woff"

# The SVG font is addressed as ...svg#BebasNeue-Regular, and fontforge uses the
# PostScript name as the <font> id, so give it that name for this output only.
fontforge -quiet -lang=py -c '
import fontforge, sys
f = fontforge.open(sys.argv[1])
f.fontname = "BebasNeue-Regular"
f.generate(sys.argv[2])
' "$WORK/BebasNeue-Regular.$FONT_EXT" "$WORK/BebasNeue-Regular.svg" 2>/dev/null
# fontforge stamps the generating user into the metadata; keep the output
# independent of who runs this.
sed -i -e '/^ By [^ ]*$/d' "$WORK/BebasNeue-Regular.svg"
grep -q '<font id="BebasNeue-Regular"' "$WORK/BebasNeue-Regular.svg" \
  || { echo "SVG font has the wrong id" >&2; exit 1; }
cp "$WORK/BebasNeue-Regular.svg" "$PAGE/assets/BebasNeue-Regular-e6fc7d7f.svg"

# The font's licence (SIL OFL 1.1) travels with the sources, not with the page:
# the copyright line plus the licence text from the package's copyright file,
# unwrapped from Debian's indented format.
{
  echo "Bebas Neue Regular (page/assets/BebasNeue-Regular-*), from Debian's fonts-bebas-neue."
  echo "Copyright (c) 2010 Ryoichi Tsunekawa <info@flat-it.com>"
  echo
  # The licence text is everything after the file's last "License: OFL-1.1".
  awk '{ line[NR] = $0 } /^License: OFL-1.1$/ { last = NR }
       END { for (i = last + 1; i <= NR; i++) print line[i] }' \
    /usr/share/doc/fonts-bebas-neue/copyright | sed -e 's/^ //' -e 's/^\.$//' -e 's/[[:space:]]*$//'
} >"$ROOT/tools/assets/FONT-LICENSE.txt"

# ---------------------------------------------------------------------------
# 2. The plume mark. One path, drawn in a 232 x 256 box: an outer flame with a
#    side tongue, and an inner flame cut out of it (even-odd fill). Filled with
#    the brand gradient, #EF6608 at the top to #8A3B05 at the bottom, the same
#    as the page title.
# ---------------------------------------------------------------------------
PLUME_PATH='M136 0C152 44 230 92 230 160C230 220 180 256 116 256C52 256 2 222 2 166C2 120 20 88 44 66C36 100 46 120 66 134C58 90 138 60 136 0ZM128 100C136 136 174 152 174 192C174 214 152 228 122 228C92 228 70 212 70 192C70 164 120 146 128 100Z'

# mark_svg VIEWBOX [ATTRS] [TRANSFORM]: the mark as a standalone SVG document.
# The view box frames the mark (232 x 256 at the origin) with some margin.
mark_svg() {
  local viewbox=$1 attrs=${2:-} transform=${3:-}
  printf '<svg xmlns="http://www.w3.org/2000/svg" viewBox="%s"%s>' "$viewbox" "$attrs"
  printf '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
  printf '<stop offset="0" stop-color="#EF6608"/><stop offset="1" stop-color="#8A3B05"/>'
  printf '</linearGradient></defs>'
  printf '<path%s fill="url(#g)" fill-rule="evenodd" d="%s"/></svg>\n' "$transform" "$PLUME_PATH"
}

# png32 IN OUT: force 8-bit RGBA (colour type 6) and drop time stamps and other
# metadata so a rerun gives identical bytes.
png32() {
  "$MAGICK" "$1" -strip -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt \
    -define png:compression-level=9 "PNG32:$2"
}

# Logo: 1405 x 1549 (the mark's own proportions), transparent background,
# one unit of margin so the anti-aliased edge is not clipped.
mark_svg '-1 -1 234 258' ' width="1405" height="1549"' >"$WORK/logo.svg"
rsvg-convert -w 1405 -h 1549 -b none "$WORK/logo.svg" -o "$WORK/logo-raw.png"
png32 "$WORK/logo-raw.png" "$PAGE/assets/logo-530c534d.png"

# Page icon: the same mark in a 256 x 257 view box, centred. Kept compact.
mark_svg '0 0 256 257' '' ' transform="translate(12 .5)"' >"$PAGE/plume.svg"

# Window icon: a square frame around the mark with padding on every side.
mark_svg '-28 -16 288 288' >"$WORK/icon.svg"
for s in 256 128 64 48 32 16; do
  # Render each size from the vector so the small ones stay crisp.
  rsvg-convert -w "$s" -h "$s" -b none "$WORK/icon.svg" -o "$WORK/icon-$s-raw.png"
  png32 "$WORK/icon-$s-raw.png" "$WORK/icon-$s.png"
done
cp "$WORK/icon-256.png" "$ICONS/icon.png"
# Six 32-bpp images; the 256 px one is stored PNG-compressed, as Windows expects.
icotool -c -o "$ICONS/icon.ico" --raw="$WORK/icon-256.png" \
  "$WORK/icon-128.png" "$WORK/icon-64.png" "$WORK/icon-48.png" \
  "$WORK/icon-32.png" "$WORK/icon-16.png"

# ---------------------------------------------------------------------------
# 3. Sounds, synthesized with sox and encoded with lame as MPEG-1 Layer III,
#    44.1 kHz, mono, CBR 192 kbit/s, with an ID3v2 tag.
#    Notes are given in semitones from A4 (440 Hz), sox's %N notation.
# ---------------------------------------------------------------------------
RATE=44100
# -R: repeatable (fixed random seed, no dither noise differences between runs).
SOX=(sox -R -q)
FLOAT=(-r "$RATE" -c 1 -e floating-point -b 32)

# tone OUT START DUR SEMITONE GAIN SHAPE: one voice, silent until START seconds.
#   SHAPE "bell": soft mallet - fundamental, a little of the octave and a touch
#                 of the double octave, fast attack, ringing decay.
#   SHAPE "pad":  warm sustained chord tone with a slow swell in and out.
tone() {
  local out=$1 start=$2 dur=$3 n=$4 gain=$5 shape=$6
  case $shape in
    bell)
      # sox's logarithmic fade is an exponential-like decay; spreading it over
      # four times the note and keeping the first quarter gives a mallet-like
      # ring (about -6 dB per half second) that then closes softly.
      local long
      long=$(awk -v d="$dur" 'BEGIN{print d*4}')
      "${SOX[@]}" -n -r "$RATE" -c 3 -e floating-point -b 32 "$WORK/t.wav" \
        synth "$long" sine "%$n" sine "%$((n + 12))" sine "%$((n + 24))" \
        remix 1v0.78,2v0.18,3v0.04 \
        fade l 0 "$long" "$long" trim 0 "$dur" fade h 0.006 "$dur" 0.4
      ;;
    pad)
      # Two sines a few cents apart beat slowly, like a soft chorus; a
      # quieter triangle an octave up adds warmth.
      "${SOX[@]}" -n -r "$RATE" -c 3 -e floating-point -b 32 "$WORK/t.wav" \
        synth "$dur" sine "%$n" sine "%$n.06" triangle "%$((n + 12))" \
        remix 1v0.45,2v0.45,3v0.1 lowpass 2500 \
        fade q "$(awk -v d="$dur" 'BEGIN{print d*0.4}')" "$dur" "$(awk -v d="$dur" 'BEGIN{print d*0.45}')"
      ;;
  esac
  "${SOX[@]}" "$WORK/t.wav" "${FLOAT[@]}" "$out" vol "$gain" pad "$start"
}

# mix_voices OUT LENGTH VOICES...: sum the voices (sox -m scales each by 1/N,
# normalising afterwards restores the level), add a small room, cut to LENGTH
# with a short tail fade, peak at -3 dBFS so the encoder does not clip.
mix_voices() {
  local out=$1 len=$2
  shift 2
  "${SOX[@]}" -m "$@" "${FLOAT[@]}" "$WORK/mix.wav"
  "${SOX[@]}" "$WORK/mix.wav" -r "$RATE" -c 1 -b 16 "$out" \
    highpass 60 trim 0 "$len" reverb 35 50 70 100 10 \
    fade t 0.02 "$len" 0.8 norm -3
}

# encode WAV TITLE MP3
encode() {
  lame --quiet -m m -b 192 --cbr -q 2 --resample 44.1 --noreplaygain \
    --tt "$2" --ta "Tarnwick" --tl "Tarnwick" --ty 2023 --add-id3v2 "$1" "$3"
}

# Start sound, about 13.5 s: a soft pad walking D - Bm - G - A and resolving
# on D, with a mallet arpeggio that climbs a little higher on every chord.
voices=()
v=0
add() { v=$((v + 1)); tone "$WORK/v$v.wav" "$@"; voices+=("$WORK/v$v.wav"); }
STEP=2.6   # seconds per chord
chord_pad=("-19 -12 -3" "-22 -15 -7" "-26 -19 -10" "-24 -17 -8" "-19 -12 -7")
chord_arp=("-7 -3 0 4" "-3 2 5 9" "2 5 9 14" "4 7 12 16")
for i in 0 1 2 3; do
  t0=$(awk -v i=$i -v s=$STEP 'BEGIN{print i*s}')
  for n in ${chord_pad[$i]}; do add "$t0" 3.6 "$n" 0.4 pad; done
  j=0
  for n in ${chord_arp[$i]}; do
    add "$(awk -v t="$t0" -v j=$j 'BEGIN{print t+0.25+j*0.6}')" 2.2 "$n" 0.8 bell
    j=$((j + 1))
  done
done
# Resolution: the tonic pad rings out while a quick roll reaches the top D.
t0=$(awk -v s=$STEP 'BEGIN{print 4*s}')
for n in ${chord_pad[4]}; do add "$t0" 3.1 "$n" 0.45 pad; done
j=0
for n in 5 9 12 17; do
  add "$(awk -v t="$t0" -v j=$j 'BEGIN{print t+0.2+j*0.14}')" 2.9 "$n" 0.7 bell
  j=$((j + 1))
done
mix_voices "$WORK/start.wav" 13.5 "${voices[@]}"
encode "$WORK/start.wav" "Tarnwick start" "$PAGE/sound/start.mp3"

# End sound, about 3.2 s: a gentle three-note chime rising to the octave,
# over a quiet low D.
voices=()
add 0 3.2 -19 0.35 pad
add 0 3.2 -7 0.25 pad
j=0
for n in 9 12 17; do
  add "$(awk -v j=$j 'BEGIN{print 0.05+j*0.22}')" 3.0 "$n" 0.55 bell
  j=$((j + 1))
done
mix_voices "$WORK/end.wav" 3.2 "${voices[@]}"
encode "$WORK/end.wav" "Tarnwick end" "$PAGE/sound/end.mp3"

# ---------------------------------------------------------------------------
# Summary.
# ---------------------------------------------------------------------------
cd "$ROOT"
for f in page/assets/BebasNeue-Regular-0e43f1f4.woff2 page/assets/BebasNeue-Regular-270f234f.woff \
         page/assets/BebasNeue-Regular-e6fc7d7f.svg page/assets/logo-530c534d.png page/plume.svg \
         host/icons/icon.png host/icons/icon.ico page/sound/start.mp3 page/sound/end.mp3; do
  printf '%8d  %s\n' "$(stat -c %s "$f")" "$(file "$f")"
done
