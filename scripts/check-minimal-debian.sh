#!/usr/bin/env bash
# Tries the README's commands as a new user would, on the freshest machine there is: a minimal Debian
# 12 root (debootstrap --variant=minbase, from this machine's own apt sources) with nothing else in
# it. In a first root it clones this repository's HEAD afresh and runs
#     bash scripts/setup.sh && bash scripts/test.sh
#     bash scripts/setup.sh && bash scripts/package.sh
# then installs the package made there into a second minimal root with apt, runs both programs there
# and removes the package again. It prints the time of every step and the test counts.
#
#   sudo bash scripts/check-minimal-debian.sh [--keep] [WORK_FOLDER]
#
# Runs as root (debootstrap and chroot need it), for about an hour, with some 6 GB free under
# WORK_FOLDER (by default a new folder under /var/tmp). Each root gets a private /dev of its own (a
# tmpfs with the few device nodes programs need, made with mknod) and its own /proc; this machine's
# /dev is never bound into a root. Everything mounted under a root is unmounted before the root is
# removed, and a root under which anything is still mounted is not removed. --keep keeps the roots.
# Not part of .ci/run: it needs the network to the Debian mirror, and an hour.
set -euo pipefail

keep=
if [ "${1:-}" = --keep ]; then
    keep=1
    shift
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "check-minimal-debian.sh: run it as root (debootstrap and chroot need it)" >&2
    exit 2
fi
for tool in debootstrap chroot git mknod findmnt; do
    command -v "$tool" >/dev/null || {
        echo "check-minimal-debian.sh: $tool is missing (apt-get install debootstrap git util-linux)" >&2
        exit 2
    }
done

repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse HEAD)
suite=bookworm
work=${1:-$(mktemp -d /var/tmp/barvane-minimal-debian.XXXXXX)}
mkdir -p "$work"
work=$(realpath "$work")
case $work in
    *[[:space:]]* | / | "$repo" | "$repo"/*)
        echo "check-minimal-debian.sh: choose a work folder outside the repository, without blanks" >&2
        exit 2
        ;;
esac
logs=$work/logs
cache=$work/debs
mkdir -p "$logs" "$cache"
build_root=$work/build-root
install_root=$work/install-root
started=$(date +%s)

say() { printf '%s\n' "$*"; }
fail() {
    say "FAILED: $*" >&2
    exit 1
}

# --- Mounts: only our own, and all of them gone before a root is removed. ---

# The mount points at or under a folder, deepest first.
mounts_under() {
    local root=$1
    awk -v root="$root" '{
        point = $5
        gsub(/\\040/, " ", point)
        if (point == root || index(point, root "/") == 1) print point
    }' /proc/self/mountinfo | sort -r
}

# Ends the processes whose root folder is the given root (left over from a step, a daemon a package
# started), by their process id.
end_processes_in() {
    local root=$1 link pid
    for link in /proc/[0-9]*/root; do
        pid=${link#/proc/}
        pid=${pid%/root}
        [ "$(readlink "$link" 2>/dev/null)" = "$root" ] || continue
        kill -TERM "$pid" 2>/dev/null || true
        sleep 1
        kill -KILL "$pid" 2>/dev/null || true
    done
}

unmount_all() {
    local root=$1 point
    [ -d "$root" ] || return 0
    end_processes_in "$root"
    for _ in 1 2 3 4 5; do
        [ -z "$(mounts_under "$root")" ] && return 0
        while IFS= read -r point; do
            if [ -n "$point" ]; then
                umount "$point" 2>/dev/null || true
            fi
        done < <(mounts_under "$root")
        sleep 1
    done
    [ -z "$(mounts_under "$root")" ]
}

# Removes a root only when nothing at all is mounted under it; one file system only, whatever.
remove_root() {
    local root=$1
    [ -e "$root" ] || return 0
    if ! unmount_all "$root"; then
        say "NOT REMOVED: $root: still mounted under it:" >&2
        mounts_under "$root" >&2
        return 1
    fi
    if [ -n "$(mounts_under "$root")" ]; then
        say "NOT REMOVED: $root: something is mounted under it" >&2
        return 1
    fi
    rm -rf --one-file-system -- "$root"
}

