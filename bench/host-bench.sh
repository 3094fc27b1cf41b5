#!/usr/bin/env bash
# Page host throughput and footprint, next to nginx serving the same file.
# Prints: requests/s at 1 and 32 connections (10 s each) for both servers,
# the host's resident memory idle and under load, time from start to
# accepting, and the executable sizes. Run as root after scripts/build.sh;
# it runs in its own network namespace so nothing else may hold the ports.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${LUMO_BENCH_NS:-}" != 1 ]; then
  command -v wrk >/dev/null && command -v nginx >/dev/null || {
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq wrk nginx-light >/dev/null
  }
  exec unshare -n env LUMO_BENCH_NS=1 bash "$0" "$@"
fi
ip link set lo up

host=build/native/app/lumo-price-manager
page=build/native/app/index.html
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; nginx -c "$work/nginx.conf" -s stop 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir -p "$work/bin" "$work/www"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/xdg-open"; chmod +x "$work/bin/xdg-open"
cp "$page" "$work/www/index.html"
export PATH="$work/bin:$PATH"

rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
rps() { wrk -t "$1" -c "$2" -d 10s "$3" | awk '/Requests\/sec/ {print $2}'; }

echo "== start to accepting (host, 20 starts)"
times=()
for run in $(seq 20); do
  t0=$(date +%s%N)
  "$host" & pid=$!
  until (exec 3<>/dev/tcp/127.0.0.1/41739) 2>/dev/null; do :; done
  times+=($(( ($(date +%s%N) - t0) / 1000 )))
  kill -9 $pid; wait $pid 2>/dev/null || true
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1; s+=$1} END {printf "   mean %.2f ms, min %.2f ms, median %.2f ms, max %.2f ms\n", s/NR/1000, a[1]/1000, a[int((NR+1)/2)]/1000, a[NR]/1000}'

"$host" & hostpid=$!
sleep 0.5
echo "== host resident memory idle: $(rss_kb $hostpid) kB"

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

for c in 1 32; do
  t=$(( c < 2 ? 1 : 2 ))
  h=$(rps $t $c http://127.0.0.1:41739/)
  [ "$c" = 32 ] && echo "== host resident memory right after load: $(rss_kb $hostpid) kB"
  n=$(rps $t $c http://127.0.0.1:41740/)
  echo "== $c connection(s): host $h req/s, nginx $n req/s, ratio $(awk -v a="$h" -v b="$n" 'BEGIN{printf "%.2f", a/b}')"
done
( wrk -t 2 -c 32 -d 5s http://127.0.0.1:41739/ >/dev/null & sleep 3; echo "== host resident memory under load: $(rss_kb $hostpid) kB"; wait )

echo "== page size: $(stat -c %s "$page") bytes"
echo "== native host: $(stat -c %s "$host") bytes"
[ -f "build/windows/app/Lumo Price Manager.exe" ] && echo "== windows host: $(stat -c %s "build/windows/app/Lumo Price Manager.exe") bytes"
exit 0
