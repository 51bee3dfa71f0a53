#!/usr/bin/env bash
# The manual page and the README describe the program as it is: every option
# that "tolvane --help" lists is an item of the manual page's options (and no
# item is missing from --help) and is named in the README; the settings keys of
# section [parameters] are the same in the manual page and the settings table of
# KEYS_DOCUMENT (the README when none is given).
# Usage: check-documented-options.sh PROGRAM MANPAGE README [KEYS_DOCUMENT]
set -euo pipefail

program="$1"
manpage="$2"
readme="$3"
keys_document="${4:-$3}"
status=0

# Options at the start of a line of the help text's option list.
help_options="$("$program" --help | sed -nE 's/^  (--[a-z][a-z-]*).*/\1/p' | sort -u)"
if [ -z "$help_options" ]; then
    echo "tolvane --help lists no option" >&2
    exit 1
fi

# The tag lines (after .TP) of the manual page's options section, "\-" read as "-".
man_options="$(awk '
    /^\.SH / { in_options = ($0 ~ /^\.SH OPTIONS/) ; next }
    in_options && tag { print; tag = 0; next }
    in_options && /^\.TP/ { tag = 1 }
' "$manpage" | sed 's/\\-/-/g' | grep -oE -- '--[a-z][a-z-]*' | sort -u)"

compare() {
    local what="$1" left="$2" right="$3" left_name="$4" right_name="$5"
    local only
    only="$(comm -23 <(echo "$left") <(echo "$right"))"
    if [ -n "$only" ]; then
        echo "$what in $left_name but not in $right_name:" $only >&2
        status=1
    fi
}
compare options "$help_options" "$man_options" "tolvane --help" "the manual page"
compare options "$man_options" "$help_options" "the manual page" "tolvane --help"

for option in $help_options; do
    if ! grep -qE -- "${option}([^a-z-]|$)" "$readme"; then
        echo "option $option is not named in the README" >&2
        status=1
    fi
done

# Keys: the settings table's rows "| parameters | `key` |", and the manual
# page's items (.TP, then .B key) between "Section [parameters]" and the next section.
readme_keys="$(sed -nE 's/^\| parameters \| `([A-Za-z0-9]+)`.*/\1/p' "$keys_document" \
    | tr 'A-Z' 'a-z' | sort -u)"
man_keys="$(awk '
    /^\.B \[parameters\]/ { in_keys = 1; next }
    /^\.B \[/ { in_keys = 0 }
    in_keys && tag && /^\.B / { print $2 }
    { tag = ($0 ~ /^\.TP/) }
' "$manpage" | tr 'A-Z' 'a-z' | sort -u)"
if [ -z "$readme_keys" ] || [ -z "$man_keys" ]; then
    echo "no settings keys found (${keys_document##*/}: ${readme_keys:-none}; manual page: ${man_keys:-none})" >&2
    status=1
fi
compare "keys of [parameters]" "$readme_keys" "$man_keys" "${keys_document##*/}" "the manual page"
compare "keys of [parameters]" "$man_keys" "$readme_keys" "the manual page" "${keys_document##*/}"
exit "$status"
