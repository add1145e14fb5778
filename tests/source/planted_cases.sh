# Shared by the tests of the source-rule checks (sourced): each case plants one line of code in a
# file of an otherwise empty tree and runs the check on that tree.
#   cases=("caught|FILE|LINE" "passes|FILE|LINE" ...)
#   run_planted_cases CHECK [SOURCE DEST]...    SOURCE DEST: a file copied into every tree at DEST
# Prints each case that went the other way; returns non-zero when one did.
run_planted_cases() {
    local check="$1"
    shift
    local extras=("$@") work failures=0 c expected file line tree got i
    work="$(mktemp -d)"
    for c in "${cases[@]}"; do
        IFS='|' read -r expected file line <<<"$c"
        tree="$work/tree"
        rm -rf "$tree"
        mkdir -p "$tree/$(dirname "$file")"
        for ((i = 0; i + 1 < ${#extras[@]}; i += 2)); do
            mkdir -p "$tree/$(dirname "${extras[i + 1]}")"
            cp "${extras[i]}" "$tree/${extras[i + 1]}"
        done
        printf '%s\n' "$line" >"$tree/$file"
        if "$check" "$tree" >"$work/out" 2>&1; then got=passes; else got=caught; fi
        if [ "$got" != "$expected" ]; then
            echo "FAILED: expected $expected, got $got: $file: $line"
            sed 's/^/  /' "$work/out"
            failures=$((failures + 1))
        fi
    done
    rm -rf "$work"
    echo "$((${#cases[@]} - failures)) passed, $failures failed"
    [ "$failures" -eq 0 ]
}
