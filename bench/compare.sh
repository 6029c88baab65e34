#!/bin/bash
# Times the program's engines beside the public tools that do the same job, on media made here:
#   conversion to DVD, VCD and SVCD  beside ffmpeg -target pal-dvd / pal-vcd / pal-svcd (and PSNR-Y of both,
#                                    at their sizes and with ffmpeg's video rate set to ours)
#   the DVD multiplexer              beside ffmpeg -f dvd
#   the mplex helper (DVD)           beside mplex -f 8
#   mastering a VIDEO_TS folder      beside genisoimage -dvd-video -udf
#   demultiplexing a program stream  beside cp and beside ffmpeg -c copy
# The conversions run from PAL 4:3 sources (one a clip of 5 s, where the start-up counts), a 1080p
# and a 720p 16:9 source (to each disc) and an NTSC 4:3 source (beside ffmpeg -target ntsc-dvd).
# Each pair runs alternately (ours, theirs, ours, ...) after one warm-up of each; the line of a pair
# gives the median, smallest and largest ratio of our wall time to theirs over the runs, and the
# median ratio of the processor time (user and system). The file jobs run both to a new name and over
# an existing output; over an existing output (the conversions' runs too) the line also gives the
# median system seconds of both sides. The load average is printed at the start and at the end, with a warning when it is above
# half the cores (the ratios then say little).
#
# Usage: bench/compare.sh BUILD_DIR [RUNS]     (BUILD_DIR: a Release build with the bench targets)
# Environment: TLX_BENCH_DIR (scratch, default /tmp/tlx_compare), TLX_BENCH_MB (size of the
# multiplexed and demultiplexed stream, default 1000), TLX_BENCH_SECONDS (length of the conversion
# sources, default 60), TLX_BENCH_PIN (CPU list for taskset, e.g. 0-3), TLX_BENCH_ONLY (a word of
# the pair names to run only those).
set -eu
build=$(cd "${1:?usage: bench/compare.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-5}
dir=${TLX_BENCH_DIR:-/tmp/tlx_compare}
megabytes=${TLX_BENCH_MB:-1000}
seconds=${TLX_BENCH_SECONDS:-60}
only=${TLX_BENCH_ONLY:-}
pin=()
if [ -n "${TLX_BENCH_PIN:-}" ]; then pin=(taskset -c "$TLX_BENCH_PIN"); fi
convert="$build/bench/bench_convert_run"
engine="$build/bench/bench_mpeg_run"
for tool in "$convert" "$engine"; do
    [ -x "$tool" ] || { echo "missing $tool (build the bench targets)" >&2; exit 2; }
done
for tool in ffmpeg ffprobe mplex dvdauthor genisoimage; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done
mkdir -p "$dir/out"
cd "$dir"

ff() { ffmpeg -nostdin -v error -y "$@"; }

# The media, made once and kept for later runs. The PAL sources are 4:3 pictures, as the discs
# take them: the program keeps a source's shape (a square-pixel 720x576 picture would get bars),
# so only a source of the disc's shape is the same job on both sides.
make_media() {
    [ -s clean43.avi ] || ff -f lavfi -i "testsrc2=size=720x576:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
        -t "$seconds" -c:v mpeg4 -q:v 3 -aspect 4:3 -c:a pcm_s16le clean43.avi
    [ -s clip43.avi ] || ff -f lavfi -i "testsrc2=size=720x576:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
        -t 5 -c:v mpeg4 -q:v 3 -aspect 4:3 -c:a pcm_s16le clip43.avi
    [ -s noisy43.avi ] || ff -f lavfi -i "testsrc2=size=720x576:rate=25,noise=alls=20:allf=t" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 20 -c:v mpeg4 -q:v 3 -aspect 4:3 -c:a pcm_s16le noisy43.avi
    [ -s hd.mp4 ] || ff -f lavfi -i "mandelbrot=size=1920x1080:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
        -t 20 -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -c:a aac hd.mp4
    [ -s hd720.mp4 ] || ff -f lavfi -i "mandelbrot=size=1280x720:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
        -t 20 -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -aspect 16:9 -c:a aac hd720.mp4
    [ -s ntsc43.avi ] || ff -f lavfi -i "testsrc2=size=720x480:rate=30000/1001" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
        -t 20 -c:v mpeg4 -q:v 3 -aspect 4:3 -c:a pcm_s16le ntsc43.avi
    [ -s cif43.avi ] || ff -f lavfi -i "mandelbrot=size=352x288:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
        -t "$seconds" -c:v mpeg4 -q:v 2 -aspect 4:3 -c:a pcm_s16le cif43.avi
    if [ ! -s stream.vob ]; then
        # MPEG-2 near 9 Mbit/s (noise keeps it there) with AC-3: about 1.1 MB a second.
        ff -f lavfi -i "testsrc=size=720x576:rate=25,noise=alls=20:allf=t" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
            -t $((megabytes * 10 / 11)) -target pal-dvd -b:v 8500k -maxrate 9000k -b:a 192k stream.vob
        ff -i stream.vob -map 0:v -c copy -f mpeg2video video.m2v 2>/dev/null
        ff -i stream.vob -map 0:a -c copy -f ac3 audio.ac3 2>/dev/null
    fi
    if [ ! -d volume/VIDEO_TS ]; then
        rm -rf volume
        echo '<dvdauthor><vmgm/><titleset><titles><pgc><vob file="stream.vob"/></pgc></titles></titleset></dvdauthor>' >dvd.xml
        VIDEO_FORMAT=PAL dvdauthor -o volume -x dvd.xml >dvdauthor.log 2>&1
    fi
}

# "WALL CPU SYSTEM" seconds of one run of a command (CPU: user and system).
timed() {
    /usr/bin/time -f "%e %U %S" -o "$dir/time.txt" "${pin[@]}" "$@" >/dev/null 2>>"$dir/errors.log" ||
        echo "failed: $*" >>"$dir/errors.log"
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $3 }' "$dir/time.txt"
}

