#!/usr/bin/env bash
# The Debian package as an administrator meets it: built from a clean clone of this checkout's
# commit, checked by lintian, installed with apt, used by two new users who log in over ssh to
# localhost with cordo as their shell (each registers, runs an item and leaves), then purged; after
# the purge nothing the package made may be left. Run as root on a machine without Corridor
# installed; the users, the sshd it starts and the clone are removed at the end.
# usage: scripts/package-test.sh [--keep]    (--keep: leave the work folder for a look)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
keep=no
[ "${1:-}" = --keep ] && keep=yes
users=(cptest1 cptest2)
port=${PACKAGE_TEST_PORT:-2222}

say() { echo "package-test: $*"; }
fail() {
  echo "package-test: FAIL: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "run it as root: it installs and purges a package and makes users"
if dpkg-query -W -f='${Status}' corridor 2>/dev/null | grep -q 'installed\|config-files'; then
  fail "corridor is installed on this machine; the test ends with a purge, so it will not run here"
fi
for u in "${users[@]}"; do
  ! getent passwd "$u" >/dev/null || fail "the user $u exists already"
done
! getent group corridor >/dev/null || fail "the group corridor exists already"

work=$(mktemp -d /tmp/corridor-package-test-XXXXXX)
chmod 755 "$work"
sshd_pid=
cleanup() {
  set +e
  for u in "${users[@]}"; do tmux kill-session -t "pkgtest-$u" 2>/dev/null; done
  if [ -n "$sshd_pid" ]; then kill "$sshd_pid" 2>/dev/null; fi
  for u in "${users[@]}"; do
    if getent passwd "$u" >/dev/null; then
      pkill -KILL -u "$u" 2>/dev/null
      userdel -r "$u" 2>/dev/null
    fi
  done
  if dpkg-query -W -f='${Status}' corridor 2>/dev/null | grep -q 'installed\|config-files'; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq corridor >/dev/null 2>&1
  fi
  if [ "$keep" = yes ]; then echo "package-test: work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# What the host looks like before, to compare with after the purge.
cp /etc/shells "$work/shells.before"
dpkg-statoverride --list | sort >"$work/statoverride.before"

say "cloning $(git -C "$top" rev-parse --short HEAD) into $work/src"
git clone -q --no-checkout "$top" "$work/src"
git -C "$work/src" checkout -q "$(git -C "$top" rev-parse HEAD)"
if [ -n "$(git -C "$top" status --porcelain --untracked-files=no)" ]; then
  say "note: uncommitted changes of $top are not in the package"
fi

say "building the package"
make -C "$work/src" package BUILD=build >"$work/package.log" 2>&1 || { tail -30 "$work/package.log"; fail "make package"; }
deb=$(ls "$work"/src/build/deb/corridor_*_"$(dpkg --print-architecture)".deb)
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian reports errors"; }
say "lintian: no errors ($(grep -c '^[WI]:' "$work/lintian.log" || true) warnings and notes)"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$' >"$work/contents"

say "installing $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get install"; }

# The guarded host the postinst laid out.
expect_stat() {  # path, "owner:group mode"
  local got
  got=$(stat -c '%U:%G %a' "$1" 2>/dev/null) || fail "$1 is missing"
  [ "$got" = "$2" ] || fail "$1 is $got, not $2"
}
expect_stat /var/lib/corridor "root:corridor 2770"
expect_stat /var/lib/corridor/userlist.mnu "root:corridor 660"
[ ! -s /var/lib/corridor/userlist.mnu ] || fail "the user list of a new host is not empty"
expect_stat /usr/libexec/corridor/corridor-store "root:corridor 2755"
expect_stat /etc/corridor.conf "root:root 644"
grep -qxF /etc/corridor.conf /var/lib/dpkg/info/corridor.conffiles || fail "/etc/corridor.conf is no conffile"
if grep -v '^#' /etc/corridor.conf | grep -q '[^[:space:]]'; then fail "/etc/corridor.conf sets something"; fi
grep -qxF /usr/bin/cordo /etc/shells || fail "cordo is not in /etc/shells"
for page in cordo.1 corridor.1 corridor.conf.5 corridor-files.5 corridor-store.8 corridor-admin.8; do
  [ -e "/usr/share/man/man${page##*.}/$page.gz" ] || fail "no manual page $page"
done
[ -e /usr/share/corridor/demo-root/DEMO.MNU ] || fail "no demo menus"
for f in LICENSE font_8x14.LICENSE.gz copyright; do
  [ -e "/usr/share/doc/corridor/$f" ] || fail "no /usr/share/doc/corridor/$f"
done
say "installed: menu root, user list, setgid helper, settings, login shell, manual pages"

# An sshd of the test's own on localhost, key logins only.
mkdir -p /run/sshd
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/user_key"
cat >"$work/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $work/host_key
PidFile $work/sshd.pid
UsePAM yes
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
AuthorizedKeysFile .ssh/authorized_keys
PrintMotd no
AcceptEnv CORDO_*
EOF
/usr/sbin/sshd -f "$work/sshd_config" -E "$work/sshd.log" || fail "sshd did not start"
for _ in $(seq 50); do [ -s "$work/sshd.pid" ] && break; sleep 0.1; done
sshd_pid=$(cat "$work/sshd.pid")

for u in "${users[@]}"; do
  useradd -m -s /usr/bin/cordo "$u"
  usermod -p '*' "$u"  # no password, but not locked: key logins only
  install -d -o "$u" -g "$u" -m 700 "/home/$u/.ssh"
  install -o "$u" -g "$u" -m 600 "$work/user_key.pub" "/home/$u/.ssh/authorized_keys"
done

screen_of() { tmux capture-pane -p -t "pkgtest-$1"; }
wait_for() {  # user, text, seconds
  for _ in $(seq $(($3 * 10))); do
    screen_of "$1" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  echo "--- screen of $1:"; screen_of "$1"; echo "--- sshd log:"; tail -5 "$work/sshd.log"
  fail "$1: no \"$2\" on the screen after $3 s"
}
wait_for_file() {  # user, path, seconds
  for _ in $(seq $(($3 * 10))); do [ -s "$2" ] && return 0; sleep 0.1; done
  echo "--- screen of $1:"; screen_of "$1"
  fail "$1: $2 was not made"
}
keys() { local u=$1; shift; tmux send-keys -t "pkgtest-$u" "$@"; }
text() { tmux send-keys -t "pkgtest-$1" -l "$2"; }
login() {  # user [ssh option ...]
  local u=$1
  shift
  tmux new-session -d -s "pkgtest-$u" -x 80 -y 25 \
    "ssh -tt -p $port -i $work/user_key -o BatchMode=yes -o StrictHostKeyChecking=no \
     -o UserKnownHostsFile=$work/known_hosts $* $u@127.0.0.1; echo ssh-ended-\$?; sleep 60"
}
mark=item-ran
# Leaves the main menu for the command shell and ends the login there.
leave() {
  sleep 1
  keys "$1" Escape
  wait_for "$1" "Type [Cordo] to return to the menu" 10
  text "$1" "exit"
  keys "$1" Enter
  wait_for "$1" "ssh-ended-0" 10
}

# The first user starts with an empty menu, adds an item and runs it.
u=${users[0]}
login "$u"
wait_for "$u" "Add user" 20
keys "$u" y
wait_for "$u" "Read menu from user?" 5
keys "$u" Enter
wait_for "$u" "Main Menu:  Your Selection?" 10
keys "$u" F2
wait_for "$u" "Choice to Edit?" 5
keys "$u" a
wait_for "$u" "Leave Description Blank to Delete Item" 5
text "$u" "Mark"
keys "$u" Enter
wait_for "$u" "Default Directory:" 5
keys "$u" Enter
wait_for "$u" "Enter [SUB-MENU]" 5
text "$u" "(id -un; env) > \$HOME/$mark"  # the field takes 40 characters
keys "$u" Enter
wait_for "$u" "[A]   Mark" 5
keys "$u" a
wait_for_file "$u" "/home/$u/$mark" 10
wait_for "$u" "Main Menu:  Your Selection?" 10
leave "$u"
say "$u registered, added an item, ran it and left"

# The second starts from the first one's menus, registration's copy, and runs the same item; the
# host's settings now end the login on leaving the menu, whatever the login's environment says.
u=${users[1]}
echo "on_leave = logout" >>/etc/corridor.conf
login "$u" -o SetEnv=CORDO_ON_LEAVE=shell
wait_for "$u" "Add user" 20
wait_for "$u" "${users[0]^^}" 5
keys "$u" y
wait_for "$u" "Read menu from user?" 5
text "$u" "1"
keys "$u" Enter
wait_for "$u" "[A]   Mark" 10
keys "$u" a
wait_for_file "$u" "/home/$u/$mark" 10
wait_for "$u" "Main Menu:  Your Selection?" 10
sleep 1
keys "$u" Escape
# No command shell to wait for an exit: the login ends by itself.
wait_for "$u" "ssh-ended-0" 10
say "$u registered with ${users[0]}'s menus, ran the item and left, the settings ending the login"

# Each item ran as its user; the second login's environment reached it, and still left it no shell.
for u in "${users[@]}"; do
  [ "$(head -n 1 "/home/$u/$mark")" = "$u" ] || fail "the item of $u ran as $(head -n 1 "/home/$u/$mark")"
done
grep -qx CORDO_ON_LEAVE=shell "/home/${users[1]}/$mark" || fail "the second login's environment did not reach its item"
[ "$(tr -d '\r' </var/lib/corridor/userlist.mnu)" = "$(printf '%s\n' "${users[@]^^}")" ] ||
  fail "the user list holds $(tr '\r\n' '  ' </var/lib/corridor/userlist.mnu)"
# The helper writes as the login, with the store's group.
for u in "${users[@]}"; do expect_stat "/var/lib/corridor/${u^^}.MNU" "$u:corridor 660"; done
if runuser -u "${users[0]}" -- cat /var/lib/corridor/userlist.mnu >/dev/null 2>&1; then
  fail "a user reads the menu root directly"
fi

# The administrators' command, for the group the settings name: the first user's own.
echo "admin_group = ${users[0]}" >>/etc/corridor.conf
listed=$(runuser -u "${users[0]}" -- /usr/sbin/corridor-admin list 2>&1) || fail "corridor-admin list: $listed"
for u in "${users[@]}"; do grep -qw "${u^^}" <<<"$listed" || fail "corridor-admin list leaves out ${u^^}: $listed"; done
if runuser -u "${users[1]}" -- /usr/sbin/corridor-admin list >/dev/null 2>&1; then
  fail "corridor-admin works for a user outside the administrators' group"
fi
say "corridor-admin lists the users for its group only"

say "upgrading to a newer build: the menus and the changed settings stay"
version=$(dpkg-parsechangelog -l "$work/src/debian/changelog" -S Version)
# Newer than the last entry, whatever this machine's clock says.
last=$(date -d "$(dpkg-parsechangelog -l "$work/src/debian/changelog" -S Date)" +%s)
now=$(date +%s)
[ "$now" -gt "$last" ] || now=$((last + 60))
{
  printf 'corridor (%s+1) unstable; urgency=medium\n\n  * A newer build, to test the upgrade.\n\n' "$version"
  printf ' -- Corridor developers <corridor-devel@example.org>  %s\n\n' "$(date -R -d "@$now")"
  cat "$work/src/debian/changelog"
} >"$work/changelog" && mv "$work/changelog" "$work/src/debian/changelog"
make -C "$work/src" package BUILD=build-next >"$work/package-next.log" 2>&1 ||
  { tail -30 "$work/package-next.log"; fail "make package of the newer build"; }
echo "clock = off" >>/etc/corridor.conf
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o Dpkg::Options::=--force-confold \
  "$work"/src/build-next/deb/corridor_"$version"+1_*.deb >"$work/upgrade.log" 2>&1 ||
  { cat "$work/upgrade.log"; fail "the upgrade"; }
[ "$(dpkg-query -W -f='${Version}' corridor)" = "$version+1" ] || fail "the upgrade did not happen"
grep -qxF "clock = off" /etc/corridor.conf || fail "the upgrade replaced the changed settings"
expect_stat /usr/libexec/corridor/corridor-store "root:corridor 2755"
expect_stat /var/lib/corridor "root:corridor 2770"
for u in "${users[@]}"; do [ -s "/var/lib/corridor/${u^^}.MNU" ] || fail "the upgrade lost the menus of $u"; done
[ "$(grep -c . /var/lib/corridor/userlist.mnu)" = "${#users[@]}" ] || fail "the upgrade changed the user list"

say "removing the package: the menus and the settings stay, the users left with cordo are named"
kill "$sshd_pid"
sshd_pid=
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq corridor >"$work/remove.log" 2>&1 ||
  { cat "$work/remove.log"; fail "apt-get remove"; }
grep -q "still have /usr/bin/cordo as their shell: ${users[*]}" "$work/remove.log" ||
  { cat "$work/remove.log"; fail "the remove did not name the users left with cordo as their shell"; }
! grep -qxF /usr/bin/cordo /etc/shells || fail "cordo is still in /etc/shells after the remove"
[ -e /usr/bin/cordo ] && fail "/usr/bin/cordo is still there after the remove"
grep -qxF "clock = off" /etc/corridor.conf || fail "the remove took the settings"
for u in "${users[@]}"; do [ -s "/var/lib/corridor/${u^^}.MNU" ] || fail "the remove took the menus of $u"; done
getent group corridor >/dev/null || fail "the remove took the group, which the menus still carry"

say "removing the users, purging"
for u in "${users[@]}"; do
  tmux kill-session -t "pkgtest-$u" 2>/dev/null || true
  userdel -r "$u" 2>/dev/null || fail "could not remove the user $u"
done
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq corridor >"$work/purge.log" 2>&1 ||
  { cat "$work/purge.log"; fail "apt-get purge"; }
left=()
while read -r path; do
  case "$path" in /etc | /usr | /usr/* ) [ -d "$path" ] && [ ! -L "$path" ] && continue ;; esac
  if [ -e "$path" ]; then left+=("$path"); fi
done <"$work/contents"
for path in /var/lib/corridor /etc/corridor.conf /usr/libexec/corridor /usr/share/corridor /usr/share/doc/corridor; do
  if [ -e "$path" ]; then left+=("$path"); fi
done
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
cmp -s /etc/shells "$work/shells.before" || fail "/etc/shells differs after the purge"
dpkg-statoverride --list | sort | cmp -s - "$work/statoverride.before" || fail "a stat override is left"
# Only the groups of the package and of the test: other programs may make and remove theirs meanwhile.
for g in corridor "${users[@]}"; do
  ! getent group "$g" >/dev/null || fail "the group $g is left"
done
say "purged: nothing of the package is left"
say "PASS"
