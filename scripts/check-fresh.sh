#!/usr/bin/env bash
# Proves that scripts/install-deps.sh is complete: in a bare Debian 12 root (debootstrap
# --variant=minbase) it runs install-deps.sh and then the CMake configure, with the CMake options
# given as arguments (scripts/test.sh passes those of its release stage). Needs root.
#
# The bare root comes from the Debian mirror this machine's apt already uses. It is kept as a
# tarball in TESSELLOR_FRESH_CACHE (default /var/cache/tessellor-fresh; empty: no cache) for at
# most a week; every run unpacks it into a new folder and removes that folder afterwards, so the
# packages install-deps.sh installs are fetched and installed anew each time.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD

say() { echo "check-fresh: $*"; }
fail() {
    echo "check-fresh: FAILED: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot and mounts)"

# Mounts made below belong to a mount namespace of our own where one can be had, so that they
# vanish with this process even when it is killed before its clean-up runs.
if [ -z "${TESSELLOR_FRESH_UNSHARED:-}" ] && unshare --mount --propagation private true 2>/dev/null; then
    export TESSELLOR_FRESH_UNSHARED=1
    exec unshare --mount --propagation private bash "$0" "$@"
fi

suite=bookworm
arch=$(dpkg --print-architecture)
cache=${TESSELLOR_FRESH_CACHE-/var/cache/tessellor-fresh}
max_age_days=7

# Prints "URI SUITE COMPONENT..." for each enabled binary source of apt: one-line entries of
# sources.list and sources.list.d/*.list, deb822 stanzas of sources.list.d/*.sources.
apt_sources() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" && NF >= 4 { $1 = ""; print substr($0, 2) }'
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk '
            function flush(   i, j, nu, ns, u, s) {
                if (types ~ /(^| )deb( |$)/ && tolower(enabled) != "no") {
                    nu = split(uris, u, " "); ns = split(suites, s, " ")
                    for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print u[i], s[j], comps
                }
                types = uris = suites = comps = field = ""; enabled = "yes"
            }
            BEGIN { enabled = "yes" }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]/ { value = $0; sub(/^[ \t]+/, "", value); append(field, value); next }
            {
                field = tolower($0); sub(/:.*/, "", field)
                value = $0; sub(/^[^:]*:[ \t]*/, "", value); append(field, value)
            }
            function append(name, v) {
                if (name == "types") types = types " " v
                else if (name == "uris") uris = uris " " v
                else if (name == "suites") suites = suites " " v
                else if (name == "components") comps = comps " " v
                else if (name == "enabled") enabled = v
            }
            END { flush() }' "$f" | sed 's/  */ /g'
    done
}

sources=$(apt_sources | awk -v s="$suite" '$2 == s || index($2, s "-") == 1' | sort -u)
mirror=${TESSELLOR_FRESH_MIRROR:-$(awk -v s="$suite" '$2 == s { print $1; exit }' <<<"$sources")}
if [ -z "$mirror" ]; then
    mirror=http://deb.debian.org/debian
    sources="$mirror $suite main"
    say "apt has no $suite source here; using $mirror"
fi
say "mirror $mirror"

if ! command -v debootstrap >/dev/null; then
    say "installing debootstrap"
    apt-get update || fail "apt-get update (to install debootstrap)"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap </dev/null ||
        fail "apt-get install debootstrap"
fi

work=$(mktemp -d /var/tmp/tessellor-fresh.XXXXXX)
root=$work/root
log=$work/debootstrap.log

# Lists the mount points under the root, deepest first.
mounts_under_root() {
    awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}

cleanup() {
    local m
    for m in $(mounts_under_root); do
        umount "$m" 2>/dev/null || umount -l "$m" || true
    done
    # Never remove through a mount: whatever is still mounted keeps the folder.
    if [ -n "$(mounts_under_root)" ]; then
        echo "check-fresh: left $work in place: still mounted there" >&2
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

timed() {
    local what=$1 start=$SECONDS
    shift
    "$@" || return 1
    say "$what took $((SECONDS - start)) s"
}

bootstrap() {
    mkdir -p "$root"
    if ! debootstrap --variant=minbase --arch="$arch" "$suite" "$root" "$mirror" >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        return 1
    fi
}

tarball=
if [ -n "$cache" ]; then
    tarball=$cache/$suite-$arch-minbase-$(echo "$mirror" | md5sum | cut -c1-8).tar
fi
if [ -n "$tarball" ] && [ -f "$tarball" ] && [ -n "$(find "$tarball" -mtime -"$max_age_days")" ]; then
    say "bare root from $tarball"
    mkdir -p "$root"
    timed "unpacking the bare root" tar --numeric-owner -xpf "$tarball" -C "$root" || fail "unpacking $tarball"
else
    say "debootstrap --variant=minbase $suite"
    timed "debootstrap" bootstrap || fail "debootstrap --variant=minbase $suite $mirror (log above)"
    if [ -n "$tarball" ]; then
        mkdir -p "$cache"
        # Written aside and renamed, so that a run beside this one never unpacks half a tarball.
        part=$tarball.part.$$
        if tar --numeric-owner -cf "$part" -C "$root" . && mv "$part" "$tarball"; then
            say "kept the bare root as $tarball"
        else
            rm -f "$part"
            say "could not keep the bare root in $cache (going on without)"
        fi
    fi
fi

# The root's apt uses the same Debian sources as this machine (updates and security included).
awk '{ uri = $1; s = $2; $1 = $2 = ""; sub(/^ +/, ""); print "deb", uri, s, $0 }' <<<"$sources" \
    >"$root/etc/apt/sources.list"
rm -f "$root"/etc/apt/sources.list.d/*
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Packages must not start services in the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"

mount -t proc proc "$root/proc" || fail "mounting /proc in the root"
mount -t tmpfs -o mode=755,size=1m dev "$root/dev" || fail "mounting /dev in the root"
while read -r name major minor; do
    mknod -m 666 "$root/dev/$name" c "$major" "$minor" || fail "making /dev/$name in the root"
done <<'NODES'
null 1 3
zero 1 5
full 1 7
random 1 8
urandom 1 9
tty 5 0
NODES
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" || fail "mounting /dev/pts in the root"
ln -s pts/ptmx "$root/dev/ptmx"
mount -t tmpfs tmpfs "$root/dev/shm" || fail "mounting /dev/shm in the root"
# The source tree is seen read-only: neither step may write into it.
mkdir "$root/src"
mount --bind "$src" "$root/src" && mount -o remount,bind,ro "$root/src" || fail "mounting the source tree in the root"

in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 TERM=dumb bash -c 'cd /src && "$@"' bash "$@"
}

timed "install-deps.sh" in_root bash scripts/install-deps.sh || fail "scripts/install-deps.sh in a bare $suite root"
timed "configure" in_root cmake -S . -B /tmp/build -G Ninja "$@" ||
    fail "cmake configure in a bare $suite root after install-deps.sh (a package is missing from it)"
say "install-deps.sh and the configure pass in a bare $suite root"
