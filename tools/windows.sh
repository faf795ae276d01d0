# Sourced by ./check after tools/setup.sh: the Windows build, cross-compiled
# with MinGW-w64 into build-windows/, and Wine to run the suites against it
# (tests/wine.cmake, tools/wine-run).
#
# GLFW and GLU are built for Windows once, from Debian's sources, into
# build-windows/deps/, and kept there once whole (deps/built says so). GLU
# is Mesa's, linked in: Wine's own glu32 has no NURBS renderer.

windows_build=$top/build-windows
windows_deps=$windows_build/deps
wine_template=$windows_build/wine-template

# build_windows: the libraries, the programs, the zip and Wine's prefix;
# the native build in build/, configured with WINE_TESTS, registers the
# suites' runs against them.
build_windows() {
    lock_build "$windows_build"
    [ -f "$windows_deps/built" ] || build_windows_libraries
    configure_build "$windows_build" --preset windows
    build_targets "$windows_build"
    (cd "$windows_build" && run_step cpack) ||
        { echo "Packing build-windows/ failed; see above" >&2; exit 1; }
    [ -d "$wine_template" ] || make_wine_template
}

build_windows_libraries() {
    echo "Building GLFW and GLU for Windows into $windows_deps" >&2
    local sources=$windows_deps/src log=$windows_deps/build.log
    rm -rf "$windows_deps"
    mkdir -p "$sources"
    fetch_sources "$windows_build/apt" "$sources" glfw3 libglu
    {
        cmake -S "$sources"/glfw-*/ -B "$sources/glfw-build" \
            -DCMAKE_TOOLCHAIN_FILE="$top/tools/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$windows_deps" -DBUILD_SHARED_LIBS=OFF \
            -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF &&
            cmake --build "$sources/glfw-build" -j"$build_jobs" &&
            cmake --install "$sources/glfw-build" &&
            build_glu "$sources"
    } >"$log" 2>&1 || { tail -20 "$log" >&2; echo "Could not build GLFW and GLU for Windows" >&2; exit 1; }
    touch "$windows_deps/built"
}

# Mesa's GLU with its own configure. Its mipmap code needs the GL 1.2
# enums and the declaration of glTexImage3D (for gluBuild3DMipmaps, which
# no program calls), which MinGW's GL/gl.h leaves to GL/glext.h; GCC 14
# refuses a call to an undeclared function. Only the library is
# installed: the programs use MinGW's GL/glu.h, whose declarations suit a
# library linked in (Mesa's would import them from a DLL).
build_glu() {
    local sources=$1
    mkdir -p "$sources/glu-build"
    (cd "$sources/glu-build" &&
        "$sources"/glu-*/configure --host=x86_64-w64-mingw32 --prefix="$windows_deps" \
            --disable-shared --enable-static \
            CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix \
            CFLAGS="-O2 -DGL_GLEXT_PROTOTYPES -include GL/gl.h -include GL/glext.h" GL_CFLAGS= \
            GL_LIBS=-lopengl32 &&
        make -j"$build_jobs" && make install-libLTLIBRARIES)
}

# fetch_sources APT DIRECTORY PACKAGE...: Debian's upstream tarballs of
# these source packages, unpacked in DIRECTORY. apt runs with a
# configuration of its own in APT, under the build tree (build-windows/apt,
# build-web/apt): deb-src entries for the Debian archives the system's deb
# entries name, and lists of its own, so that nothing outside the build
# tree changes and no root is needed.
fetch_sources() {
    local apt=$1 directory=$2
    shift 2
    local apt_options
    apt_options=$(private_apt_options "$apt") || exit 1
    # shellcheck disable=SC2086 # one word per option
    run_step apt-get $apt_options update &&
        (cd "$directory" && run_step apt-get $apt_options source --tar-only "$@") ||
        { echo "Could not fetch the sources of $*" >&2; exit 1; }
    local tarball
    for tarball in "$directory"/*.orig.tar.*; do
        tar -xf "$tarball" -C "$directory"
    done
}

# private_apt_options APT: writes APT's sources and prints the options
# that point apt at it.
private_apt_options() {
    local apt=$1
    rm -rf "$apt"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
    source_entries >"$apt/sources.list.d/debian-src.sources"
    if ! [ -s "$apt/sources.list.d/debian-src.sources" ]; then
        echo "apt's sources name no Debian archive to fetch sources from" >&2
        return 1
    fi
    echo "-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$apt/sources.list.d" \
        "-o Dir::State::Lists=$apt/lists -o Dir::Cache=$apt/cache"
}

# deb-src entries, in deb822 form, for each Debian archive (a URI ending
# in /debian or /debian-security) that the system's deb entries name, with
# the same suites, components and keys.
source_entries() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*deb([ \n]|$)/ && /(^|\n)URIs:[^\n]*\/debian(-security)?\/?([ \n]|$)/ {
                 sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk '$1 == "deb" && $0 !~ /^deb *\[/ && $2 ~ /\/debian(-security)?\/?$/ {
                 printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $2, $3
                 for (i = 4; i <= NF; i++) printf " %s", $i
                 printf "\n\n" }' "$file"
    done
}

# The prefix every Wine session is copied from: made once, with no display,
# with X11 as Wine's one graphics driver (Wine 9 and later try Wayland too
# where no X display is named, and libwayland then complains on stderr),
# and with Wine's X11 driver giving windows the focus when asked (with its
# default, XSetInputFocus alone does not activate a window, and keys go
# astray). Mono and Gecko are left out: nothing here needs them.
make_wine_template() {
    local new=$wine_template.new log=$windows_build/wine-prefix.log
    rm -rf "$new"
    {
        env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX="$new" WINEDLLOVERRIDES="mscoree,mshtml=" \
            WINEDEBUG=-all /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' \
            /v UseTakeFocus /t REG_SZ /d N /f &&
        env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX="$new" WINEDEBUG=-all /usr/lib/wine/wine64 \
            reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d x11 /f &&
            WINEPREFIX="$new" /usr/lib/wine/wineserver -w
    } >"$log" 2>&1 || { tail -20 "$log" >&2; echo "Could not make a Wine prefix" >&2; exit 1; }
    # The session's server directory, named in the prefix: each copy must
    # make its own.
    local server_directory
    server_directory=$(cat "$new/wineserver" 2>/dev/null || true)
    [ -n "$server_directory" ] && rm -rf "${TMPDIR:-/tmp}/$server_directory"
    rm -f "$new/wineserver"
    mv "$new" "$wine_template"
}