# The load average of the last minute, with a warning when it is above half the cores.
load() {
    local cores average
    cores=$(nproc)
    average=$(cut -d' ' -f1 /proc/loadavg)
    printf 'load average at the %s: %s (%s cores)' "$1" "$average" "$cores"
    if [ "$(echo "$average > $cores / 2" | bc -l)" = 1 ]; then
        printf ' - WARNING: above half the cores, the times are not those of a quiet machine'
    fi
    echo
}

# The median of the numbers on standard input.
median() {
    sort -g | awk '{ r[NR] = $1 } END { printf "%.2f", NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }'
}

# settle FRESH: before a run, FRESH=1 removes the outputs; either way what the runs before wrote is on
# the disk first, so no run pays for the write-back of another's output (over an existing output, a
# run would otherwise start while the previous one's gigabyte is still being written out).
settle() {
    if [ "$1" = 1 ]; then rm -rf out/*; fi
    sync
}

# pair NAME FRESH "OUR COMMAND" "THEIR COMMAND": FRESH=1 removes the outputs before each run; with
# FRESH=0 the runs go over the outputs of the runs before, and the system seconds are printed too.
pair() {
    local name=$1 fresh=$2 ours=$3 theirs=$4 walls=() cpus=() sys_ours=() sys_theirs=() a b i
    if [ -n "$only" ] && [[ $name != *"$only"* ]]; then return; fi
    for ((i = 0; i <= runs; i++)); do
        settle "$fresh"
        read -r -a a < <(eval timed "$ours")
        settle "$fresh"
        read -r -a b < <(eval timed "$theirs")
        [ "$i" -gt 0 ] || continue # the first pair warms up
        walls+=("$(echo "${a[0]} / ${b[0]}" | bc -l)")
        cpus+=("$(echo "${a[1]} / ${b[1]}" | bc -l)")
        sys_ours+=("${a[2]}")
        sys_theirs+=("${b[2]}")
    done
    printf '%s\n' "${walls[@]}" | sort -g | awk -v name="$name" -v cpu="$(printf '%s\n' "${cpus[@]}" | median)" '
        { r[NR] = $1 }
        END { m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
              printf "%-44s %6.2fx  (min %.2f, max %.2f)  CPU %.2fx\n", name, m, r[1], r[NR], cpu }'
    if [ "$fresh" = 0 ]; then
        printf '    system seconds: ours %s, theirs %s\n' "$(printf '%s\n' "${sys_ours[@]}" | median)" \
            "$(printf '%s\n' "${sys_theirs[@]}" | median)"
    fi
}

# The mean PSNR of the luma of a conversion's video against the source at the output's size; with
# PICTURE (W:H:X:Y) only that part of the output, where a source of another shape lies between bars,
# against the source at its size.
psnr() {
    local out=$1 source=$2 picture=${3:-} width height crop=
    width=$(ffprobe -v error -select_streams v -show_entries stream=width -of default=nw=1:nk=1 "$out" | head -1)
    height=$(ffprobe -v error -select_streams v -show_entries stream=height -of default=nw=1:nk=1 "$out" | head -1)
    if [ -n "$picture" ]; then
        IFS=: read -r width height _ _ <<<"$picture"
        crop="crop=$picture,"
    fi
    ffmpeg -nostdin -i "$out" -i "$source" -lavfi \
        "[1:v]scale=$width:$height:flags=bicubic,format=yuv420p[ref];[0:v]${crop}format=yuv420p[o];[o][ref]psnr" -f null - 2>&1 |
        grep -o 'y:[0-9.]*' | tail -1 | cut -d: -f2
}

# The bytes of a program stream's video and its bit rate over its pictures' time: "BYTES RATE".
video_rate() {
    ffprobe -v error -select_streams v -show_entries stream=r_frame_rate:packet=size -of csv=p=0 "$1" |
        awk -F, '/\// { split($1, r, "/"); fps = r[1] / r[2]; next } NF { bytes += $1; n++ }
                 END { printf "%d %d\n", bytes, n ? bytes * 8 * fps / n : 0 }'
}

# ffmpeg's preset once more (untimed, on the same cores as the timed runs) with its video rate set to
# ours, so both streams are about the same size: the quality that counts is the one at equal size.
# A constant-rate preset (VCD) keeps its rate constant at that rate.
equal_size() {
    local target=$1 source=$2 quality=$3 ours theirs rate limits=()
    read -r ours rate < <(video_rate out/ours.mpg)
    [[ $target == *vcd ]] && limits=(-minrate:v "$rate" -maxrate:v "$rate")
    # On the timed runs' cores: both encoders cut a picture into as many slices as they find cores
    # (FFmpeg one more), and where the slices' borders fall moves PSNR-Y by tenths of a dB.
    "${pin[@]}" ffmpeg -nostdin -v error -y -i "$source" -target "$target" -b:v "$rate" "${limits[@]}" out/same.mpg
    read -r theirs _ < <(video_rate out/same.mpg)
    printf '    equal size: PSNR-Y ours %s dB at %s video bytes, ffmpeg %s dB at %s (%s of ours)\n' \
        "$quality" "$ours" "$(psnr out/same.mpg "$source")" "$theirs" \
        "$(echo "scale=3; $theirs / $ours" | bc -l)"
}

# conversion NAME FORMAT TARGET SOURCE [PICTURE]: PICTURE (W:H:X:Y) is where ours puts a source of
# another shape than the disc's between bars (ffmpeg stretches it over the frame): our quality is that
# of the picture there.
conversion() {
    local name=$1 format=$2 target=$3 source=$4 picture=${5:-} quality
    if [ -n "$only" ] && [[ $name != *"$only"* ]]; then return; fi
    # Stereo sound on both sides: ours always codes two channels, and ffmpeg's DVD and SVCD presets
    # keep a source's one (the sources here have mono sound), which halves its sound encoding.
    pair "$name" 0 "$convert $format $source out/ours.mpg" \
        "ffmpeg -nostdin -v error -y -i $source -target $target -ac 2 out/theirs.mpg"
    quality=$(psnr out/ours.mpg "$source" "$picture")
    printf '    PSNR-Y ours %s dB at %s bytes, ffmpeg %s dB at %s bytes\n' "$quality" \
        "$(stat -c %s out/ours.mpg)" "$(psnr out/theirs.mpg "$source")" "$(stat -c %s out/theirs.mpg)"
    equal_size "$target" "$source" "$quality"
}

make_media
: >"$dir/errors.log"
load start
echo "ratio = our wall time / theirs, median of $runs alternating pairs; CPU: the same for processor time"
conversion "DVD from clean MPEG-4 (${seconds} s)" dvd pal-dvd clean43.avi
conversion "DVD from noisy MPEG-4 (20 s)" dvd pal-dvd noisy43.avi
conversion "DVD from a short clip (5 s)" dvd pal-dvd clip43.avi
conversion "DVD from 1080p H.264 (20 s)" dvd pal-dvd hd.mp4
conversion "DVD from 720p 16:9 H.264 (20 s)" dvd pal-dvd hd720.mp4
conversion "SVCD from 1080p H.264 (20 s)" svcd pal-svcd hd.mp4
conversion "SVCD from 720p 16:9 H.264 (20 s)" svcd pal-svcd hd720.mp4
conversion "VCD from 1080p H.264 (20 s)" vcd pal-vcd hd.mp4 352:216:0:36
conversion "VCD from 720p 16:9 H.264 (20 s)" vcd pal-vcd hd720.mp4 352:216:0:36
conversion "DVD from NTSC 4:3 MPEG-4 (20 s)" dvd-ntsc ntsc-dvd ntsc43.avi
conversion "VCD from 352x288 MPEG-4 (${seconds} s)" vcd pal-vcd cif43.avi
conversion "VCD from clean MPEG-4 (${seconds} s)" vcd pal-vcd clean43.avi
conversion "VCD from noisy MPEG-4 (20 s)" vcd pal-vcd noisy43.avi
conversion "SVCD from clean MPEG-4 (${seconds} s)" svcd pal-svcd clean43.avi
conversion "SVCD from noisy MPEG-4 (20 s)" svcd pal-svcd noisy43.avi
for fresh in 1 0; do
    where=$([ "$fresh" = 1 ] && echo "new name" || echo "over existing")
    pair "DVD mux / ffmpeg -f dvd, $where" "$fresh" "$engine mux out/ours.mpg video.m2v audio.ac3" \
        "ffmpeg -nostdin -v error -y -i video.m2v -i audio.ac3 -c copy -f dvd out/theirs.mpg"
    pair "mplex path / mplex -f 8, $where" "$fresh" "$engine mplex out/ours.mpg video.m2v audio.ac3" \
        "mplex -v 0 -f 8 -o out/theirs.mpg video.m2v audio.ac3"
    pair "mastering / genisoimage, $where" "$fresh" "$engine master volume out/ours.iso" \
        "genisoimage -quiet -dvd-video -udf -o out/theirs.iso volume"
    pair "demux / cp, $where" "$fresh" "$engine demux stream.vob out/v.m2v out/a.ac3" "cp stream.vob out/copy.vob"
    pair "demux / ffmpeg -c copy, $where" "$fresh" "$engine demux stream.vob out/v.m2v out/a.ac3" \
        "ffmpeg -nostdin -v error -y -i stream.vob -map 0:v -c copy -f mpeg2video out/fv.m2v -map 0:a -c copy -f ac3 out/fa.ac3"
done
load end
if [ -s "$dir/errors.log" ]; then
    echo "errors: see $dir/errors.log"
fi
