#!/usr/bin/env bash
# Checks the desktop entry and the AppStream metainfo as software centres
# judge them: desktop-file-validate and appstreamcli validate --pedantic, and
# fails on any message either prints, hints included. Two hints are expected
# and allowed by name: the capital letter of the application id
# (org.tolvane.Tolvane, the reverse-DNS form desktops and Flathub use, which
# AppStream only ever marks as pedantic) and, from AppStream releases older
# than the <developer> tag, that tag being unknown to them.
# Usage: check-desktop-metadata.sh DESKTOP_FILE METAINFO_FILE. Exits 77
# (skipped) when a checker is missing.
set -euo pipefail

desktop="$1"
metainfo="$2"
for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed; skipping" >&2
        exit 77
    fi
done

status=0
if ! report="$(desktop-file-validate "$desktop" 2>&1)" || [ -n "$report" ]; then
    printf 'desktop-file-validate %s:\n%s\n' "$desktop" "${report:-failed}" >&2
    status=1
fi

# --no-net: the test runs offline; the URLs are checked by hand before a release.
report="$(appstreamcli validate --pedantic --no-net --explain "$metainfo" 2>&1)" || status=1
printf '%s\n' "$report"
allowed='^P: [^ ]+: cid-contains-uppercase-letter |^I: [^ ]+: unknown-tag developer$'
if unexpected="$(grep -E '^[EWIP]: ' <<<"$report" | grep -Ev "$allowed")"; then
    printf 'appstreamcli validate --pedantic %s:\n%s\n' "$metainfo" "$unexpected" >&2
    status=1
fi
exit "$status"
