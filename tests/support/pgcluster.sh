#!/usr/bin/env bash
# A throw-away PostgreSQL 15 cluster for the tests that need a server.
#
#   pgcluster.sh start STATE_FILE   creates the cluster in a new temporary folder, starts it
#                                   listening only on a Unix socket in that folder (no TCP),
#                                   and writes to STATE_FILE the lines
#                                     dir=FOLDER
#                                     uri=postgresql://USER@/r206test?host=FOLDER&port=PORT
#                                     passfile=FOLDER/pgpass
#   pgcluster.sh stop STATE_FILE    stops the server and removes the folder and STATE_FILE
#                                   (nothing to do when there is no STATE_FILE)
#
# The server runs as an unprivileged user: the caller's own, or, when the caller is root,
# the system user r206pg (created when missing). The cluster takes password logins only
# (scram-sha-256); the password is random, kept in a pgpass file in the folder, never in a
# command line. A failed start removes what it made.
set -euo pipefail

action=${1:-}
state=${2:-}
if [[ -z "$action" || -z "$state" ]]; then
    echo "usage: $0 start|stop STATE_FILE" >&2
    exit 2
fi

pgbin=${R206_PG_BINDIR:-}
if [[ -z "$pgbin" ]]; then
    if command -v pg_config >/dev/null && [[ -x "$(pg_config --bindir)/initdb" ]]; then
        pgbin=$(pg_config --bindir)
    else
        pgbin=/usr/lib/postgresql/15/bin
    fi
fi

as_owner() {
    if [[ $(id -u) -eq 0 ]]; then
        runuser -u r206pg -- "$@"
    else
        "$@"
    fi
}

stop_cluster() {
    local dir=$1
    if [[ -f "$dir/data/postmaster.pid" ]]; then
        as_owner "$pgbin/pg_ctl" -D "$dir/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
    fi
    # A folder of ours holds the cluster's files; never remove anything else.
    if [[ -d "$dir" && "$(basename "$dir")" == r206pg.* ]]; then
        rm -rf -- "$dir"
    fi
}

case "$action" in
stop)
    if [[ -f "$state" ]]; then
        dir=$(sed -n 's/^dir=//p' "$state")
        [[ -n "$dir" ]] && stop_cluster "$dir"
        rm -f -- "$state"
    fi
    exit 0
    ;;
start) ;;
*)
    echo "$0: unknown action '$action'" >&2
    exit 2
    ;;
esac

if [[ -f "$state" ]]; then
    # A cluster left behind by a run that was killed: stop it first.
    "$0" stop "$state"
fi

if [[ $(id -u) -eq 0 ]] && ! id r206pg >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin r206pg
fi
owner=$(if [[ $(id -u) -eq 0 ]]; then echo r206pg; else id -un; fi)

dir=$(mktemp -d /tmp/r206pg.XXXXXX)
trap 'stop_cluster "$dir"' ERR
chmod 755 "$dir"
[[ $(id -u) -eq 0 ]] && chown r206pg "$dir"

password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
umask 077
printf '%s\n' "$password" >"$dir/pwfile"
[[ $(id -u) -eq 0 ]] && chown r206pg "$dir/pwfile"

as_owner "$pgbin/initdb" -D "$dir/data" -U "$owner" --pwfile="$dir/pwfile" \
    --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; false; }
rm -f "$dir/pwfile"

# A port number only names the socket file; with no TCP any number does.
port=5432
as_owner "$pgbin/pg_ctl" -D "$dir/data" -w -t 60 -l "$dir/server.log" \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -p $port -c fsync=off -c max_connections=40" \
    start >/dev/null || { cat "$dir/server.log" >&2; false; }

printf '%s:%s:*:%s:%s\n' "$dir" "$port" "$owner" "$password" >"$dir/pgpass"
chmod 600 "$dir/pgpass"
PGPASSFILE="$dir/pgpass" "$pgbin/psql" -X -q -h "$dir" -p "$port" -U "$owner" -d postgres \
    -c "CREATE DATABASE r206test" >/dev/null

umask 022
{
    echo "dir=$dir"
    echo "uri=postgresql://$owner@/r206test?host=$dir&port=$port"
    echo "passfile=$dir/pgpass"
} >"$state"
trap - ERR
