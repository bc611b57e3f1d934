# INI files as the programs' profile functions read them, for the demo scripts (sourced).

# Sets KEY=VALUE in [SECTION] of an INI file, keeping every other line; names compare without case, as the
# profile functions do. The file is replaced in one step and readable by its owner only (it holds a password).
set_ini() {
  local file=$1 section=$2 key=$3 value=$4 tmp
  tmp=$(mktemp "$file.XXXXXX")
  touch "$file"
  LC_ALL=C awk -v section="$section" -v key="$key" -v value="$value" '
    function flush() { if (insection && !done) { print key "=" value; done = 1 } }
    /^[ \t]*\[/ {
      flush()
      name = $0; sub(/^[ \t]*\[/, "", name); sub(/\].*$/, "", name)
      insection = (tolower(name) == tolower(section)); seen = seen || insection
      print; next
    }
    insection && !done {
      k = $0; sub(/=.*$/, "", k); gsub(/^[ \t]+|[ \t]+$/, "", k)
      if (index($0, "=") && tolower(k) == tolower(key)) { print key "=" value; done = 1; next }
    }
    { print }
    END { flush(); if (!seen) { print "[" section "]"; print key "=" value } }
  ' "$file" >"$tmp"
  chmod 600 "$tmp"
  mv "$tmp" "$file"
}

# The value of KEY in [SECTION] of an INI file, empty when missing; names compare without case.
get_ini() {
  local file=$1 section=$2 key=$3
  [ -f "$file" ] || return 0
  LC_ALL=C awk -v section="$section" -v key="$key" '
    /^[ \t]*\[/ { name = $0; sub(/^[ \t]*\[/, "", name); sub(/\].*$/, "", name); insection = (tolower(name) == tolower(section)); next }
    insection && index($0, "=") {
      k = $0; sub(/=.*$/, "", k); gsub(/^[ \t]+|[ \t]+$/, "", k)
      if (tolower(k) == tolower(key)) { v = $0; sub(/^[^=]*=/, "", v); print v; exit }
    }
  ' "$file"
}
