#!/usr/bin/env bash
# The layers of the sources and the one direction between them: scripts/check-layers.sh
# Reads every #include "..." of the sources (the files git knows, and new ones it does not ignore) and fails,
# naming the file, the line and the include, where a file includes a layer that its own may not include.
set -euo pipefail
cd "$(dirname "$0")/.."

# The layers, from the bottom. A file belongs to the row with the longest path that its own path begins with; an
# include is judged by the row of the file it names. A layer may include itself and what its second column
# names: "below" is every row above it, "-" nothing else. Headers that the build generates are named like the
# file they are generated from (the web service's soap*.h from cloud/webservice, schema_sql.h from tools/mkdb).
# The settings are the part of the model that both programs read: the updater takes them without the station.
#
# The composition root puts the program together: the program's main, the main frame with its child frames, the
# document templates with the module commands, the start-up that builds the frame, and the window tool's main
# (a second main). Only the root includes every subsystem's windows, and nothing but the root and the tests
# includes the root: other windows reach the frame as theApp.m_pMainWnd (core/ui/MainWnd.h). The tests come
# last: they build the frame and any window as the root does.
#
# layer       may include                  paths
LAYERS='
resources     -                            resources/
platform      -                            platform/
devices       below                        devices/
settings      below                        core/Config. core/StationSettings.
model         below                        core/ station/ cloud/ soap vostrelBinding.
platform-ui   below                        platform/ui/
core-ui       below                        core/ui/
station-ui    below                        station/ui/
records       below                        records/
cloud-ui      below                        cloud/ui/
updater       platform platform-ui settings updater/
tools         below                        tools/ schema_sql.h
root          below                        core/ui/main.cpp core/ui/MainFrm. core/ui/ChildFrm. core/ui/DocTemplates.
                                           core/ui/TovraneAppStartup.cpp tools/openwindow/
tests         below                        tests/
'

files=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] && files+=("$file")
done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' '*.c' '*.cc' '*.hpp')

LAYERS=$LAYERS awk '
  # The table: a row begins with its layer; a line that begins with a blank continues the paths of the row above.
  BEGIN {
    n = split(ENVIRON["LAYERS"], rows, "\n")
    for (r = 1; r <= n; r++) {
      if (rows[r] ~ /^[ \t]*$/) continue
      f = split(rows[r], w, /[ \t]+/)
      first = 2
      if (rows[r] ~ /^[^ \t]/) {
        layer = w[1]; order[++layers] = layer; allowed[layer, layer] = 1
        for (; first <= f && w[first] !~ /\//; first++)  # up to the first path (a word with a /)
          if (w[first] == "below") { for (l = 1; l < layers; l++) allowed[layer, order[l]] = 1 }
          else if (w[first] in known) allowed[layer, w[first]] = 1
          else if (w[first] != "-") { print "the table: " layer " names " w[first] ", no layer above it"; bad++ }
        known[layer] = 1
      }
      for (; first <= f; first++) { prefix[++prefixes] = w[first]; owner[prefixes] = layer }
    }
    for (a = 1; a < ARGC; a++)
      if (layer_of(ARGV[a]) == "") { print ARGV[a] ": belongs to no layer of the table"; bad++ }
  }

  # The layer of a path: that of the longest prefix it begins with ("" when none does).
  function layer_of(path,   p, best) {
    best = 0
    for (p = 1; p <= prefixes; p++)
      if (index(path, prefix[p]) == 1 && (!best || length(prefix[p]) > length(prefix[best]))) best = p
    if (!best) return ""
    used[best] = 1
    return owner[best]
  }

  /^[ \t]*#[ \t]*include[ \t]*"/ {
    included = $0
    sub(/^[^"]*"/, "", included); sub(/".*/, "", included)
    includes++
    if (included ~ /\.moc$/) next  # the moc output of the file itself
    from = layer_of(FILENAME); to = layer_of(included)
    if (from == "") next  # told once, above
    if (to == "") { print FILENAME ":" FNR ": #include \"" included "\": names no file of a layer"; bad++ }
    else if (!((from, to) in allowed)) {
      print FILENAME ":" FNR ": #include \"" included "\": " from " may not include " to; bad++
    }
  }

  END {
    for (p = 1; p <= prefixes; p++)
      if (!(p in used)) { print "the table: " prefix[p] " (" owner[p] ") names no file and no include"; bad++ }
    if (bad) { print "check-layers: " bad " against the order (the table in scripts/check-layers.sh)"; exit 1 }
    print "check-layers: " ARGC - 1 " files, " includes " includes, all in the order"
  }
' "${files[@]}"
