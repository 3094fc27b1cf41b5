#!/usr/bin/env bash
# Page host throughput and footprint, next to references measured in the same run:
# nginx serving the same file (when installed) and, with LUMO_BENCH_REFERENCE=PATH, another
# build of the host (say, of main) on the same load. Prints requests/s at 1 and 32
# connections (host and reference in turns, 3 rounds of 5 s), the host's resident memory idle and under load, time from start
# to accepting, and the executable sizes. The load comes from wrk when installed, else from
# bench/http-load.cpp (built here). Run as root after scripts/build.sh; it runs in its own
# network namespace so nothing else may hold the ports.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${LUMO_BENCH_NS:-}" != 1 ]; then
  exec unshare -n env LUMO_BENCH_NS=1 bash "$0" "$@"
fi
ip link set lo up

host=build/native/app/lumo-price-manager
reference=${LUMO_BENCH_REFERENCE:-}
page=build/native/app/index.html
work=$(mktemp -d)
trap 'status=$?; set +e; kill $(jobs -p) 2>/dev/null; [ -f "$work/nginx.pid" ] && nginx -c "$work/nginx.conf" -s stop 2>/dev/null; rm -rf "$work"; exit $status' EXIT
chmod 755 "$work"
mkdir -p "$work/bin" "$work/www"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/xdg-open"; chmod +x "$work/bin/xdg-open"
cp "$page" "$work/www/index.html"
export PATH="$work/bin:$PATH"

if command -v wrk >/dev/null; then
  loader="wrk"
  rps() { wrk -t "$(( $2 < 2 ? 1 : 2 ))" -c "$2" -d "${3:-10}s" "http://127.0.0.1:$1/" | awk '/Requests\/sec/ {print $2}'; }
else
  loader="bench/http-load.cpp"
  g++ -O2 -std=c++20 -pthread bench/http-load.cpp -o "$work/http-load"
  rps() { "$work/http-load" "$1" "$2" "${3:-10}" | awk '{print $1}'; }
fi
echo "== load from $loader"

rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
start_server() {  # start_server BINARY: runs it on the page port, waits until it accepts
  "$1" & server=$!
  until (exec 3<>/dev/tcp/127.0.0.1/41739) 2>/dev/null; do :; done
}
stop_server() { kill -9 "$server"; wait "$server" 2>/dev/null || true; }

startup() {  # startup BINARY: 20 starts, time to accepting
  local times=() t0 run
  for run in $(seq 20); do
    t0=$(date +%s%N)
    start_server "$1"
    times+=($(( ($(date +%s%N) - t0) / 1000 )))
    stop_server
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1; s+=$1} END {printf "mean %.2f ms, min %.2f ms, median %.2f ms, max %.2f ms\n", s/NR/1000, a[1]/1000, a[int((NR+1)/2)]/1000, a[NR]/1000}'
}

echo "== start to accepting (20 starts)"
echo "   host:      $(startup "$host")"
[ -n "$reference" ] && echo "   reference: $(startup "$reference")"

have_nginx=0
if command -v nginx >/dev/null; then
  have_nginx=1
  cat > "$work/nginx.conf" <<NGINX
worker_processes auto;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  server {
    listen 127.0.0.1:41740;
    root $work/www;
    location = / { try_files /index.html =404; add_header Cache-Control no-store; default_type "text/html; charset=utf-8"; }
  }
}
NGINX
  nginx -c "$work/nginx.conf"
  sleep 0.3
  curl -sf http://127.0.0.1:41740/ | cmp - "$page"
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }
# Host and reference take turns, three rounds of 5 s each; the median of each is shown, so
# that a burst of other load on the machine does not fall on one of them alone.
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for c in 1 32; do
  hs=() rs=()
  for round in 1 2 3; do
    start_server "$host"
    [ "$c$round" = 11 ] && { sleep 0.5; echo "== host resident memory idle: $(rss_kb $server) kB"; curl -sf http://127.0.0.1:41739/ | cmp - "$page"; }
    hs+=("$(rps 41739 $c 5)")
    [ "$c$round" = 321 ] && echo "== host resident memory right after load: $(rss_kb $server) kB"
    stop_server
    if [ -n "$reference" ]; then
      start_server "$reference"
      rs+=("$(rps 41739 $c 5)")
      stop_server
    fi
  done
  h=$(median "${hs[@]}")
  line="== $c connection(s): host $h req/s (rounds ${hs[*]})"
  if [ -n "$reference" ]; then
    r=$(median "${rs[@]}")
    line+=", reference host $r req/s (rounds ${rs[*]}; host/reference $(ratio "$h" "$r"))"
  fi
  if [ "$have_nginx" = 1 ]; then
    n=$(rps 41740 $c)
    line+=", nginx $n req/s (host/nginx $(ratio "$h" "$n"))"
  fi
  echo "$line"
done
start_server "$host"
( rps 41739 32 >/dev/null & sleep 5; echo "== host resident memory under load: $(rss_kb $server) kB"; wait )
stop_server

echo "== page size: $(stat -c %s "$page") bytes"
echo "== native host: $(stat -c %s "$host") bytes"
[ -n "$reference" ] && echo "== reference host: $(stat -c %s "$reference") bytes"
[ -f "build/windows/app/Lumo Price Manager.exe" ] && echo "== windows host: $(stat -c %s "build/windows/app/Lumo Price Manager.exe") bytes"
exit 0
