# Pieces the HTTP benchmarks share: sourced by run.sh, cold_pages.sh and
# streaming.sh, which set root (the checkout) first. A piece that reads tmp,
# seconds, server or nginx expects the script (or serve_site) to set them.
# shellcheck shell=bash disable=SC2154

# Sets binary: $ZEL_BINARY as it is, or build/zel built in release mode.
choose_binary() {
  if [ -n "${ZEL_BINARY:-}" ]; then
    binary="$(realpath "$ZEL_BINARY")"
  else
    "$root/scripts/install.sh"
    "$root/scripts/build.sh" release > /dev/null
    binary="$root/build/zel"
  fi
  [ -x "$binary" ] || { echo "no server binary at $binary" >&2; exit 2; }
}

# Stops a child of this script: SIGTERM, then SIGKILL if it is still there
# after 10 s (a server draining its connections must not hold the script).
stop_child() {  # pid
  kill "$1" 2> /dev/null || return 0
  for _ in $(seq 100); do
    kill -0 "$1" 2> /dev/null || break
    sleep 0.1
  done
  kill -KILL "$1" 2> /dev/null || true
  wait "$1" 2> /dev/null || true
}

# The exit trap: stops the loads, the server and nginx that are still
# running (pids in loads, server, nginx) and removes the temporary folder.
cleanup() {
  for pid in ${loads:-} ${server:-} ${nginx:-}; do
    stop_child "$pid"
  done
  rm -rf "$tmp"
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# Sets port (the server's) and nginx_port, two free ports.
choose_ports() {
  port=$(free_port)
  nginx_port=$(free_port)
  while [ "$nginx_port" = "$port" ]; do nginx_port=$(free_port); done
}

# Writes <folder>/nginx.conf: nginx as a user could run it, everything it
# writes staying in the folder, serving <public>/ as /static/ on
# 127.0.0.1:<port>. sendfile on and two workers, as nginx is usually run; no
# open_file_cache: like the server, it opens the file for every request. As
# root its workers would drop to a user that cannot read the temp folder.
write_nginx_conf() {  # folder port public
  local user=""
  [ "$(id -u)" -eq 0 ] && user="user root;"
  mkdir -p "$1"
  cat > "$1/nginx.conf" << CONF
daemon off;
$user
worker_processes 2;
pid $1/nginx.pid;
error_log $1/error.log;
events { worker_connections 1024; }
http {
  types { text/html html; text/plain txt; }
  default_type application/octet-stream;
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  client_body_temp_path $1/body;
  proxy_temp_path $1/proxy;
  fastcgi_temp_path $1/fastcgi;
  uwsgi_temp_path $1/uwsgi;
  scgi_temp_path $1/scgi;
  server {
    listen 127.0.0.1:$2;
    location /static/ { alias $3/; }
  }
}
CONF
}

start_nginx() {  # folder (with its nginx.conf); sets nginx to its pid
  local nginx_bin
  nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
  "$nginx_bin" -p "$1" -c "$1/nginx.conf" -e "$1/error.log" &
  nginx=$!
}

# Waits up to 5 s for url to answer, then requires a 200.
answers_200() {  # url
  local code
  for _ in $(seq 100); do
    curl -s -o /dev/null --max-time 1 "$1" && break
    sleep 0.05
  done
  code=$(curl -s -o /dev/null --max-time 5 -w '%{http_code}' "$1" || true)
  [ "$code" = 200 ] && return 0
  echo "$1 answers $code, not 200" >&2
  return 1
}

# The start of run.sh and cold_pages.sh: a temporary folder, removed at exit
# with the servers still running, two free ports, the site of make_site.py
# served by the server and its Public/ by nginx. Sets tmp, port, nginx_port,
# site, server and nginx.
serve_site() {  # count of make_site.py's distinct pages (0: none)
  tmp="$(mktemp -d)"
  server=""
  nginx=""
  trap cleanup EXIT
  choose_ports
  site="$tmp/site"
  mkdir -p "$site/Public" "$site/Pages" "$site/HTML"
  python3 "$root/bench/http/make_site.py" "$site" "$port" "$1"
  write_nginx_conf "$tmp/nginx" "$nginx_port" "$site/Public"
  (cd "$site" && exec "$binary" > /dev/null 2>&1) &
  server=$!
  start_nginx "$tmp/nginx"
}

# Both servers answer within 5 s, and every url answers 200; else the
# script stops.
all_answer_200() {  # url...
  local url
  for url; do
    if ! answers_200 "$url"; then
      cat "$tmp/nginx/error.log" >&2 2> /dev/null || true
      exit 1
    fi
  done
}

# The wrk runs of run.sh and cold_pages.sh, which set seconds.

# Stops the benchmark when a server has stopped, with its exit status.
check_servers() {  # what was running
  local pid status name
  for pid in $server $nginx; do
    if ! kill -0 "$pid" 2> /dev/null; then
      status=0
      wait "$pid" || status=$?
      [ "$pid" = "$server" ] && name=zel || name=nginx
      echo "$name stopped during $1, exit status $status" >&2
      [ "$pid" = "$nginx" ] && tail -5 "$tmp/nginx/error.log" >&2
      exit 1
    fi
  done
}
load() {  # wrk's options; its output goes to $tmp/wrk.txt
  wrk "$@" > "$tmp/wrk.txt" || true
  check_servers "wrk $*"
}

# Requests/s and p99 of each run, by "name/connections".
declare -A rps p99
run() {  # name url threads connections [wrk options...]
  local name="$1" url="$2" threads="$3" connections="$4" output errors
  shift 4
  load -t"$threads" -c"$connections" -d"${seconds}s" --latency "$@" "$url"
  output=$(< "$tmp/wrk.txt")
  rps[$name/$connections]=$(awk '/Requests\/sec/ {print $2}' <<< "$output")
  p99[$name/$connections]=$(awk '$1 == "99%" {print $2}' <<< "$output")
  errors=$(grep -E 'Socket errors|Non-2xx' <<< "$output" | tr -s ' ' | paste -sd ';' || true)
  printf '%-24s %4s connections %10s req/s  p99 %9s  %s\n' \
    "$name" "$connections" "${rps[$name/$connections]}" "${p99[$name/$connections]}" "$errors"
}
ratio() {  # label numerator denominator [target]
  awk -v label="$1" -v a="$2" -v b="$3" -v target="${4:-}" 'BEGIN {
    if (b + 0 == 0) { printf "%-44s    n/a  (no requests counted)\n", label; exit }
    r = a / b
    printf "%-44s %6.2f", label, r
    if (target != "") printf "  (target >= %s: %s)", target, (r >= target ? "met" : "NOT met")
    printf "\n"
  }'
}
