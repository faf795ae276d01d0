// The programs installed under a prefix run from there.
#include <harness.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace harness;

namespace {

TEST(Install, InstalledProgramRunsFromThePrefix)
{
    std::filesystem::path prefix =
        std::filesystem::temp_directory_path() / ("install-test-" + std::to_string(::getpid()));
    std::string command = std::string(CMAKE_COMMAND) + " --install " BUILD_DIR " --prefix " +
                          prefix.string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    Server server;
    Image built;
    {
        Program program(server, PROGRAM_PATH);
        program.find_window("Polygon Stippling");
        built = program.settled_frame();
    }
    Program installed(server, (prefix / "bin" / "maskfill").string());
    installed.find_window("Polygon Stippling");
    EXPECT_EQ(installed.settled_frame(), built);
    installed.key_escape();
    EXPECT_EQ(installed.wait_exit(), 0);
    std::filesystem::remove_all(prefix);
}

}  // namespace
