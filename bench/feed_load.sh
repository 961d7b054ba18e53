#!/usr/bin/env bash
# Load benchmark of the feed server, with nginx serving the same JSON as a file for reference.
# Needs a built tree (feed_bench_server) and the packages wrk and nginx-light; builds nothing.
# Not run in CI.
#
#   bench/feed_load.sh [build folder]     (default: build)
set -euo pipefail

build=${1:-build}
server_binary=$build/bench/feed_bench_server
[ -x "$server_binary" ] || { echo "no $server_binary; build the tree first" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing (scripts/install-deps.sh)" >&2; exit 1; }
command -v nginx >/dev/null || { echo "nginx is missing (scripts/install-deps.sh)" >&2; exit 1; }

threads=4
connections=32
duration=30s
work=$(mktemp -d)
nginx_pid_file=$work/nginx.pid

cleanup() {
    if [ -n "${SERVER_PID:-}" ]; then
        echo quit >&"${SERVER[1]}" 2>/dev/null || true
        wait "$SERVER_PID" 2>/dev/null || true
    fi
    if [ -s "$nginx_pid_file" ]; then
        kill "$(cat "$nginx_pid_file")" 2>/dev/null || true
        sleep 0.5
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Stops each thread after its share of the requests and notes it in a file, so the caller can
# end the run the moment all are done (wrk itself only knows durations).
cat >"$work/counted.lua" <<'LUA'
local limit = tonumber(os.getenv("BENCH_PER_THREAD"))
local marks = os.getenv("BENCH_MARKS")
local seen = 0
function response(status, headers, body)
    if status < 200 or status > 299 then io.stderr:write("status " .. status .. "\n") end
    seen = seen + 1
    if seen == limit then
        local file = io.open(marks, "a"); file:write("done\n"); file:close()
        wrk.thread:stop()
    end
end
LUA

# Exactly `count` requests (split over the threads), then the wrk report.
counted_run() {
    local url=$1 count=$2 marks=$work/marks.$RANDOM
    : >"$marks"
    BENCH_PER_THREAD=$((count / threads)) BENCH_MARKS=$marks \
        wrk -t"$threads" -c"$connections" -d600s -s "$work/counted.lua" "${headers[@]}" "$url" >"$work/counted.out" 2>&1 &
    local wrk_pid=$!
    while [ "$(wc -l <"$marks")" -lt "$threads" ] && kill -0 "$wrk_pid" 2>/dev/null; do sleep 0.05; done
    kill -INT "$wrk_pid" 2>/dev/null || true
    wait "$wrk_pid" || true
    if grep -q "^status\|Socket errors" "$work/counted.out"; then
        echo "counted run had failures:" >&2; cat "$work/counted.out" >&2; exit 1
    fi
}

field() { # the number after a label in a wrk report
    sed -n "s|.*$2[: ]*\([0-9.]*[a-zµ]*\).*|\1|p" "$1" | head -1
}

check_clean() { # fails when the wrk report shows socket errors or error statuses
    if grep -q "Socket errors\|Non-2xx" "$1"; then
        echo "errors under load:" >&2; cat "$1" >&2; exit 1
    fi
}

load_run() { # the main run, then one client's latency; sets rate, loaded_median and median
    local url=$1 name=$2
    wrk -t"$threads" -c"$connections" -d"$duration" --latency "${headers[@]}" "$url" >"$work/$name.load" 2>&1
    check_clean "$work/$name.load"
    echo "$name: $(grep 'requests in' "$work/$name.load" | sed 's/^ *//')"
    wrk -t1 -c1 -d10s --latency "${headers[@]}" "$url" >"$work/$name.latency" 2>&1
    check_clean "$work/$name.latency"
    rate=$(field "$work/$name.load" 'Requests/sec')
    loaded_median=$(sed -n 's/^ *50% *//p' "$work/$name.load")
    median=$(sed -n 's/^ *50% *//p' "$work/$name.latency")
}

rss() { echo rss >&"${SERVER[1]}"; read -r kilobytes <&"${SERVER[0]}"; echo "$kilobytes"; }

# --- The feed server -------------------------------------------------------------------------
coproc SERVER { exec "$server_binary" "$work/group/mavrel-feed.json"; }
read -r port token pid <&"${SERVER[0]}"
url=http://127.0.0.1:$port/feed/items
headers=(-H "Connection: close" -H "Authorization: Bearer $token")
echo "feed server: pid $pid, port $port"

mkdir -p "$work/www/feed"
curl -sf -H "Authorization: Bearer $token" "$url" -o "$work/www/feed/items"
echo "GET /feed/items: $(wc -c <"$work/www/feed/items") bytes"
rss_start=$(rss)
counted_run "$url" 10000
rss_10k=$(rss)
counted_run "$url" 90000
rss_100k=$(rss)
load_run "$url" feed
feed_rate=$rate feed_loaded_median=$loaded_median feed_median=$median

# --- nginx with the same JSON as a file ------------------------------------------------------
nginx_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
user_line=""
[ "$(id -u)" -ne 0 ] || user_line="user $(id -un) $(id -gn);" # workers stay the current user
cat >"$work/nginx.conf" <<CONF
$user_line
worker_processes 1;
pid $nginx_pid_file;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
    access_log off;
    keepalive_timeout 0;
    client_body_temp_path $work/nginx-body;
    proxy_temp_path $work/nginx-proxy;
    fastcgi_temp_path $work/nginx-fastcgi;
    uwsgi_temp_path $work/nginx-uwsgi;
    scgi_temp_path $work/nginx-scgi;
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/www;
        default_type application/json;
    }
}
CONF
nginx -p "$work" -e "$work/nginx-error.log" -c "$work/nginx.conf"
for _ in $(seq 50); do [ -s "$nginx_pid_file" ] && break; sleep 0.1; done
curl -sf "http://127.0.0.1:$nginx_port/feed/items" | cmp -s - "$work/www/feed/items" || { echo "nginx does not serve the JSON" >&2; exit 1; }
load_run "http://127.0.0.1:$nginx_port/feed/items" nginx
nginx_rate=$rate nginx_loaded_median=$loaded_median nginx_median=$median

# --- Table -----------------------------------------------------------------------------------
echo
echo "wrk $threads threads, $connections connections, $duration, Connection: close, GET /feed/items (500 items)"
printf '%-14s %12s %18s %18s %14s %14s %14s\n' "" "requests/s" "median (32 conn.)" "median (1 client)" "RSS at start" "RSS at 10k" "RSS at 100k"
printf '%-14s %12s %18s %18s %11s kB %11s kB %11s kB\n' "feed server" "$feed_rate" "$feed_loaded_median" "$feed_median" "$rss_start" "$rss_10k" "$rss_100k"
printf '%-14s %12s %18s %18s %14s %14s %14s\n' "nginx" "$nginx_rate" "$nginx_loaded_median" "$nginx_median" "-" "-" "-"
echo "feed server targets: at least 2000 requests/s, median (1 client) under 2 ms"
echo "RSS growth from 10k to 100k requests: $((rss_100k - rss_10k)) kB (target: at most 5120 kB)"
echo "no socket errors, no non-2xx answers"
