#!/usr/bin/env bash
# A local radio station for tests and for trying the program without Internet: Icecast2 on
# 127.0.0.1 fed by ffmpeg with a generated tone on MP3, AAC, Ogg Vorbis, Ogg Opus and Ogg
# FLAC mounts, the scripted misbehaving server, and (with --pulse) a PulseAudio server
# whose default sink is a null sink.
#
#   teststation.sh start DIR [--pulse] [--titles] [--owner PID]
#                                                   start everything, state in DIR; with
#                                                   --owner, everything stops when PID ends
#   teststation.sh stop DIR                         stop what start started
#
# start writes DIR/env (KW_ICECAST_PORT, KW_FAKE_PORT, KW_ADMIN_PASSWORD, and with --pulse
# XDG_RUNTIME_DIR and PULSE_SERVER) and returns once every mount is live.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cmd=${1:-}; dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR [--pulse] [--titles]" >&2; exit 2; }

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

stop_all() {
    [ -f "$dir/pids" ] || return 0
    while read -r pid; do
        kill "$pid" 2>/dev/null || true
    done < "$dir/pids"
    # Bounded wait, then force.
    for _ in $(seq 1 50); do
        alive=0
        while read -r pid; do kill -0 "$pid" 2>/dev/null && alive=1; done < "$dir/pids"
        [ $alive -eq 0 ] && break
        sleep 0.1
    done
    while read -r pid; do kill -9 "$pid" 2>/dev/null || true; done < "$dir/pids"
    rm -f "$dir/pids"
}

if [ "$cmd" = stop ]; then
    stop_all
    exit 0
fi
[ "$cmd" = start ] || { echo "unknown command $cmd" >&2; exit 2; }
shift 2
pulse=0; titles=0; owner=""
while [ $# -gt 0 ]; do
    case "$1" in
        --pulse) pulse=1 ;;
        --titles) titles=1 ;;
        --owner) owner=$2; shift ;;
    esac
    shift
done

mkdir -p "$dir"
chmod 777 "$dir"
: > "$dir/pids"
: > "$dir/env"
remember() { echo "$1" >> "$dir/pids"; }
trap 'stop_all' ERR

if [ $pulse -eq 1 ]; then
    export XDG_RUNTIME_DIR="$dir/runtime"
    mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
    export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
    HOME="$dir" pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit \
        -L "module-native-protocol-unix socket=$XDG_RUNTIME_DIR/pulse/native auth-anonymous=1" \
        -L "module-null-sink sink_name=kw_null rate=44100" \
        -L "module-always-sink" > "$dir/pulse.log" 2>&1 &
    remember $!
    for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start" >&2; cat "$dir/pulse.log" >&2; exit 1; }
    pactl set-default-sink kw_null
    echo "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" >> "$dir/env"
    echo "PULSE_SERVER=$PULSE_SERVER" >> "$dir/env"
fi

port=$(free_port)
source_pw=kwsource$RANDOM
admin_pw=kwadmin$RANDOM
changeowner=""
if [ "$(id -u)" -eq 0 ]; then
    changeowner="        <changeowner><user>nobody</user><group>nogroup</group></changeowner>"
fi
sed -e "s|@PORT@|$port|g" -e "s|@DIR@|$dir|g" -e "s|@SOURCE_PASSWORD@|$source_pw|g" \
    -e "s|@ADMIN_PASSWORD@|$admin_pw|g" -e "s|@CHANGEOWNER@|$changeowner|" \
    "$here/icecast.xml.in" > "$dir/icecast.xml"
icecast2 -c "$dir/icecast.xml" > "$dir/icecast.out" 2>&1 &
remember $!
for _ in $(seq 1 100); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && break
    sleep 0.1
done

feed() { # mount codec-args content-type format
    local mount=$1 content=$2 format=$3; shift 3
    ffmpeg -nostdin -hide_banner -loglevel error -re -f lavfi -i "sine=frequency=440:sample_rate=44100" \
        -ac 2 "$@" -content_type "$content" -ice_name "Kestrel Test ${mount#/}" \
        -ice_genre "Test Tones" -ice_description "A tone from the local test station" \
        -ice_url "http://127.0.0.1:$port/" -f "$format" \
        "icecast://source:$source_pw@127.0.0.1:$port$mount" > "$dir/ffmpeg${mount//\//_}.log" 2>&1 &
    remember $!
}
feed /tone.mp3 audio/mpeg mp3 -c:a libmp3lame -b:a 128k
feed /tone.aac audio/aac adts -c:a aac -b:a 128k
feed /vorbis.ogg application/ogg ogg -c:a libvorbis -b:a 128k -metadata title="Vorbis Tone" -metadata artist="Kestrel"
feed /opus.ogg audio/ogg ogg -c:a libopus -b:a 96k -ar 48000 -metadata title="Opus Tone" -metadata artist="Kestrel"
feed /flac.ogg audio/ogg ogg -c:a flac -metadata title="Flac Tone" -metadata artist="Kestrel"

fake_port=$(free_port)
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=90" \
    -ac 2 -c:a libmp3lame -b:a 128k -f mp3 "$dir/tone.mp3"
python3 "$here/fakeserver.py" --port "$fake_port" --media "$dir/tone.mp3" --icecast-port "$port" > "$dir/fakeserver.log" 2>&1 &
remember $!

# Each mount is live once Icecast lists it.
for mount in /tone.mp3 /tone.aac /vorbis.ogg /opus.ogg /flac.ogg; do
    ok=0
    for _ in $(seq 1 150); do
        if curl -s --max-time 2 "http://127.0.0.1:$port/status-json.xsl" | grep -q "127.0.0.1:$port$mount\""; then
            ok=1
            break
        fi
        sleep 0.1
    done
    [ $ok -eq 1 ] || { echo "mount $mount did not come up" >&2; cat "$dir"/ffmpeg*.log "$dir/error.log" >&2 || true; exit 1; }
done
for _ in $(seq 1 50); do
    curl -s -o /dev/null "http://127.0.0.1:$fake_port/ping" && break
    sleep 0.1
done

{
    echo "KW_ICECAST_PORT=$port"
    echo "KW_FAKE_PORT=$fake_port"
    echo "KW_ADMIN_PASSWORD=$admin_pw"
} >> "$dir/env"

if [ $titles -eq 1 ]; then
    ( n=1; while sleep 10; do
        curl -s -o /dev/null -u "admin:$admin_pw" \
            "http://127.0.0.1:$port/admin/metadata?mount=/tone.mp3&mode=updinfo&song=Kestrel+-+Tone+number+$n"
        n=$((n + 1))
      done ) &
    remember $!
fi
if [ -n "$owner" ]; then
    # Nothing outlives the test program, even when it is killed.
    ( while kill -0 "$owner" 2>/dev/null; do sleep 1; done; "$0" stop "$dir" ) > /dev/null 2>&1 &
fi
trap - ERR
echo "station up: http://127.0.0.1:$port/tone.mp3 (fake server on $fake_port)"
