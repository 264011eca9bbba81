#!/usr/bin/env bash
# Makes an installed Corridor a guarded host, or repairs one: the store's group, the menu root that
# only the store helper may touch, the helper setgid to that group, the settings file, cordo listed
# as a login shell. Safe to run again: it changes only what is not as it should be.
# usage (as root, after cmake --install):
#   scripts/setup-host.sh [--prefix /usr/local] [--root /var/lib/corridor]
#                         [--admin-group GROUP] [--policy guarded|open] [--settings /etc/corridor.conf]
#                         [--store-group corridor] [--no-login-shell]
set -euo pipefail

# Installed, the script sits in PREFIX/share/corridor; from the sources, /usr/local is assumed.
here=$(cd "$(dirname "$0")" && pwd)
case "$here" in */share/corridor) prefix=${here%/share/corridor} ;; *) prefix=/usr/local ;; esac
root=/var/lib/corridor
admin_group=
policy=guarded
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
case "$policy" in guarded|open) ;; *) echo "setup-host: --policy is guarded or open" >&2; exit 2 ;; esac
[ "$(id -u)" -eq 0 ] || { echo "setup-host: run it as root" >&2; exit 1; }

helper="$prefix/libexec/corridor/corridor-store"
cordo="$prefix/bin/cordo"
[ -x "$helper" ] && [ -x "$cordo" ] || { echo "setup-host: no Corridor installed under $prefix" >&2; exit 1; }

say() { echo "setup-host: $*"; }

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
# adopted with it.
install -d -o root -g "$store_group" -m 2770 "$root"
chown root:"$store_group" "$root"
chmod 2770 "$root"
find "$root" -mindepth 1 -maxdepth 1 -type f ! -name '.*.tmp-*' -exec chown root:"$store_group" {} + \
  -exec chmod 0660 {} +
if [ -d "$root/.connections" ]; then
  chown -R root:"$store_group" "$root/.connections"
  chmod 2770 "$root/.connections"
fi

# The helper: the one program with rights on the root.
chown root:"$store_group" "$helper"
chmod 2755 "$helper"

# The settings file: the helper trusts it only when root owns it and nobody else may change it.
if [ ! -e "$settings" ]; then
  umask 022
  cat >"$settings" <<EOF
# Corridor's settings. Read by corridor-store and cordo; only root may change this file.
root = $root
# guarded: every user works on their own menus only; open: every user on every user's (one team)
policy = $policy
# members of this group may work on and delete other users' menus (F8, F9)
admin_group = $admin_group
# a folder whose whoami and logout replace the built-in network commands; its whoami must name
# the login itself, since menus belong to the login's account whatever it prints
# network = /usr/local/lib/corridor-site
EOF
  say "wrote $settings"
fi
chown root:root "$settings"
chmod 0644 "$settings"

# cordo as a login shell.
if [ "$login_shell" = yes ] && ! grep -qxF "$cordo" /etc/shells; then
  echo "$cordo" >>/etc/shells
  say "listed $cordo in /etc/shells"
fi
say "done: give users the menu with: chsh -s $cordo NAME"
