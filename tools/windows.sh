# Sourced by ./check after tools/setup.sh: the Windows build, cross-compiled
# with MinGW-w64 into build-windows/, and Wine to run the suites against it
# (tests/wine.cmake, tools/wine-run).
#
# GLFW and GLU are built for Windows once, from Debian's sources, into
# build-windows/deps/, and kept there. GLU is Mesa's, linked in: Wine's own
# glu32 has no NURBS renderer.

packages+=(g++-mingw-w64-x86-64-posix wine64)

windows_build=$top/build-windows
windows_deps=$windows_build/deps
wine_template=$windows_build/wine-template

# build_windows: the libraries, the programs and Wine's prefix; then the
# native build in build/ registers the suites' runs under Wine.
build_windows() {
    [ -f "$windows_deps/lib/libglfw3.a" ] && [ -f "$windows_deps/lib/libGLU.a" ] ||
        build_windows_libraries
    cmake --preset windows -S "$top" ${CI:+-DCMAKE_COMPILE_WARNING_AS_ERROR=ON} >/dev/null &&
        cmake --build "$windows_build" -j"$build_jobs" >/dev/null &&
        (cd "$windows_build" && cpack >/dev/null) ||
        { echo "The Windows build failed; rerun cmake --build build-windows for details" >&2; exit 1; }
    [ -d "$wine_template" ] || make_wine_template
    cmake -S "$top" -B "$top/build" -DWINE_TESTS=ON >/dev/null
}

build_windows_libraries() {
    echo "Building GLFW and GLU for Windows into $windows_deps" >&2
    local sources=$windows_deps/src log=$windows_deps/build.log
    rm -rf "$windows_deps"
    mkdir -p "$sources"
    fetch_sources "$sources" glfw3 libglu
    {
        cmake -S "$sources"/glfw-*/ -B "$sources/glfw-build" \
            -DCMAKE_TOOLCHAIN_FILE="$top/tools/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$windows_deps" -DBUILD_SHARED_LIBS=OFF \
            -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF &&
            cmake --build "$sources/glfw-build" -j"$build_jobs" &&
            cmake --install "$sources/glfw-build" &&
            build_glu "$sources"
    } >"$log" 2>&1 || { tail -20 "$log" >&2; echo "Could not build GLFW and GLU for Windows" >&2; exit 1; }
}

# Mesa's GLU with its own configure. Its mipmap code needs the GL 1.2
# enums, which MinGW's GL/gl.h leaves to GL/glext.h. Only the library is
# installed: the programs use MinGW's GL/glu.h, whose declarations suit a
# library linked in (Mesa's would import them from a DLL).
build_glu() {
    local sources=$1
    mkdir -p "$sources/glu-build"
    (cd "$sources/glu-build" &&
        "$sources"/glu-*/configure --host=x86_64-w64-mingw32 --prefix="$windows_deps" \
            --disable-shared --enable-static \
            CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix \
            CFLAGS="-O2 -include GL/gl.h -include GL/glext.h" GL_CFLAGS= GL_LIBS=-lopengl32 &&
        make -j"$build_jobs" && make install-libLTLIBRARIES)
}

# fetch_sources DIRECTORY PACKAGE...: Debian's upstream tarballs of these
# source packages, unpacked there. A machine with no deb-src entry gets
# one for the same archive as its deb entries (as root).
fetch_sources() {
    local directory=$1 log
    shift
    log=$(mktemp)
    if ! (cd "$directory" && apt-get source --tar-only "$@") >"$log" 2>&1; then
        if [ "$(id -u)" -ne 0 ]; then
            tail -5 "$log" >&2
            echo "Could not fetch the sources of $*; add a deb-src entry for Debian's archive" >&2
            exit 1
        fi
        add_source_entries
        { apt-get update && (cd "$directory" && apt-get source --tar-only "$@"); } >"$log" 2>&1 ||
            { tail -20 "$log" >&2; echo "Could not fetch the sources of $*" >&2; exit 1; }
    fi
    rm -f "$log"
    local tarball
    for tarball in "$directory"/*.orig.tar.*; do
        tar -xf "$tarball" -C "$directory"
    done
}

# deb-src entries beside the deb ones, with the same archives and keys.
add_source_entries() {
    if grep -Eqs '^Types:.*deb-src|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/*; then
        return 0
    fi
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            >/etc/apt/sources.list.d/debian-src.sources
    else
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/debian-src.list
    fi
}

# The prefix every Wine session is copied from: made once, with no display,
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
