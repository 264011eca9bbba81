#!/usr/bin/env bash
# Makes an installed Corridor a guarded host, or repairs one: the store's group, the menu root that
# only the store helper may touch with an empty user list, the helper setgid to that group, the
# settings file, cordo listed as a login shell. Safe to run again: it changes only what is not as
# it should be. The Debian package's postinst runs it too.
# usage (as root, after cmake --install; the root is the settings file's unless given):
#   scripts/setup-host.sh [--prefix /usr/local] [--root /var/lib/corridor]
#                         [--admin-group GROUP] [--policy guarded|open] [--settings /etc/corridor.conf]
#                         [--store-group corridor] [--no-login-shell]
set -euo pipefail

# Installed, the script sits in PREFIX/share/corridor; from the sources, /usr/local is assumed.
here=$(cd "$(dirname "$0")" && pwd)
case "$here" in */share/corridor) prefix=${here%/share/corridor} ;; *) prefix=/usr/local ;; esac
root=
admin_group=
policy=
settings=/etc/corridor.conf
store_group=corridor
login_shell=yes

while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix=$2; shift 2 ;;
    --root) root=$2; shift 2 ;;
    --admin-group) admin_group=$2; shift 2 ;;
    --policy) policy=$2; shift 2 ;;
    --settings) settings=$2; shift 2 ;;
    --store-group) store_group=$2; shift 2 ;;
    --no-login-shell) login_shell=no; shift ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "setup-host: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$policy" in ''|guarded|open) ;; *) echo "setup-host: --policy is guarded or open" >&2; exit 2 ;; esac
case "$root$admin_group" in *'|'*|*"
"*) echo "setup-host: a root or group name with | or a line end is not taken" >&2; exit 2 ;; esac
case "$root" in ''|/*) ;; *) echo "setup-host: --root is an absolute path" >&2; exit 2 ;; esac
[ "$(id -u)" -eq 0 ] || { echo "setup-host: run it as root" >&2; exit 1; }

helper="$prefix/libexec/corridor/corridor-store"
cordo="$prefix/bin/cordo"
[ -x "$helper" ] && [ -x "$cordo" ] || { echo "setup-host: no Corridor installed under $prefix" >&2; exit 1; }

say() { echo "setup-host: $*"; }

# The value of `key` in the settings file, when a line sets it.
setting() {
  [ -r "$settings" ] && sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*\(.*[^[:space:]]\)[[:space:]]*\$/\1/p" \
    "$settings" | tail -n 1 || true
}
# An earlier run or the administrator may have moved the root; the settings file says where.
[ -n "$root" ] || root=$(setting root)
[ -n "$root" ] || root=/var/lib/corridor

# The store's own group. Users are never members: its rights are the helper's alone.
if ! getent group "$store_group" >/dev/null; then
  groupadd --system "$store_group"
  say "made the group $store_group"
fi
if [ -n "$admin_group" ] && ! getent group "$admin_group" >/dev/null; then
  groupadd "$admin_group"
  say "made the group $admin_group (add administrators with: usermod -aG $admin_group NAME)"
fi
if members=$(getent group "$store_group" | cut -d: -f4) && [ -n "$members" ]; then
  say "warning: $members in group $store_group can reach every menu file directly; take them out"
fi

# The menu root: root's, the store's group, nobody else. Files of an earlier group-shared root are
# adopted with it. Only what is not so is changed: on a shared root the file server's root may
# have made it already, where this host's root may change nothing (root_squash).
[ -d "$root" ] || install -d -o root -g "$store_group" -m 2770 "$root"
if [ "$(stat -c '%U:%G %a' "$root")" != "root:$store_group 2770" ]; then
  chown root:"$store_group" "$root"
  chmod 2770 "$root"
fi
find "$root" -mindepth 1 -maxdepth 1 -type f ! -name '.*.tmp-*' \( ! -group "$store_group" -o ! -perm 0660 \) \
  -exec chown root:"$store_group" {} + -exec chmod 0660 {} +
# The user list, empty until the first registration.
if [ ! -e "$root/userlist.mnu" ]; then
  install -o root -g "$store_group" -m 0660 /dev/null "$root/userlist.mnu"
  say "made an empty user list in $root"
fi
if [ -d "$root/.connections" ]; then
  find "$root/.connections" ! -group "$store_group" -exec chown root:"$store_group" {} +
  [ "$(stat -c %a "$root/.connections")" = 2770 ] || chmod 2770 "$root/.connections"
fi

# The helper: the one program with rights on the root. A packaged helper gets its bit through
# dpkg, which would otherwise take it away at the next upgrade.
if command -v dpkg-query >/dev/null && dpkg-query -S "$(readlink -f "$helper")" >/dev/null 2>&1; then
  if ! dpkg-statoverride --list "$(readlink -f "$helper")" >/dev/null; then
    dpkg-statoverride --update --add root "$store_group" 2755 "$(readlink -f "$helper")"
  fi
else
  chown root:"$store_group" "$helper"
  chmod 2755 "$helper"
fi

# The settings file: the helper trusts it only when root owns it and nobody else may change it.
# It starts from the commented template; the choices given here are written into it.
if [ ! -e "$settings" ]; then
  template=
  for t in "$here/corridor.conf" "$here/../share/corridor.conf" "$prefix/share/corridor/corridor.conf"; do
    [ -z "$template" ] && [ -r "$t" ] && template=$t
  done
  [ -n "$template" ] || { echo "setup-host: no settings template beside the script or under $prefix" >&2; exit 1; }
  (umask 022 && cp "$template" "$settings")
  say "wrote $settings"
fi
# Sets `key` to `value` in the settings file, in place of its commented line or at the end.
set_setting() {
  if grep -q "^[[:space:]]*$1[[:space:]]*=" "$settings"; then
    sed -i "s|^[[:space:]]*$1[[:space:]]*=.*|$1 = $2|" "$settings"
  elif grep -q "^#[[:space:]]*$1[[:space:]]*=" "$settings"; then
    sed -i "0,/^#[[:space:]]*$1[[:space:]]*=.*/s||$1 = $2|" "$settings"
  else
    echo "$1 = $2" >>"$settings"
  fi
}
current_root=$(setting root)
[ "$root" = "${current_root:-/var/lib/corridor}" ] || set_setting root "$root"
[ -z "$policy" ] || set_setting policy "$policy"
[ -z "$admin_group" ] || set_setting admin_group "$admin_group"
chown root:root "$settings"
chmod 0644 "$settings"

# cordo as a login shell.
if [ "$login_shell" = yes ] && ! grep -qxF "$cordo" /etc/shells; then
  if command -v add-shell >/dev/null; then add-shell "$cordo"; else echo "$cordo" >>/etc/shells; fi
  say "listed $cordo in /etc/shells"
fi
say "done: give users the menu with: chsh -s $cordo NAME"
