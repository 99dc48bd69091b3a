#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: initdb into a temporary folder (C.UTF-8), listening
# only on a Unix socket in that folder, removed when the command it runs ends, fails or is stopped.
#
#   bash scripts/pg-cluster.sh COMMAND [ARGS...]
#
# runs COMMAND with VELMORA_TEST_PG set to the libpq connection string of the cluster's superuser.
# initdb and postgres refuse to run as root; as root the cluster runs as the `postgres` user.
set -euo pipefail

pgbin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
if [[ -z "$pgbin" || ! -x "$pgbin/initdb" ]]; then
  echo "Falta PostgreSQL: ejecute scripts/install-deps.sh" >&2
  exit 1
fi

dir="$(mktemp -d /tmp/velmora-pg.XXXXXX)"
chmod 755 "$dir"
as_owner=()
if [[ $(id -u) -eq 0 ]]; then
  chown postgres: "$dir"
  as_owner=(runuser -u postgres --)
fi

stop_cluster() {
  if [[ -f "$dir/data/postmaster.pid" ]]; then
    "${as_owner[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}
trap stop_cluster EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"${as_owner[@]}" "$pgbin/initdb" -D "$dir/data" -U velmora -E UTF8 --locale=C.UTF-8 \
  --auth-local=trust --auth-host=reject >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log" >&2; exit 1; }
# The role the password tests create logs in with a password; every other role is trusted.
{
  echo "local all velmora_clave scram-sha-256"
  echo "local all all trust"
} >"$dir/data/pg_hba.conf"
"${as_owner[@]}" "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
  -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c max_connections=200" \
  start >/dev/null ||
  { cat "$dir/server.log" >&2; exit 1; }

export VELMORA_TEST_PG="host=$dir port=5432 user=velmora dbname=postgres"
"$@"