cleanup() {
    local status=$?
    trap - EXIT INT TERM
    for root in "$build_root" "$install_root"; do
        if [ -n "$keep" ]; then
            unmount_all "$root" || say "still mounted under $root: $(mounts_under "$root" | tr '\n' ' ')" >&2
        else
            remove_root "$root" || status=1
        fi
    done
    [ -n "$keep" ] || rm -rf --one-file-system -- "$cache"
    say "logs in $logs; $(( $(date +%s) - started )) s in all"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A private /dev: a tmpfs with null, zero, full, random, urandom and tty made by mknod, /dev/shm, a
# devpts of its own (a new instance, not this machine's ptys) and the links to /proc/self/fd. And the
# root's own /proc.
mount_root() {
    local root=$1
    mountpoint -q "$root/dev" && fail "$root/dev is mounted already"
    mount -t tmpfs -o mode=0755,nosuid,size=64m barvane-dev "$root/dev"
    mknod -m 666 "$root/dev/null" c 1 3
    mknod -m 666 "$root/dev/zero" c 1 5
    mknod -m 666 "$root/dev/full" c 1 7
    mknod -m 666 "$root/dev/random" c 1 8
    mknod -m 666 "$root/dev/urandom" c 1 9
    mknod -m 666 "$root/dev/tty" c 5 0
    mkdir -m 1777 "$root/dev/shm"
    mkdir -m 755 "$root/dev/pts"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,nosuid,noexec barvane-pts "$root/dev/pts"
    ln -s pts/ptmx "$root/dev/ptmx"
    ln -s /proc/self/fd "$root/dev/fd"
    ln -s /proc/self/fd/0 "$root/dev/stdin"
    ln -s /proc/self/fd/1 "$root/dev/stdout"
    ln -s /proc/self/fd/2 "$root/dev/stderr"
    mount -t proc -o nosuid,nodev,noexec barvane-proc "$root/proc"
}

# --- Steps, each timed, its output in a log of its own. ---

step() {
    local name=$1
    shift
    local log=$logs/$name.log begin
    begin=$(date +%s)
    say "== $name ..."
    # In a subshell of its own so that set -e holds inside the step (an "if" would turn it off).
    set +e
    (
        set -e
        "$@"
    ) >"$log" 2>&1
    local status=$?
    set -e
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$log" >&2
        fail "$name (exit $status after $(( $(date +%s) - begin )) s); the whole log: $log"
    fi
    say "   $name: $(( $(date +%s) - begin )) s"
}

# The first mirror of this machine's apt sources that serves the suite (deb822 .sources or
# sources.list).
mirror() {
    local uri
    uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
        awk '/^URIs:/ { uri = $2 } /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "'$suite'") { print uri; exit } }')
    [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $3 == "'$suite'" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
    [ -n "$uri" ] || fail "no apt source of this machine serves $suite"
    printf '%s' "$uri"
}

make_root() {
    local root=$1
    remove_root "$root" || fail "cannot start afresh: $root"
    debootstrap --variant=minbase --cache-dir="$cache" "$suite" "$root" "$(mirror)"
    # debootstrap unmounts what it mounted; a root must hold nothing mounted before it is set up.
    [ -z "$(mounts_under "$root")" ] || fail "debootstrap left mounts under $root"
    # This machine's apt sources and its settings for fetching, and its resolver.
    rm -f "$root/etc/apt/sources.list"
    cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2>/dev/null || true
    [ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/sources.list"
    grep -l '^Acquire::' /etc/apt/apt.conf.d/* 2>/dev/null | xargs -r cp -t "$root/etc/apt/apt.conf.d/"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    # No package starts a service in the root.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    du -shx "$root" | cut -f 1 >"$logs/$(basename "$root").size"
    mount_root "$root"
}

# A login shell's environment in the root, as root, with no display: what a new user has. On a
# machine shared with others, BARVANE_CHECK_CPUS (a taskset list, "0-5") keeps the build to those.
in_root() {
    local root=$1
    shift
    local -a cpus=()
    [ -n "${BARVANE_CHECK_CPUS:-}" ] && cpus=(taskset -c "$BARVANE_CHECK_CPUS")
    env -i HOME=/root USER=root LOGNAME=root TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        DEBIAN_FRONTEND=noninteractive "${cpus[@]}" chroot "$root" /bin/bash -c "$*"
}

clone() {
    git clone -q --no-local "$repo" "$build_root/root/barvane"
    git -C "$build_root/root/barvane" checkout -q "$commit"
    git -C "$build_root/root/barvane" log --oneline -1
}

install_and_run() {
    local deb
    deb=$(basename "$(ls "$work"/barvane_*.deb)")
    cp "$work/$deb" "$install_root/root/$deb"
    in_root "$install_root" "apt-get update -qq && apt-get install -y --no-install-recommends ./root/$deb"
    in_root "$install_root" '
        set -euxo pipefail
        cd /root
        barvane-cli --version
        barvane --version
        barvane --help | sed -n 1,3p
        barvane-cli demo /root/demo
        barvane-cli symbols /root/demo
        barvane-cli bars /root/demo GLBX --from 2024-12-20
        barvane-cli check /root/demo --only out-of-order,duplicate
        barvane-cli splits /root/demo
        barvane --chart /root/demo GLBX --out /root/glbx.png
        barvane-cli chart /root/demo ACME --out /root/acme.png --size 800x400
        for png in glbx.png acme.png; do
            test "$(head -c 8 "$png" | od -An -tx1 | tr -d " \n")" = 89504e470d0a1a0a
        done
        ls -l /root/*.png
        test -f /usr/share/doc/barvane/copyright
        test -f /usr/share/man/man1/barvane-cli.1.gz
        apt-get remove -y --purge barvane
        hash -r
        if command -v barvane-cli || command -v barvane || test -e /usr/share/doc/barvane; then exit 1; fi
        echo "removed cleanly"
    '
}

say "Minimal Debian $suite roots in $work, from $(mirror), for $(git -C "$repo" log --oneline -1 "$commit")"
step "1-debootstrap-build-root" make_root "$build_root"
say "   minimal root: $(cat "$logs/build-root.size")"
step "2-fresh-clone" clone
step "3-setup-and-test" in_root "$build_root" 'cd /root/barvane && bash scripts/setup.sh && bash scripts/test.sh'
grep -E "tests passed|tests failed out of" "$logs/3-setup-and-test.log" | sed 's/^/   /'
step "4-setup-and-package" in_root "$build_root" 'cd /root/barvane && bash scripts/setup.sh && bash scripts/package.sh'
cp "$build_root"/root/barvane/build/barvane_*.deb "$work/"
say "   package: $(basename "$(ls "$work"/barvane_*.deb)"), $(du -h "$work"/barvane_*.deb | cut -f 1)"
step "5-debootstrap-install-root" make_root "$install_root"
step "6-install-run-remove" install_and_run
grep -E "^(barvane(-cli)? [0-9]|Demo portfolio written|-.* /root/.*\.png$|removed cleanly)" "$logs/6-install-run-remove.log" |
    sed 's/^/   /'
say "PASSED: the README's commands on a minimal Debian $suite; the package installs, runs and goes"
