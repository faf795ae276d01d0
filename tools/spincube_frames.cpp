// spincube_frames PROGRAM TITLE DIRECTORY
//
// Saves the stretch of spincube's animation that the gallery shows, in
// order, as DIRECTORY/000.png, 001.png and so on: of the frames it draws
// from its start when nothing else asks it to paint (the k-th turned k
// degrees and grown k + 1 steps), every third of the first 180. That is
// half a turn and one whole pulse, after which the picture goes on as it
// began, so the stretch loops without a jump. One of them, the cube turned
// 135 degrees at 0.78 of its full size, is saved again as still.png, for
// where one picture must stand for the animation.
//
// Which pose a frame of a run shows depends on how many paints came before
// it, and how many frames pass between two looks depends on how busy the
// machine is: an extra paint at the start, or two frames drawn between two
// looks, would change which pictures a run records. So frames are kept by
// what they show, never by when they are seen. A frame is kept as a pose of
// the stretch only if, of every pose the cube can have, that pose's picture
// alone fits it (tests/models/spincube_model.h); the picture of the pose a
// frame truly shows always fits it, so no other pose's frame can pass for
// it. To reach the missing poses, the spin is stopped, the cube grown where
// it stands by right presses (each draws one frame more, at the same angle)
// so that the spin will come to a missing pose's angle with the pose's
// growth, and spun again, until every pose of the stretch has been kept. A
// pose always draws the same pixels, so the files are the same on every
// run, however busy the machine.
#include <harness.h>
#include <spincube_model.h>

#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace harness;
using namespace harness::spincube_model;

