// browser_page FIFO URL: what the harness's browser display starts in place
// of a program, since a page's program is no process of its own. It stands
// for the program at URL: the display writes what the page's program
// writes on stderr into FIFO, and its exit status once the page has ended,
// and this process writes the one on its stderr and exits with the other,
// so that the harness sees the program as any other. It ends as the
// program does, or with status 1 when the display goes away first.
//
// Records on FIFO: "m LENGTH\n" and LENGTH bytes of messages; "x STATUS\n".
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A line from in, without its newline; false at the end.
bool read_line(FILE* in, std::string& line)
{
    line.clear();
    for (int c; (c = std::fgetc(in)) != EOF;) {
        if (c == '\n')
            return true;
        line += char(c);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: browser_page FIFO URL\n");
        return 2;
    }
    FILE* in = std::fopen(argv[1], "r");
    if (!in) {
        std::fprintf(stderr, "browser_page: cannot open %s\n", argv[1]);
        return 1;
    }
    std::string line;
    while (read_line(in, line)) {
        if (line.rfind("x ", 0) == 0)
            return std::atoi(line.c_str() + 2);
        if (line.rfind("m ", 0) != 0)
            continue;
        std::string text(std::strtoul(line.c_str() + 2, nullptr, 10), '\0');
        if (std::fread(text.data(), 1, text.size(), in) != text.size())
            break;
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
    std::fprintf(stderr, "browser_page: the browser showing %s has gone\n", argv[2]);
    return 1;
}
