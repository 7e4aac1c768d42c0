#!/usr/bin/env bash
# A throwaway CUPS server with one PDF queue, for the printing tests.
#   scripts/cups.sh start STATE_DIR  -> starts cupsd, prints "SOCKET QUEUE OUTPUT_DIR"
#   scripts/cups.sh stop  STATE_DIR  -> stops it (by its own pid file) and removes the folder
# The server listens on a unix socket inside STATE_DIR only (no TCP port, so
# several can run side by side); a client reaches it with
# CUPS_SERVER=STATE_DIR/cups.sock. The queue prints through cups-pdf, whose
# PDFs land in STATE_DIR/out. Runs as root: cupsd runs the cups-pdf backend
# as root, and its per-queue settings live in /etc/cups (cups-pdf reads
# nowhere else); that file is removed again by "stop".
set -euo pipefail

cmd=${1:-}
state=${2:-}
if [ -z "$cmd" ] || [ -z "$state" ]; then
  echo "usage: $0 start|stop STATE_DIR" >&2
  exit 2
fi

# One queue name per state folder, so that servers of parallel runs do not
# share the cups-pdf settings file.
name() { echo "r20pdf-$(printf '%s' "$(realpath -m "$1")" | md5sum | cut -c1-12)"; }

case "$cmd" in
start)
  if [ "$(id -u)" -ne 0 ]; then
    echo "cups.sh: cupsd and the cups-pdf backend need root" >&2
    exit 1
  fi
  for tool in /usr/sbin/cupsd /usr/sbin/lpadmin /usr/lib/cups/backend/cups-pdf; do
    if [ ! -x "$tool" ]; then
      echo "cups.sh: $tool not found (install cups and printer-driver-cups-pdf)" >&2
      exit 1
    fi
  done
  mkdir -p "$state"
  state=$(realpath "$state")
  queue=$(name "$state")
  mkdir -p "$state"/{etc/ppd,spool/tmp,cache,run,log,out,pdfspool}
  # The filters run as lp: they must reach the spool.
  chmod 755 "$state" "$state"/etc "$state"/run
  chown lp:lp "$state"/spool "$state"/spool/tmp "$state"/cache 2>/dev/null || true
  chmod 1777 "$state"/out "$state"/pdfspool
  # A private parent folder would starve the filters of the job: cups-pdf
  # would then print a blank page.
  if ! runuser -u lp -- test -x "$state/spool"; then
    echo "cups.sh: $state is out of reach of the lp user (a parent folder is private)" >&2
    exit 1
  fi
  cat >"$state/etc/cups-files.conf" <<EOF
ServerRoot $state/etc
RequestRoot $state/spool
TempDir $state/spool/tmp
CacheDir $state/cache
StateDir $state/run
ServerBin /usr/lib/cups
DataDir /usr/share/cups
AccessLog $state/log/access_log
ErrorLog $state/log/error_log
PageLog $state/log/page_log
User lp
Group lp
SystemGroup root
Sandboxing relaxed
EOF
  cat >"$state/etc/cupsd.conf" <<EOF
Listen $state/cups.sock
Browsing Off
WebInterface No
LogLevel warn
DefaultAuthType None
MaxLogSize 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  cat >"/etc/cups/cups-pdf-$queue.conf" <<EOF
Out $state/out
AnonDirName $state/out
Spool $state/pdfspool
Label 0
TitlePref 0
Log $state/log
EOF
  setsid /usr/sbin/cupsd -f -c "$state/etc/cupsd.conf" -s "$state/etc/cups-files.conf" \
    </dev/null >"$state/log/cupsd.out" 2>&1 &
  echo $! >"$state/cupsd.pid"
  for _ in $(seq 1 100); do
    [ -S "$state/cups.sock" ] && break
    if ! kill -0 "$(cat "$state/cupsd.pid")" 2>/dev/null; then
      cat "$state/log/cupsd.out" "$state/log/error_log" >&2 2>/dev/null || true
      exit 1
    fi
    sleep 0.1
  done
  if [ ! -S "$state/cups.sock" ]; then
    echo "cups.sh: cupsd did not open $state/cups.sock" >&2
    exit 1
  fi
  # The PDF the client sends becomes PostScript for cups-pdf on its way;
  # poppler's cairo renderer keeps the text readable (the Ghostscript
  # default loses the fonts' Unicode maps), so a printed job can be read back.
  /usr/sbin/lpadmin -h "$state/cups.sock" -p "$queue" -E -v "cups-pdf:/$queue" \
    -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -o pdftops-renderer-default=pdftocairo \
    2>"$state/log/lpadmin.err" \
    || { cat "$state/log/lpadmin.err" >&2; exit 1; }
  echo "$state/cups.sock $queue $state/out"
  ;;
stop)
  if [ -d "$state" ]; then
    state=$(realpath "$state")
    if [ -f "$state/cupsd.pid" ]; then
      pid=$(cat "$state/cupsd.pid")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -f "/etc/cups/cups-pdf-$(name "$state").conf"
    rm -rf "$state"
  fi
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR" >&2
  exit 2
  ;;
esac
