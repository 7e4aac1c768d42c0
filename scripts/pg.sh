#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests.
#   scripts/pg.sh start STATE_DIR   -> creates and starts a cluster, prints its admin URL
#   scripts/pg.sh stop  STATE_DIR   -> stops it (by its own pid file) and removes the folder
#   scripts/pg.sh halt  STATE_DIR   -> stops it and keeps the folder: "start" brings the
#                                      same cluster back (a server that goes away and returns)
# The cluster listens on a unix socket inside STATE_DIR only (no TCP). The
# superuser "postgres" is trusted on the socket; every other role logs in
# with a password (scram), so wrong-password paths can be tested.
set -euo pipefail

cmd=${1:-}
state=${2:-}
if [ -z "$cmd" ] || [ -z "$state" ]; then
  echo "usage: $0 start|halt|stop STATE_DIR" >&2
  exit 2
fi

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$pgbin" ]; then
  echo "pg.sh: PostgreSQL server binaries not found (install the postgresql package)" >&2
  exit 1
fi
port=55432

as_pg() {
  if [ "$(id -un)" = postgres ]; then "$@"; else runuser -u postgres -- "$@"; fi
}

case "$cmd" in
start)
  mkdir -p "$state"
  chown postgres: "$state" 2>/dev/null || true
  chmod 700 "$state"
  data="$state/data"
  if [ ! -f "$data/PG_VERSION" ]; then
    as_pg "$pgbin/initdb" -D "$data" -U postgres -E UTF8 --locale=C.UTF-8 \
      --auth-local=trust --auth-host=reject >"$state/initdb.log" 2>&1 \
      || { cat "$state/initdb.log" >&2; exit 1; }
    cat >"$data/pg_hba.conf" <<HBA
local all postgres trust
local all all scram-sha-256
HBA
  fi
  as_pg "$pgbin/pg_ctl" -D "$data" -l "$state/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$state' -p $port -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
    start >/dev/null || { cat "$state/server.log" >&2; exit 1; }
  echo "postgresql://postgres@/postgres?host=$state&port=$port"
  ;;
halt)
  if [ -f "$state/data/postmaster.pid" ]; then
    as_pg "$pgbin/pg_ctl" -D "$state/data" -m fast -w stop >/dev/null
  fi
  ;;
stop)
  if [ -f "$state/data/postmaster.pid" ]; then
    as_pg "$pgbin/pg_ctl" -D "$state/data" -m fast -w stop >/dev/null || true
  fi
  rm -rf "$state"
  ;;
*)
  echo "usage: $0 start|halt|stop STATE_DIR" >&2
  exit 2
  ;;
esac
