#!/usr/bin/env bash
# The README's recipe across machines, run for real: two ssh "hosts" on the
# loopback address (two sshd, each with its own port, a throw-away host key
# and a throw-away user key), GNU parallel sending chunks of a file list to
# both, and the merged TSV equal to one local run over the same list.
#
# Needs sshd (Debian's openssh-server), ssh and GNU parallel; without them
# it says what is missing and exits 77, which CTest reports as skipped.
# Environment: MIROVANT_ID, the program; MIROVANT_SOURCE, the source tree.
set -euo pipefail

id=${MIROVANT_ID:?set MIROVANT_ID to the mirovant-id program}
source_tree=${MIROVANT_SOURCE:?set MIROVANT_SOURCE to the source tree}
languages=$source_tree/languages

skip() {
  echo "SKIPPED: $*"
  exit 77
}

sshd=$(command -v sshd || true)
[ -n "$sshd" ] || sshd=/usr/sbin/sshd
[ -x "$sshd" ] || skip "no sshd: install Debian's openssh-server"
command -v ssh >/dev/null || skip "no ssh: install Debian's openssh-client"
command -v ssh-keygen >/dev/null || skip "no ssh-keygen: install Debian's openssh-client"
command -v parallel >/dev/null || skip "no GNU parallel: install Debian's parallel"
command -v python3 >/dev/null || skip "no python3 to find free ports"
# sshd separates privileges into this folder; only root may make it.
if [ ! -d /run/sshd ]; then
  mkdir -p /run/sshd 2>/dev/null || skip "no /run/sshd and no right to make it (run as root)"
  chmod 755 /run/sshd
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/mirovant-multihost-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

ssh-keygen -q -t ed25519 -N '' -C mirovant-test-host -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -C mirovant-test-user -f "$work/user_key"
cp "$work/user_key.pub" "$work/authorized_keys"
chmod 600 "$work/authorized_keys"

# Two free ports on the loopback address.
read -r port_a port_b < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')

login() {  # the ssh command of one host
  echo "ssh -p $1 -i $work/user_key -o IdentitiesOnly=yes -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR 127.0.0.1"
}

for port in "$port_a" "$port_b"; do
  cat > "$work/sshd_$port.conf" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $work/host_key
PidFile $work/sshd_$port.pid
AuthorizedKeysFile $work/authorized_keys
AuthenticationMethods publickey
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
AllowUsers $(id -un)
LogLevel INFO
CONF
  "$sshd" -D -e -f "$work/sshd_$port.conf" 2>"$work/sshd_$port.log" &
  pids+=($!)
done

for port in "$port_a" "$port_b"; do
  up=no
  for _ in $(seq 50); do
    if $(login "$port") true 2>/dev/null; then up=yes; break; fi
    sleep 0.1
  done
  if [ $up != yes ]; then
    echo "sshd on port $port did not come up:" >&2
    cat "$work/sshd_$port.log" >&2
    exit 1
  fi
done

# The texts: one file per snippet of the exactness fixture.
mkdir "$work/texts"
n=0
while IFS= read -r line; do
  n=$((n + 1))
  printf '%s' "$line" > "$work/texts/$(printf 'text%03d.txt' "$n")"
done < "$source_tree/tests/id/fixtures/snippets.txt"
[ "$n" -ge 300 ] || { echo "too few texts: $n" >&2; exit 1; }

cd "$work"
lines_before_a=$(grep -c 'Accepted publickey' "$work/sshd_$port_a.log" || true)
lines_before_b=$(grep -c 'Accepted publickey' "$work/sshd_$port_b.log" || true)

# The recipe: file lists in, TSV out; --keep-order puts the chunks' results
# back in the order of the list.
find "$work/texts" -name '*.txt' | sort |
  parallel --will-cite --pipe -N 20 --keep-order \
    --sshlogin "2/$(login "$port_a")" --sshlogin "2/$(login "$port_b")" \
    "$id -j 1 --languages $languages --files-from -" > merged.tsv

find "$work/texts" -name '*.txt' | sort | "$id" --languages "$languages" --files-from - > local.tsv

status=0
if ! cmp -s merged.tsv local.tsv; then
  echo "the merged results differ from the local run:" >&2
  diff local.tsv merged.tsv | head -20 >&2
  status=1
fi
[ "$(wc -l < local.tsv)" -eq "$n" ] || { echo "local run: $(wc -l < local.tsv) lines for $n texts" >&2; status=1; }

# Both hosts did part of the work.
used_a=$(( $(grep -c 'Accepted publickey' "$work/sshd_$port_a.log" || true) - lines_before_a ))
used_b=$(( $(grep -c 'Accepted publickey' "$work/sshd_$port_b.log" || true) - lines_before_b ))
if [ "$used_a" -lt 1 ] || [ "$used_b" -lt 1 ]; then
  echo "chunks did not go to both hosts: $used_a and $used_b logins" >&2
  status=1
fi
echo "$n texts, $(wc -l < merged.tsv) results; logins: host A $used_a, host B $used_b"
exit $status
