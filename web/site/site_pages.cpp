// site_pages LIST SOURCE_DIR TEMPLATE_DIR SITE_DIR
//
// Writes the web build's pages from programs.list (LIST): SITE_DIR/NAME.html
// for each program, from TEMPLATE_DIR/page.html, with its title, what it
// shows, its input, its window's size and its source (SOURCE_DIR/DIRECTORY/
// NAME.cpp); and SITE_DIR/index.html, from TEMPLATE_DIR/index.html, with an
// entry per program in the list's order, its picture from the gallery
// (SOURCE_DIR/docs/gallery, copied to SITE_DIR/gallery/). A template's
// @FIELD@ is replaced by the field's text, escaped for HTML; a program's
// page gets TEMPLATE_DIR/site.css and page.js written into it as they are.
// A page already as it would be written is left alone.
#include <programs.h>

#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text)
{
    if (fs::exists(path) && read_file(path) == text)
        return;
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The template with each @FIELD@ replaced by its value, which is HTML
// already; a field the template names and the map lacks is an error.
std::string filled(const std::string& text, const std::map<std::string, std::string>& fields,
                   const std::string& name)
{
    std::string out;
    size_t at = 0;
    while (true) {
        size_t start = text.find('@', at);
        if (start == std::string::npos)
            break;
        size_t end = text.find('@', start + 1);
        if (end == std::string::npos)
            break;
        std::string field = text.substr(start + 1, end - start - 1);
        auto value = fields.find(field);
        if (value == fields.end())
            throw std::runtime_error(name + ": no field @" + field + "@");
        out += text.substr(at, start - at) + value->second;
        at = end + 1;
    }
    return out + text.substr(at);
}

// The list's input column, "Left button: spin; right button: stop;
// Escape", as a list of its parts.
std::string input_items(const std::string& input)
{
    std::string items;
    std::istringstream parts(input);
    std::string part;
    while (std::getline(parts, part, ';')) {
        size_t first = part.find_first_not_of(' ');
        if (first == std::string::npos)
            continue;
        part = part.substr(first);
        part[0] = char(std::toupper(static_cast<unsigned char>(part[0])));
        items += "<li>" + escaped(part) + "</li>";
    }
    return items;
}

// An animated program's picture is its animation where the gallery has one.
std::string picture_name(const harness::ListedProgram& program, const fs::path& gallery)
{
    if (program.animated && fs::exists(gallery / (program.name + ".gif")))
        return program.name + ".gif";
    return program.name + ".png";
}

// A style sheet or script to write into a page's <style> or <script>
// element, where nothing is escaped: it must not hold the element's end.
std::string inline_text(const fs::path& path, const std::string& element)
{
    std::string text = read_file(path);
    std::string lower = text;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("</" + element) != std::string::npos)
        throw std::runtime_error(path.string() + " holds \"</" + element +
                                 "\", which would end its <" + element + "> in a page");
    return text;
}

std::map<std::string, std::string> page_fields(const harness::ListedProgram& program,
                                               const fs::path& source_dir,
                                               const fs::path& templates)
{
    const std::string source_path = program.directory + "/" + program.name + ".cpp";
    return {
        {"SITE_STYLE", inline_text(templates / "site.css", "style")},
        {"PAGE_SCRIPT", inline_text(templates / "page.js", "script")},
        {"NAME", escaped(program.name)},
        {"TITLE", escaped(program.title)},
        {"SHOWS", escaped(program.shows)},
        {"INPUT", input_items(program.input)},
        {"WIDTH", std::to_string(program.width)},
        {"HEIGHT", std::to_string(program.height)},
        {"SOURCE_PATH", escaped(source_path)},
        {"SOURCE", escaped(read_file(source_dir / source_path))},
    };
}

std::string index_entry(const harness::ListedProgram& program, const std::string& picture)
{
    const std::string name = escaped(program.name);
    return "<li>\n"
           "<a href=\"" +
           name + ".html\"><img src=\"gallery/" + escaped(picture) +
           "\" width=\"240\" alt=\"\"><span class=\"title\">" + escaped(program.title) +
           "</span></a>\n"
           "<p><code>" +
           name + "</code>: " + escaped(program.shows) +
           ".</p>\n"
           "<p class=\"input\">Input: " +
           escaped(program.input) +
           ".</p>\n"
           "</li>\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: site_pages LIST SOURCE_DIR TEMPLATE_DIR SITE_DIR\n");
        return 2;
    }
    try {
        const fs::path source_dir = argv[2];
        const fs::path templates = argv[3];
        const fs::path site = argv[4];
        const fs::path gallery = source_dir / "docs" / "gallery";
        const std::string page = read_file(templates / "page.html");
        const std::string index = read_file(templates / "index.html");
        fs::create_directories(site / "gallery");
        std::string entries;
        for (const harness::ListedProgram& program : harness::read_program_list(argv[1])) {
            write_file(site / (program.name + ".html"),
                       filled(page, page_fields(program, source_dir, templates), "page.html"));
            const std::string picture = picture_name(program, gallery);
            fs::copy_file(gallery / picture, site / "gallery" / picture,
                          fs::copy_options::update_existing);
            entries += index_entry(program, picture);
        }
        write_file(site / "index.html", filled(index, {{"PROGRAMS", entries}}, "index.html"));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "site_pages: %s\n", error.what());
        return 1;
    }
    return 0;
}
