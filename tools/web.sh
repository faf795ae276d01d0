# Sourced by ./run (--web) after tools/setup.sh: the web build, compiled
# with Debian's Emscripten into build-web/ (cmake --preset web), and the
# static site it makes there, build-web/site/: an index of the programs
# and a page per program, plain files any web server serves as they are.
#
# GLU is compiled for the web from Debian's source package, fetched once
# into build-web/deps/ (deps/fetched says it is whole), as the Windows
# build fetches its sources (fetch_sources, tools/windows.sh).
#
# The preset links with NODE_PATH=/usr/share/nodejs in front: Debian's emcc
# runs its JavaScript optimiser (at -O1 and above) under node with
# Debian's acorn, which lives there; Debian's own node searches there, a
# node from elsewhere does not.
source "$top/tools/windows.sh"

web_build=$top/build-web
web_deps=$web_build/deps
web_site=$web_build/site

# build_web: GLU's source, then build-web/ configured (the first time, on
# another GLU source, and afresh once the checkout has moved) and built:
# the programs and the site. Once configured, building reconfigures it by
# itself when a CMakeLists.txt or the list changes.
build_web() {
    local glu
    lock_build "$web_build"
    [ -f "$web_deps/fetched" ] || fetch_web_sources
    glu=$(glu_source_directory) || exit 1
    if ! is_configured "$web_build" ||
        [ "$(sed -n 's/^WEB_GLU_SOURCE_DIR:[A-Z]*=//p' "$web_build/CMakeCache.txt")" != "$glu" ]; then
        configure_build "$web_build" --preset web -DWEB_GLU_SOURCE_DIR="$glu"
    fi
    build_targets "$web_build"
}

fetch_web_sources() {
    step "Fetching GLU's source into $(shown_path "$web_deps")/"
    rm -rf "$web_deps"
    mkdir -p "$web_deps/src"
    fetch_sources "$web_build/apt" "$web_deps/src" libglu
    touch "$web_deps/fetched"
}

# The unpacked GLU source, printed; fails saying so where there is none.
glu_source_directory() {
    local directory
    for directory in "$web_deps"/src/glu-*/; do
        [ -f "$directory/include/GL/glu.h" ] && { echo "${directory%/}"; return 0; }
    done
    echo "No GLU source in $(shown_path "$web_deps/src")/: remove $(shown_path "$web_deps")/ to fetch it again" >&2
    return 1
}

# serve_site [NAME]: serves build-web/site/ on 127.0.0.1 at a free port
# until Ctrl-C, with the address of the index, or of NAME's page. A plain
# static server: the site needs no special headers. It only asks browsers
# to check each file again before they use a copy they keep, so that a
# page served after a rebuild never runs an old NAME.js with a new
# NAME.wasm.
serve_site() {
    local page=${1:+$1.html}
    exec python3 -c '
import functools, http.server, os, signal, sys
site, page = sys.argv[1], sys.argv[2]
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass
    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()
handler = functools.partial(Handler, directory=site)
# Ctrl-C stops it even where it was started with SIGINT ignored (in the
# background of a script).
signal.signal(signal.SIGINT, signal.default_int_handler)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(f"Serving {sys.argv[3]}/ at http://127.0.0.1:{server.server_port}/{page} (Ctrl-C stops)",
      flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    # Ended by Ctrl-C, as its caller then sees.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    os.kill(os.getpid(), signal.SIGINT)
' "$web_site" "$page" "$(shown_path "$web_site")"
}
