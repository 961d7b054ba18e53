#!/usr/bin/env bash
# dovecot.sh start DIR USER[:PASSWORD]...: a Dovecot IMAP server with TLS on a free loopback
# port, run from DIR, with one mail user per USER (password PASSWORD, or "pw-" + USER without
# one) and iCloud-like special-use mailboxes.
# Writes DIR/port and DIR/ca.pem for the tests, and returns once the greeting is ready. The
# server's own files live in a folder under /tmp that its unprivileged processes can reach
# whatever the permissions above DIR are.
# With MAVREL_DOVECOT_RAWLOG=1 every session writes what it received after login to
# rawlog/USER/*.in in that folder (and what it sent to *.out), so tests can count commands.
# dovecot.sh stop DIR: stops it and removes that folder.
set -euo pipefail
action="$1"
dir="$(realpath -m "$2")"
shift 2
here="$(cd "$(dirname "$0")" && pwd)"

stop() {
    if [ -f "$dir/server" ]; then
        server="$(cat "$dir/server")"
        doveadm -c "$server/dovecot.conf" stop 2>/dev/null || true
        rm -rf "$server"
    fi
}

stop
[ "$action" = stop ] && exit 0

rm -rf "$dir"
mkdir -p "$dir"
server="$(mktemp -d /tmp/mavrel-dovecot.XXXXXX)"
echo "$server" > "$dir/server"
chmod 755 "$server"
mkdir -p "$server/run" "$server/state" "$server/mail"
"$here/make-certs.sh" "$server/certs" >/dev/null
cp "$server/certs/ca.pem" "$dir/ca.pem"
chown -R dovecot:dovecot "$server/mail"

port="$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"

: > "$server/passwd"
rawlog=""
for entry in "$@"; do
    user="${entry%%:*}"
    password="pw-$user"
    [ "$entry" != "$user" ] && password="${entry#*:}"
    echo "$user:{PLAIN}$password:::::" >> "$server/passwd"
    if [ "${MAVREL_DOVECOT_RAWLOG:-}" = 1 ]; then
        mkdir -p "$server/rawlog/$user"
        rawlog="rawlog_dir = $server/rawlog/%u"
    fi
done
[ -d "$server/rawlog" ] && chown -R dovecot:dovecot "$server/rawlog"

cat > "$server/dovecot.conf" <<CONF
protocols = imap
listen = 127.0.0.1
base_dir = $server/run
state_dir = $server/state
log_path = $server/dovecot.log
instance_name = mavrel-test-$port
mail_uid = dovecot
mail_gid = dovecot
first_valid_uid = 1
default_internal_user = dovecot
default_login_user = dovenull
auth_failure_delay = 0
mailbox_idle_check_interval = 1 secs
$rawlog
auth_mechanisms = plain
disable_plaintext_auth = no
ssl = required
ssl_cert = <$server/certs/server.pem
ssl_key = <$server/certs/server.key
mail_location = maildir:$server/mail/%u
passdb {
  driver = passwd-file
  args = scheme=PLAIN $server/passwd
}
userdb {
  driver = passwd-file
  args = $server/passwd
  default_fields = uid=dovecot gid=dovecot home=$server/mail/%u
}
service imap-login {
  inet_listener imap {
    port = 0
  }
  inet_listener imaps {
    address = 127.0.0.1
    port = $port
    ssl = yes
  }
}
namespace inbox {
  inbox = yes
  separator = /
  mailbox "Sent Messages" {
    auto = subscribe
    special_use = \\Sent
  }
  mailbox "Deleted Messages" {
    auto = subscribe
    special_use = \\Trash
  }
  mailbox Archive {
    auto = subscribe
    special_use = \\Archive
  }
  mailbox Junk {
    auto = subscribe
    special_use = \\Junk
  }
  mailbox Drafts {
    auto = subscribe
    special_use = \\Drafts
  }
}
CONF

dovecot -c "$server/dovecot.conf" </dev/null >/dev/null 2>&1
echo "$port" > "$dir/port"

# Ready when a TLS connection gets the greeting.
for _ in $(seq 1 100); do
    if /usr/bin/python3 - "$port" "$dir/ca.pem" <<'PY' 2>/dev/null; then exit 0; fi
import socket, ssl, sys
context = ssl.create_default_context(cafile=sys.argv[2])
with socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=2) as raw:
    with context.wrap_socket(raw, server_hostname="localhost") as tls:
        sys.exit(0 if tls.recv(100).startswith(b"* OK") else 1)
PY
    sleep 0.1
done
echo "dovecot did not become ready; see $server/dovecot.log" >&2
exit 1
