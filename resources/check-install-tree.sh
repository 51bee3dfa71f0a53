#!/usr/bin/env bash
# Installs the build into a scratch directory and checks that the desktop
# integration is complete and consistent there: every file in its place, the
# desktop entry and metainfo valid together, the manual page readable.
# Usage: check-install-tree.sh BUILD_DIR [DEBIAN_FILES]. Exits 77 (skipped) when a
# checker is missing. DEBIAN_FILES OFF: the build leaves the copyright and the
# changelog to debhelper (the Debian package's own build), so they are not
# looked for.
set -euo pipefail

build="$1"
debian_files="${2:-ON}"
for tool in desktop-file-validate appstreamcli man; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed; skipping" >&2
        exit 77
    fi
done

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
root="$stage/usr"

expected=(
    bin/tolvane
    libexec/tolvane/tolvane-window
    libexec/tolvane/tolvane-watch
    share/applications/org.tolvane.Tolvane.desktop
    share/metainfo/org.tolvane.Tolvane.metainfo.xml
    share/icons/hicolor/scalable/apps/tolvane.svg
    share/doc/tolvane/examples/tolvane.service
    share/doc/tolvane/examples/tolvane.socket
    share/doc/tolvane/examples/tolvane-activated.service
    share/doc/tolvane/examples/tolvane-homes.socket
    share/doc/tolvane/examples/tolvane-homes.service
    lib/systemd/user/tolvane-watch.service
    lib/systemd/user/tolvane-watch.timer
)
if [ "$debian_files" != OFF ]; then
    expected+=(share/doc/tolvane/copyright share/doc/tolvane/changelog.gz)
fi
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/tolvane.png")
done
status=0
for f in "${expected[@]}"; do
    if [ ! -f "$root/$f" ]; then
        echo "missing from the installed tree: $f" >&2
        status=1
    fi
done
man_page="$(find "$root/share/man/man1" -name 'tolvane.1*' -print -quit 2>/dev/null || true)"
if [ -z "$man_page" ]; then
    echo "missing from the installed tree: share/man/man1/tolvane.1" >&2
    status=1
fi
[ -x "$root/bin/tolvane" ] || { echo "bin/tolvane is not executable" >&2; status=1; }
[ -x "$root/libexec/tolvane/tolvane-window" ] \
    || { echo "libexec/tolvane/tolvane-window is not executable" >&2; status=1; }
[ -x "$root/libexec/tolvane/tolvane-watch" ] \
    || { echo "libexec/tolvane/tolvane-watch is not executable" >&2; status=1; }

# Both programs find the settings file beside tolvane (fourth in the search
# order), although the window part is installed apart from it.
probe="$stage/probe"
mkdir -p "$probe/home" "$probe/cwd"
printf '[parameters]\ntimeout=5\n' >"$root/bin/tolvane.ini"
for program in "$root/bin/tolvane" "$root/libexec/tolvane/tolvane-window"; do
    found="$(cd "$probe/cwd" && env -i HOME="$probe/home" PATH=/usr/bin:/bin \
        XDG_CONFIG_DIRS="$probe/none" "$program" --settings-file 2>&1 || true)"
    if [ "$found" != "$root/bin/tolvane.ini" ]; then
        echo "$program --settings-file: \"$found\", not $root/bin/tolvane.ini" >&2
        status=1
    fi
done
rm "$root/bin/tolvane.ini"
# The installed tolvane finds its watch part in libexec: an empty watch list is listed.
if ! listed="$(env -i HOME="$probe/home" PATH=/usr/bin:/bin XDG_DATA_HOME="$probe/data" \
    "$root/bin/tolvane" --watched 2>&1)"; then
    echo "bin/tolvane --watched did not run libexec/tolvane/tolvane-watch: $listed" >&2
    status=1
fi

desktop-file-validate "$root/share/applications/org.tolvane.Tolvane.desktop" || status=1
# The metainfo's launchable must name a desktop entry installed beside it.
appstreamcli validate-tree --no-net "$root" || status=1

if [ -n "$man_page" ]; then
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >/dev/null || true)"
    if [ -n "$warnings" ]; then
        echo "$warnings" >&2
        status=1
    fi
fi
# The manual page names the program where it was installed, whatever the prefix.
for prefix in /usr /opt/tolvane; do
    other="$stage/prefix-check"
    rm -rf "$other"
    DESTDIR="$other" cmake --install "$build" --prefix "$prefix" >/dev/null
    page="$(find "$other$prefix/share/man/man1" -name 'tolvane.1*' -print -quit)"
    if ! zcat -f "$page" | grep -qF "cap_net_bind_service=+ep' $prefix/bin/tolvane"; then
        echo "the manual page's setcap example does not name $prefix/bin/tolvane" >&2
        status=1
    fi
    if ! zcat -f "$page" | grep -qF "cap_net_bind_service=+ep' $prefix/libexec/tolvane/tolvane\-window"; then
        echo "the manual page's setcap example does not name $prefix/libexec/tolvane/tolvane-window" >&2
        status=1
    fi
    # A sample unit copied to /etc/systemd/system must start the program installed.
    for name in tolvane.service tolvane-activated.service tolvane-homes.service; do
        unit="$other$prefix/share/doc/tolvane/examples/$name"
        if [ "$(grep '^ExecStart=' "$unit")" != "ExecStart=$prefix/bin/tolvane --serve" ]; then
            echo "$name does not start $prefix/bin/tolvane: $(grep '^ExecStart=' "$unit")" >&2
            status=1
        fi
    done
done
# The sample units, pointed at the staged program, must load without complaint,
# the socket together with the service it starts.
if command -v systemd-analyze >/dev/null; then
    units=()
    mkdir "$stage/units"
    for name in tolvane.service tolvane.socket tolvane-activated.service \
        tolvane-homes.socket tolvane-homes.service; do
        sed "s#^ExecStart=/usr/bin/tolvane#ExecStart=$root/bin/tolvane#" \
            "$root/share/doc/tolvane/examples/$name" >"$stage/units/$name"
        units+=("$stage/units/$name")
    done
    # The watch list's user units, the timer with the service it starts.
    for name in tolvane-watch.service tolvane-watch.timer; do
        sed "s#^ExecStart=/usr/bin/tolvane#ExecStart=$root/bin/tolvane#" \
            "$root/lib/systemd/user/$name" >"$stage/units/$name"
        units+=("$stage/units/$name")
    done
    if ! complaints="$(systemd-analyze verify --man=no "${units[@]}" 2>&1)" \
        || [ -n "$complaints" ]; then
        echo "systemd-analyze verify: ${complaints:-failed}" >&2
        status=1
    fi
fi
# The licence travels with the program, in Debian's machine-readable form.
if [ "$debian_files" != OFF ] && ! grep -q '^License: MIT$' "$root/share/doc/tolvane/copyright"; then
    echo "share/doc/tolvane/copyright names no MIT licence" >&2
    status=1
fi
exit "$status"
