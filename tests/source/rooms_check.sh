#!/usr/bin/env bash
# Fails when a room includes a room that the rooms table of docs/architecture.md does not allow it
# (the table's last column, "includes from"), when a file includes by a relative path, or when a
# folder under src/ is not in the table. The table is the one place the rule is written down: a
# room that rightly needs another changes the table, and this check follows.
#   rooms_check.sh ROOT    checks the tree at ROOT; prints each offending line.
set -uo pipefail
root="${1:?usage: rooms_check.sh ROOT}"
cd "$root" || exit 2
doc=docs/architecture.md
[ -f "$doc" ] || { echo "FAILED: $doc is missing"; exit 2; }

# Room names: the sub-folders of src/ named in the table, and sim.
declare -A allowed=()
order=()
while IFS=$'\t' read -r room column; do
    order+=("$room")
    allowed[$room]=" "
done < <(awk -F'|' '/^\| `(src\/[a-z]+|sim)\/` \|/ {
        room = $2; gsub(/[` ]|src\/|\//, "", room); print room "\t" $(NF - 1) }' "$doc")
[ ${#order[@]} -gt 0 ] || { echo "FAILED: no rooms table in $doc"; exit 2; }

# What each room may include: the room names its column mentions; "every room above" is every
# room listed before it.
while IFS=$'\t' read -r room column; do
    list=" "
    if [[ "$column" == *"every room above"* ]]; then
        for r in "${order[@]}"; do
            [ "$r" = "$room" ] && break
            list+="$r "
        done
    fi
    for word in $(printf '%s\n' "$column" | tr -c 'a-z\n' ' '); do
        [ -n "${allowed[$word]+x}" ] && list+="$word "
    done
    allowed[$room]="$list"
done < <(awk -F'|' '/^\| `(src\/[a-z]+|sim)\/` \|/ {
        room = $2; gsub(/[` ]|src\/|\//, "", room); print room "\t" $(NF - 1) }' "$doc")

found=0
report() {  # rule, then lines
    local rule="$1" lines="$2"
    [ -n "$lines" ] || return 0
    found=1
    echo "$rule:"
    printf '%s\n' "$lines" | sed 's/^/  /'
}

sources() {  # the C++ files under a folder
    find "$1" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) | sort
}

unknown=""
if [ -d src ]; then
    for dir in src/*/; do
        name="$(basename "$dir")"
        [ -n "${allowed[$name]+x}" ] || unknown+="src/$name/"$'\n'
    done
fi
report "Every folder under src/ is a room of the table in $doc" "${unknown%$'\n'}"

relative=""
wrong=""
for room in "${order[@]}"; do
    dir="src/$room"
    [ "$room" = sim ] && dir=sim
    [ -d "$dir" ] || continue
    while IFS= read -r file; do
        while IFS= read -r hit; do
            [ -n "$hit" ] || continue
            line="${hit#*:}"
            path="$(printf '%s\n' "$line" | sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/')"
            if [[ "$path" == *..* || "$path" == ./* ]]; then
                relative+="$file:$hit"$'\n'
                continue
            fi
            [[ "$path" == */* ]] || continue
            target="${path%%/*}"
            [ "$target" = "$room" ] && continue
            # Only our own rooms are ruled here; a library's folder (gtest/, nlohmann/) is not one.
            [ -n "${allowed[$target]+x}" ] || continue
            [[ "${allowed[$room]}" == *" $target "* ]] || wrong+="$file:$hit  ($room may include:${allowed[$room]% })"$'\n'
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
    done < <(sources "$dir")
done
report "Files include by their room's path, never a relative one" "${relative%$'\n'}"
report "A room includes only the rooms its row of the table in $doc allows" "${wrong%$'\n'}"

if [ "$found" -ne 0 ]; then
    echo "FAILED: an include goes against the rooms table of $doc."
    exit 1
fi
echo "Every room includes only the rooms the table allows."