namespace {

const int stretch_length = 180;  // frames from the start
const int stride = 3;            // of which every third is kept
const int kept_count = stretch_length / stride;
const int still_index = 45;  // turned 135 degrees

// The k-th frame from the start: the first paint comes before any idle step.
Pose from_start(int k)
{
    return {k == 0 ? 360 : k, k + 1};
}

// The place among the frames kept of a pose, or -1 if it is none of them.
int kept_index(const Pose& pose)
{
    int k = pose.growth - 1;
    if (k < 0 || k >= stretch_length || k % stride != 0 || pose != from_start(k))
        return -1;
    return k / stride;
}

int turned(int angle, int degrees)
{
    return (angle - 1 + degrees) % 360 + 1;
}

// The pose the frame shows, if of every pose only it fits (up to the turns
// by 180 degrees, which draw the same picture).
std::optional<Pose> only_fit(const Image& frame)
{
    static const std::vector<Pose> every = [] {
        std::vector<Pose> poses;
        for (int angle = 1; angle <= 360; ++angle)
            for (int growth = 0; growth < growth_period; ++growth)
                poses.push_back({angle, growth});
        return poses;
    }();
    std::vector<Pose> fits = exact_fits(frame, every);
    if (fits.empty())
        return {};
    for (const Pose& fit : fits)
        if (fit != fits[0])
            return {};
    return fits[0];
}

// Stops the spin and returns the pose the cube rests at. At 180 and 360
// degrees the picture does not tell which of the two it is; then, or if
// the pose is not told for sure, it is spun on a little and stopped again.
Pose stop(Server& server, Program& program)
{
    for (;;) {
        {
            HeldClients held(server);
            Image frame = program.grab();
            for (int i = 0; i < 3; ++i)
                frame = program.next_frame(frame);
            program.click(Button::right);
        }
        std::optional<Pose> pose = only_fit(program.settled_frame());
        if (pose && pose->angle % 180 != 0)
            return *pose;
        program.click(Button::left);
    }
}

// Right presses while stopped, each one's frame awaited before the next;
// then the pose they lead to, which the cube must rest at.
Pose press_right(Program& program, Pose stopped, int times)
{
    Image frame = program.grab();
    for (int i = 0; i < times; ++i) {
        program.click(Button::right);
        frame = program.next_frame(frame);
    }
    Pose expected = grown(stopped, times);
    if (exact_fits(program.settled_frame(), {expected}).empty())
        throw std::runtime_error("right presses while stopped did not grow the cube as counted");
    return expected;
}

// One spin from a stopped pose, up to its last_frame-th frame, keeping
// the frames of the stretch it shows that are missing. The left press
// draws a frame that only grows the cube; each idle step then turns it a
// degree and grows it a step: the j-th frame of the spin is path(j). Each
// frame seen is followed along the path, which tells when the stretch's
// poses come; once a frame fits no pose of the path (something else asked
// for a paint), the spin has left it and is over.
void spin_from(Server& server, Program& program, const Pose& stopped, int last_frame,
               std::map<int, Image>& kept)
{
    const int most_frames_between_looks = 30;
    auto path = [&stopped](int j) {
        return Pose{turned(stopped.angle, j), grown(stopped, j + 1).growth};
    };
    HeldClients held(server);
    program.click(Button::left);
    Image frame = program.grab();
    for (int seen = -1; seen < last_frame;) {
        frame = program.next_frame(frame);
        std::vector<Pose> ahead;
        for (int j = seen + 1; j <= seen + most_frames_between_looks; ++j)
            ahead.push_back(path(j));
        std::vector<Pose> fits = exact_fits(frame, ahead);
        if (fits.empty())
            return;
        while (path(++seen) != fits[0]) {
        }
        int index = kept_index(path(seen));
        if (index >= 0 && !kept.count(index) && only_fit(frame) == path(seen))
            kept.emplace(index, frame);
    }
}

// The stretch's frames, in order.
std::vector<Image> stretch_frames(Server& server, Program& program)
{
    // What a right press costs against a frame of spin: a round trip to the
    // program and a settled look against a look.
    const int press_cost = 8;
    std::map<int, Image> kept;
    auto last_progress = Clock::now();
    while (int(kept.size()) < kept_count) {
        if (Clock::now() - last_progress > hang_deadline)
            throw std::runtime_error("no frame of the stretch was kept for a long time; " +
                                     std::to_string(kept_count - kept.size()) + " are missing");
        Pose stopped = stop(server, program);
        // The missing frame quickest to come to: the spin turns the cube to
        // its angle, and the presses before it grow the cube to its growth
        // there, the left press's frame growing it once more.
        int best_cost = 0, turns = 0, presses = 0, target = -1;
        for (int index = 0; index < kept_count; ++index) {
            if (kept.count(index))
                continue;
            Pose pose = from_start(index * stride);
            int to_angle = (pose.angle - stopped.angle + 360) % 360;
            int growth_there = stopped.growth + 1 + to_angle;
            int to_growth =
                ((pose.growth - growth_there) % growth_period + growth_period) % growth_period;
            int cost = press_cost * to_growth + to_angle;
            if (target < 0 || cost < best_cost) {
                best_cost = cost;
                turns = to_angle;
                presses = to_growth;
                target = index;
            }
        }
        // The spin comes to the target turns frames after the press, and
        // to the end of the stretch this many after that.
        int rest_of_stretch = stretch_length - 1 - target * stride;
        size_t before = kept.size();
        spin_from(server, program, press_right(program, stopped, presses), turns + rest_of_stretch,
                  kept);
        if (kept.size() > before)
            last_progress = Clock::now();
    }
    std::vector<Image> frames;
    for (const auto& [index, frame] : kept)
        frames.push_back(frame);
    return frames;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: spincube_frames PROGRAM TITLE DIRECTORY\n");
        return 2;
    }
    try {
        Server server;
        Program program(server, argv[1]);
        program.find_window(argv[2]);
        program.move_to(20, 20);  // presses go to the window under the pointer
        std::vector<Image> frames = stretch_frames(server, program);
        const std::string directory = argv[3];
        for (size_t i = 0; i < frames.size(); ++i) {
            std::string number = std::to_string(i);
            frames[i].save_png(directory + "/" + std::string(3 - number.size(), '0') + number +
                               ".png");
        }
        frames[still_index].save_png(directory + "/still.png");
        program.key_escape();
        if (program.wait_exit() != 0)
            throw std::runtime_error("the program did not end with status 0");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "spincube_frames: %s\n", error.what());
        return 1;
    }
    return 0;
}
