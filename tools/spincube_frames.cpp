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
#include <x11_display.h>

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
Pose stop(DisplayServer& server, Program& program)
{
    auto end = Clock::now() + hang_deadline;
    while (Clock::now() < end) {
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
    throw std::runtime_error("no pose of the cube fits its frames when stopped");
}

// Right presses while stopped, each one's frame awaited before the next;
// then the pose they lead to, if the cube rests at it (something else may
// have asked for a paint meanwhile).
std::optional<Pose> press_right(Program& program, Pose stopped, int times)
{
    Image frame = program.grab();
    for (int i = 0; i < times; ++i) {
        program.click(Button::right);
        frame = program.next_frame(frame);
    }
    Pose expected = grown(stopped, times);
    if (exact_fits(program.settled_frame(), {expected}).empty())
        return {};
    return expected;
}

// One spin from a stopped pose, up to its last_frame-th frame, keeping
// the frames of the stretch it shows that are missing. The left press
// draws a frame that only grows the cube; each idle step then turns it a
// degree and grows it a step: the j-th frame of the spin is path(j). Each
// frame seen is followed along the path, which tells when the stretch's
// poses come; once a frame fits no pose of the path (something else asked
// for a paint), the spin has left it and is over.
void spin_from(DisplayServer& server, Program& program, const Pose& stopped, int last_frame,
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
        int j = seen + 1;
        while (path(j) != fits[0])
            ++j;
        seen = j;
        int index = kept_index(path(seen));
        if (index >= 0 && !kept.count(index) && only_fit(frame) == path(seen))
            kept.emplace(index, frame);
    }
}

// How the spin is to come to a missing frame of the stretch from where the
// cube rests: the right presses before it, which grow the cube, and the
// frames after the left press until the frame's angle.
struct Approach {
    int index;
    int presses;
    int turns;
};

// The missing frame quickest to come to. The left press's frame grows the
// cube once more, and each frame of the spin turns and grows it.
Approach quickest_approach(const Pose& stopped, const std::map<int, Image>& kept)
{
    // What a right press costs against a frame of spin: a round trip to the
    // program and a settled look against a look.
    const int press_cost = 8;
    Approach best = {-1, 0, 0};
    for (int index = 0; index < kept_count; ++index) {
        if (kept.count(index))
            continue;
        Pose pose = from_start(index * stride);
        int turns = (pose.angle - stopped.angle + 360) % 360;
        int growth_there = stopped.growth + 1 + turns;
        int presses =
            ((pose.growth - growth_there) % growth_period + growth_period) % growth_period;
        if (best.index < 0 || press_cost * presses + turns < press_cost * best.presses + best.turns)
            best = {index, presses, turns};
    }
    return best;
}

// The stretch's frames, in order.
std::vector<Image> stretch_frames(DisplayServer& server, Program& program)
{
    std::map<int, Image> kept;
    auto last_progress = Clock::now();
    while (int(kept.size()) < kept_count) {
        if (Clock::now() - last_progress > hang_deadline)
            throw std::runtime_error("no frame of the stretch was kept for a long time; " +
                                     std::to_string(kept_count - kept.size()) + " are missing");
        Pose stopped = stop(server, program);
        Approach approach = quickest_approach(stopped, kept);
        std::optional<Pose> grown_to = press_right(program, stopped, approach.presses);
        if (!grown_to) {
            program.click(Button::left);  // spinning again, to stop anew
            continue;
        }
        // The spin comes to the frame turns frames after the press, and to
        // the end of the stretch this many after that.
        int rest_of_stretch = stretch_length - 1 - approach.index * stride;
        size_t before = kept.size();
        spin_from(server, program, *grown_to, approach.turns + rest_of_stretch, kept);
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
    unwind_on_termination();
    try {
        DisplayServer server(start_bare_x11_display());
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
    } catch (const Terminated& termination) {
        end_by(termination);  // its Xvfb and program have ended
    } catch (const std::exception& error) {
        std::fprintf(stderr, "spincube_frames: %s\n", error.what());
        return 1;
    }
    return 0;
}
