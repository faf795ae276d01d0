// The web build's site as a reader meets it, in the browser display: a
// page that cannot run its program (a browser without WebGL 2, a download
// that fails, a page opened from disk) says why in one sentence in place
// of the canvas; a page's heading is its program's title, blanks and all;
// the index lists every program, with its picture, in the list's order.
#include <browser_display.h>
#include <harness.h>
#include <programs.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace harness;
namespace fs = std::filesystem;

namespace {

// What a page shows where its program would be.
struct Shown {
    std::string state;     // #status's data-state
    std::string sentence;  // #status's text
    bool canvas_shown = false;
    std::string messages;  // #messages' text, where it is shown
    bool source_shown = false;
};

std::string describe(const Shown& shown)
{
    return "#status (data-state \"" + shown.state + "\") says \"" + shown.sentence + "\"" +
           (shown.canvas_shown ? ", and the canvas is still shown" : "") +
           (shown.messages.empty() ? "" : ", #messages shows \"" + shown.messages + "\"") +
           (shown.source_shown ? "" : ", and the program's source is not shown");
}

Shown shown_on(DisplayServer& server, const std::string& name)
{
    nlohmann::json shown = nlohmann::json::parse(evaluate_on_page(server.display(), name, R"(
(() => {
  const shown = element => !!element && element.getClientRects().length > 0;
  const status = document.getElementById('status');
  const messages = document.getElementById('messages');
  return {state: status ? String(status.dataset.state) : '(no #status)',
          sentence: status ? status.textContent : '',
          canvasShown: shown(document.getElementById('canvas')),
          messages: shown(messages) ? messages.textContent : '',
          sourceShown: shown(document.getElementById('source'))};
})()
)"));
    return {shown.value("state", ""), shown.value("sentence", ""),
            shown.value("canvasShown", false), shown.value("messages", ""),
            shown.value("sourceShown", false)};
}

// A copy of the web build's site without each program's NAME + suffix, in
// a temporary directory of its own: the build's site stays whole.
class SiteLacking {
public:
    explicit SiteLacking(const std::string& suffix)
        : dir_(make_temporary_directory("site-test") + "/site")
    {
        fs::copy(WEB_SITE_DIR, dir_, fs::copy_options::recursive);
        for (const ListedProgram& program : listed_programs())
            if (!fs::remove(dir_ + "/" + program.name + suffix))
                throw std::runtime_error("the site at " WEB_SITE_DIR " has no " + program.name +
                                         suffix + " to leave out");
    }
    ~SiteLacking()
    {
        std::error_code ignored;
        fs::remove_all(fs::path(dir_).parent_path(), ignored);
    }
    SiteLacking(const SiteLacking&) = delete;
    SiteLacking& operator=(const SiteLacking&) = delete;

    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

struct CannotRun {
    const char* name;
    Gl gl;
    const char* left_out;  // the file each program's download lacks, or ""
    PageUrls urls;
    // What its sentence must name, for the program called name.
    std::string (*names)(const std::string& name);
};

void PrintTo(const CannotRun& why, std::ostream* out)
{
    *out << why.name;
}

const CannotRun cannot_run[] = {
    {"NoWebGl2", Gl::missing, "", PageUrls::served,
     [](const std::string&) { return std::string("WebGL 2"); }},
    {"NoWasm", Gl::offered, ".wasm", PageUrls::served,
     [](const std::string& name) { return name + ".wasm"; }},
    {"NoScript", Gl::offered, ".js", PageUrls::served,
     [](const std::string& name) { return name + ".js"; }},
    {"OpenedFromAFile", Gl::offered, "", PageUrls::files,
     [](const std::string&) {
         return std::string("This page cannot run its program when opened from a file: ");
     }},
};

class APageThatCannotRun : public ::testing::TestWithParam<CannotRun> {};

// The page's end, as the display reports it: failing, where it never
// comes, with what the page shows instead.
int exit_status(Program& page, DisplayServer& server, const std::string& name)
{
    try {
        return page.wait_exit();
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string(error.what()) + ": " +
                                 describe(shown_on(server, name)));
    }
}

// One sentence, on one line, where the canvas was: no blank or frozen
// canvas beside it, nor the runtime's own lines on how it failed (the
// console has them); the program's source is still there to read. A program that says it cannot
// make its context has written that line, and window.demo keeps it; the page shows only the
// sentence.
TEST_P(APageThatCannotRun, SaysWhyInOneSentenceInPlaceOfTheCanvas)
{
    const CannotRun& why = GetParam();
    std::unique_ptr<SiteLacking> site;
    if (*why.left_out)
        site = std::make_unique<SiteLacking>(why.left_out);
    DisplayServer server(
        start_browser_display(why.gl, 1, site ? site->dir() : WEB_SITE_DIR, why.urls));
    for (const ListedProgram& program : listed_programs()) {
        SCOPED_TRACE(program.name + ".html");
        Program page(server, program.name);
        const int status = exit_status(page, server, program.name);
        const Shown shown = shown_on(server, program.name);
        EXPECT_EQ(shown.state, "failed") << describe(shown);
        EXPECT_EQ(status, 1) << describe(shown);
        const std::string named = why.names(program.name);
        EXPECT_NE(shown.sentence.find(named), std::string::npos)
            << "the sentence does not name \"" << named << "\": " << describe(shown);
        EXPECT_TRUE(shown.sentence.find('\n') == std::string::npos && shown.sentence.size() > 1 &&
                    shown.sentence.back() == '.')
            << "not one sentence on one line: " << describe(shown);
        EXPECT_FALSE(shown.canvas_shown) << describe(shown);
        EXPECT_TRUE(shown.messages.empty())
            << "the page shows messages beside its sentence: " << describe(shown);
        EXPECT_TRUE(shown.source_shown) << describe(shown);
    }
}

INSTANTIATE_TEST_SUITE_P(Because, APageThatCannotRun, ::testing::ValuesIn(cannot_run),
                         [](const testing::TestParamInfo<CannotRun>& info) {
                             return std::string(info.param.name);
                         });

// The heading as the browser lays it out (innerText, which collapses
// blanks the page's style does not keep), once the program runs: the
// title exactly, blanks and all.
TEST(APage, ItsHeadingShowsTheTitleWithItsBlanks)
{
    DisplayServer server(start_browser_display(Gl::offered, 1, WEB_SITE_DIR));
    for (const ListedProgram& program : listed_programs()) {
        Program page(server, program.name);
        page.find_window(program.title);
        const std::string shown = nlohmann::json::parse(evaluate_on_page(
            server.display(), program.name, "document.getElementById('title').innerText"));
        EXPECT_EQ(shown, program.title)
            << program.name << ".html's heading as the browser shows it";
    }
}

// The program's source, highlighted, beside the running program: the page
// shows it once the program has drawn its first frame. Its text is the
// source file's exactly; the highlighter marks up its keywords, strings
// and comments.
TEST(APage, ShowsItsProgramsSourceHighlightedOnceItRuns)
{
    DisplayServer server(start_browser_display(Gl::offered, 1, WEB_SITE_DIR));
    for (const ListedProgram& program : listed_programs()) {
        Program page(server, program.name);
        page.find_window(program.title);
        nlohmann::json shown;
        try {
            shown = nlohmann::json::parse(evaluate_on_page(server.display(), program.name, R"(
new Promise(shown => {
  const look = () => {
    const code = document.getElementById('source');
    if (!code) return requestAnimationFrame(look);
    shown({text: code.textContent, marked: code.querySelectorAll('span[class^="hljs-"]').length,
           beside: !!code.closest('section.source')});
  };
  look();
})
)"));
        } catch (const std::exception& error) {
            ADD_FAILURE() << program.name << ".html never shows its source (no #source in the "
                          << "document while its program runs): " << error.what();
            continue;
        }
        const std::string path = program.directory + "/" + program.name + ".cpp";
        EXPECT_EQ(shown.value("text", ""), read_file(SOURCE_DIR "/" + path))
            << program.name << ".html does not show " << path << " as it is";
        EXPECT_GT(shown.value("marked", 0), 20)
            << program.name << ".html shows its source with too little highlighting";
        EXPECT_TRUE(shown.value("beside", false))
            << program.name << ".html shows its source outside the source section";
    }
}

// Each entry: a link to the program's page (which the site serves), a
// picture from the gallery that has loaded, and the title.
TEST(TheIndex, ListsEveryProgramWithItsPictureInTheListsOrder)
{
    DisplayServer server(start_browser_display(Gl::missing, 1, WEB_SITE_DIR));
    const nlohmann::json links =
        nlohmann::json::parse(evaluate_on_page(server.display(), "index", R"(
Promise.all([...document.querySelectorAll('a[href$=".html"]')].map(async link => {
  const picture = link.querySelector('img');
  const page = await fetch(link.href, {method: 'HEAD'});
  return {href: link.getAttribute('href'), served: page.ok, text: link.textContent,
          picture: picture ? picture.getAttribute('src') : '',
          pictureLoaded: !!picture && picture.complete && picture.naturalWidth > 0};
}))
)"));
    std::vector<std::string> listed;
    std::vector<std::string> linked;
    for (const ListedProgram& program : listed_programs())
        listed.push_back(program.name + ".html");
    for (const nlohmann::json& link : links) {
        const std::string href = link.value("href", "");
        const std::string name = href.substr(0, href.size() - 5);
        if (href == "index.html")
            continue;
        linked.push_back(href);
        const std::string picture = link.value("picture", "");
        EXPECT_TRUE(picture == "gallery/" + name + ".png" || picture == "gallery/" + name + ".gif")
            << href << "'s link shows the picture \"" << picture << "\", not the gallery's";
        EXPECT_TRUE(link.value("pictureLoaded", false))
            << href << "'s picture " << picture << " did not load";
        EXPECT_TRUE(link.value("served", false)) << href << " is not on the site";
        const ListedProgram* listed_as = nullptr;
        for (const ListedProgram& program : listed_programs())
            if (program.name == name)
                listed_as = &program;
        if (listed_as) {
            EXPECT_NE(link.value("text", "").find(listed_as->title), std::string::npos)
                << href << "'s link does not say its title \"" << listed_as->title << "\"";
        }
    }
    EXPECT_EQ(linked, listed) << "the index's links to pages, against the list's programs";
}

}  // namespace
