// `storey run` as the real executable: the entry scene's boot routine, the terminal
// mirror on a pipe, the log file, the snapshot, and every way a run ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/Files.h"
#include "base/Hash.h"
#include "base/testing/TempDir.h"
#include "content/build/ContentBuilder.h"
#include "content/server/ContentServer.h"
#include "content/server/LookupRoute.h"
#include "engine/render/testing/PngPixels.h"
#include "engine/ui/snapshot/FontRaster.h"
#include "tests/StoreyProcess.h"
#include "tests/WavFile.h"

// POSIX leaves it to the program to declare this variable; Spawn uses it to hand the child the
// test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using storey_test::LiveStorey;
using storey_test::Outcome;
using storey_test::RunStorey;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kSample = std::string(STOREY_SOURCE_DIR) + "/sample";

class RunTest : public ::testing::Test {
  protected:
    Outcome Run(const std::string& args) {
        return RunStorey("run --fast --data " + (dir_ / "data").string() + " " + args, dir_);
    }
    // The run's log file: every line the framework logged.
    std::string LogFile() const { return base::ReadFile(dir_ / "data" / "logs" / "storey.log").value_or(""); }
    // A copy of the sample game without its next version: a run has nothing to download.
    fs::path SampleCopy() const {
        const fs::path copy = dir_ / "sample";
        fs::copy(kSample, copy, fs::copy_options::recursive);
        fs::remove_all(copy / "v2");
        return copy;
    }

    base::testing::TempDir tmp_;
    const fs::path dir_ = tmp_.path();
};

TEST_F(RunTest, TheConsoleShowsWhatAPersonNeedsAndTheLogFileKeepsEverything) {
    Outcome o = Run("--frames 4");
    EXPECT_EQ(o.code, 5) << o.out << o.err;  // 4 frames do not reach the game
    EXPECT_THAT(o.err, HasSubstr("storey run: the game did not start within 4 frames"));
    EXPECT_THAT(o.out + o.err, Not(HasSubstr("GameEntry DeviceUDID->")));
    const std::string log = LogFile();
    EXPECT_THAT(log, HasSubstr("GameEntry DeviceUDID->"));
    EXPECT_THAT(log, HasSubstr("storey run: 4 frames run"));

    Outcome loud = Run("--frames 4 --log-level log");
    EXPECT_THAT(loud.out + loud.err, HasSubstr("GameEntry DeviceUDID->"));
}

TEST_F(RunTest, AudioOutWritesTheSoundOfTheRunAsLongAsItRan) {
    const fs::path wav = dir_ / "run.wav";
    // --yes: no prompt ends the run before its 90 frames; they need not reach the game.
    Outcome o = Run("--yes --frames 90 --audio-out " + wav.string());
    EXPECT_TRUE(o.code == 0 || o.code == 5) << o.code << "\n" << o.out << o.err;
    EXPECT_THAT(o.out, HasSubstr("sound of the run (1.50 s"));
    auto shape = storey_test::ReadWav(wav);
    ASSERT_TRUE(shape) << "not a WAV file";
    EXPECT_EQ(shape->frames, 90 * 44100 / 60);
    EXPECT_EQ(shape->channels, 2);
    // A folder that is not there is a setup problem, found before the run.
    EXPECT_EQ(Run("--frames 2 --audio-out " + (dir_ / "no" / "x.wav").string()).code, 2);
}

TEST_F(RunTest, ASnapshotThatCannotBeWrittenSaysSo) {
    ASSERT_TRUE(base::WriteFileAtomic(dir_ / "blocker", "a file, not a folder").ok());
    Outcome o = Run("--frames 2 --snapshot " + (dir_ / "blocker" / "x.png").string());
    EXPECT_NE(o.code, 0);
    EXPECT_THAT(o.out + o.err, HasSubstr("snapshot not written"));
    o = Run("--frames 2 --map " + (dir_ / "blocker" / "m.png").string());
    EXPECT_NE(o.code, 0);
    EXPECT_THAT(o.out + o.err, HasSubstr("map not written"));
}

TEST_F(RunTest, TheMapOfTheLastFrameIsAPicture) {
    const fs::path png = dir_ / "map.png";
    Outcome o = Run("--frames 2 --map " + png.string());
    EXPECT_THAT(o.out, HasSubstr("map written to " + png.string()));
    auto bytes = base::ReadFile(png);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(1, 3), "PNG");
}

// Where `word`, drawn white at `pixelSize` over a plain background, appears in the
// picture (rows above `searchRows`): the places where every inked pixel of the word
// drawn alone matches, within one step per channel, and the fewest mismatches seen.
struct WordSearch {
    int places = 0;
    int fewestMismatches = -1;
    int inked = 0;
};
WordSearch FindWord(const std::string& png, std::u32string_view word, float pixelSize, int searchRows) {
    WordSearch result;
    const engine::testing::PngPixels picture = engine::testing::ReadPngPixels(png);
    auto font = engine::FontRaster::Load(engine::SnapshotFontFile());
    if (!picture.ok() || !font) return result;
    const int w = picture.width, h = picture.height;
    const unsigned char* rgba = picture.rgba.data();
    const engine::FontRaster::Line alone = (*font)->RasterizeLine(word, pixelSize);
    const engine::Coverage& c = alone.coverage;
    struct Ink {
        int x, y;
        float a;
    };
    std::vector<Ink> ink;
    int minX = c.width, minY = c.height, maxX = -1, maxY = -1;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.At(x, y) > 0) {
                ink.push_back({x, y, static_cast<float>(c.At(x, y)) / 255.0f});
                minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
            }
    // The strongest pixels first: a wrong place fails on its first few.
    std::stable_sort(ink.begin(), ink.end(), [](const Ink& l, const Ink& r) { return l.a > r.a; });
    result.inked = static_cast<int>(ink.size());
    auto pixel = [&](int x, int y, int k) { return static_cast<float>(rgba[(static_cast<size_t>(y) * w + x) * 4 + k]); };
    // Every place where the inked pixels fit in the picture with one pixel to their
    // left, where the background is read.
    for (int dy = -minY; dy + maxY < std::min(h, searchRows); ++dy)
        for (int dx = 1 - minX; dx + maxX < w; ++dx) {
            const int bx = dx + minX - 1, by = dy + minY;
            int mismatches = 0;
            for (const Ink& p : ink) {
                bool same = true;
                for (int k = 0; k < 3 && same; ++k) {
                    const float want = 255.0f * p.a + pixel(bx, by, k) * (1 - p.a);
                    same = std::abs(pixel(dx + p.x, dy + p.y, k) - want) <= 1.5f;
                }
                if (!same && ++mismatches > 64) break;
            }
            if (mismatches == 0) ++result.places;
            if (result.fewestMismatches < 0 || mismatches < result.fewestMismatches) result.fewestMismatches = mismatches;
        }
    return result;
}

// ---- the main job: the sample game boots through a live hot update ----

TEST_F(RunTest, TheSampleUpdatesFromTheEmbeddedServerAndASecondRunDownloadsNothing) {
    const fs::path png = dir_ / "lobby.png";
    Outcome first = Run("--yes --seconds 8 --fresh --snapshot " + png.string());
    ASSERT_EQ(first.code, 0) << first.out << first.err;
    // The prompt, answered by --yes, one download line and its summary.
    EXPECT_THAT(first.out, HasSubstr("needs a download of"));
    EXPECT_THAT(first.out, HasSubstr("--yes: OK"));
    EXPECT_THAT(first.out, HasSubstr("Downloading "));
    EXPECT_TRUE(std::regex_search(first.out, std::regex("Downloaded [0-9.]+ KB in [0-9.]+ s\n"))) << first.out;
    EXPECT_THAT(first.out, Not(HasSubstr("MB[")));  // the splash's own read-out and its second percentage
    // The scripts run the new content: their own lines, a view opened by address, a
    // localised text only the new table has, and an HTTP call to the content server.
    EXPECT_THAT(first.err, HasSubstr("Main: Awake, content version 2"));
    EXPECT_THAT(first.err, HasSubstr("Main: A new floor is open!"));
    EXPECT_THAT(first.err, HasSubstr("Lobby: opened, title 'Welcome to Storey Tower!'"));
    EXPECT_THAT(first.err, HasSubstr("News: The tower's second wing opens"));
    EXPECT_THAT(first.err, HasSubstr("Main: ad 1 ended, reward 40000"));
    EXPECT_THAT(first.err, HasSubstr("Main: Quit"));  // quitting cleanly calls the scripts' Quit
    EXPECT_THAT(first.err, HasSubstr("Save: a new game"));
    EXPECT_THAT(first.err, HasSubstr("Save: progress saved, tour 1"));
    // The framework's own lines are in the log file, not on the console.
    EXPECT_THAT(first.err, Not(HasSubstr("Source Path->")));
    EXPECT_THAT(first.err, Not(HasSubstr("Download progress->")));
    const std::string log = LogFile();
    EXPECT_THAT(log, HasSubstr("Source Path->"));
    EXPECT_THAT(log, HasSubstr("the scripts ran"));
    // A transfer that brings nothing new is not reported again: the empty report comes
    // once per transfer at most, not once a frame.
    auto count = [&log](const std::string& part) {
        size_t n = 0;
        for (size_t pos = log.find(part); pos != std::string::npos; pos = log.find(part, pos + 1)) ++n;
        return n;
    };
    EXPECT_LE(count("Download progress->0 downloadedBytes->0 length->0"), count("Start download file"));
    EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 400);
    // The lobby's title can be read in the picture of the last frame (the tour is over and
    // the lobby back): the same pixels as the words drawn alone.
    auto picture = base::ReadFile(png);
    ASSERT_TRUE(picture);
    const WordSearch title = FindWord(*picture, U"Welcome to Storey Tower!", 64, 400);
    EXPECT_EQ(title.places, 1) << "fewest mismatches " << title.fewestMismatches << " of " << title.inked;
    EXPECT_GT(title.inked, 2000);

    Outcome second = Run("--yes --seconds 8");
    ASSERT_EQ(second.code, 0) << second.out << second.err;
    EXPECT_THAT(second.out, Not(HasSubstr("needs a download of")));
    EXPECT_THAT(second.err, HasSubstr("Main: Init, content version 2"));
    // The progress the first run saved in its data folder is read back.
    EXPECT_THAT(second.err, HasSubstr("Save: 1 tour played, 50 coins, last saved "));
    EXPECT_THAT(LogFile(), HasSubstr("sizeHadler Result->0"));
}

// ---- the demo's tour: every service once, the same every run ----

// A picture's pixels, RGBA, top row first.
using Picture = engine::testing::PngPixels;
Picture ReadPicture(const fs::path& file) {
    return engine::testing::ReadPngPixels(base::ReadFile(file).value_or(""));
}
// How many pixels of the rectangle [x0, x1) x [y0, y1) differ between two pictures.
int Differing(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t at = (static_cast<size_t>(y) * a.width + x) * 4;
            if (!std::equal(a.rgba.begin() + at, a.rgba.begin() + at + 4, b.rgba.begin() + at)) ++n;
        }
    return n;
}
// The pixels of one colour in the rectangle [x0, x1) x [y0, y1): how many, and their centre.
struct Patch {
    int count = 0;
    double x = 0, y = 0;
};
Patch FindColour(const Picture& p, std::array<unsigned char, 3> rgb, int x0, int y0, int x1, int y1) {
    Patch patch;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t at = (static_cast<size_t>(y) * p.width + x) * 4;
            if (std::equal(rgb.begin(), rgb.end(), p.rgba.begin() + at)) {
                ++patch.count;
                patch.x += x, patch.y += y;
            }
        }
    if (patch.count > 0) patch.x /= patch.count, patch.y /= patch.count;
    return patch;
}
// The number in "storey run: N frames run" of the run's log.
int FramesRun(const std::string& log) {
    static const std::regex line("storey run: ([0-9]+) frames run");
    std::string last;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        last = (*it)[1];
    return last.empty() ? -1 : std::stoi(last);
}

TEST_F(RunTest, ASnapshotOfTheLastFrameShowsItAlsoWhenTheGameQuitsItself) {
    // A game that quits in the frame its tour ends: its "Quit" closes the views, after
    // the picture of that frame was taken.
    const fs::path sample = SampleCopy();
    const fs::path demo = sample / "Assets/Scripts/Game/Demo.txt";
    std::string text = base::ReadFile(demo).value_or("");
    const std::string over = "print(\"Demo: the tour is over\")";
    ASSERT_NE(text.find(over), std::string::npos);
    text.replace(text.find(over), over.size(), over + " Engine.Application.Quit(0)");
    ASSERT_TRUE(base::WriteFileAtomic(demo, text));
    const fs::path png = dir_ / "quit.png";
    Outcome o = Run("--yes --frames 4000 --sample " + sample.string() + " --snapshot " + png.string());
    ASSERT_EQ(o.code, 0) << o.out << o.err;
    EXPECT_THAT(o.err, HasSubstr("Main: Quit"));
    EXPECT_LT(FramesRun(LogFile()), 4000) << "the game ended the run";
    const std::string picture = base::ReadFile(png).value_or("");
    EXPECT_EQ(FindWord(picture, U"Welcome to Storey Tower!", 64, 400).places, 1);
}

TEST_F(RunTest, TheDemoPlaysItsTourReportsEachServiceAndShowsTheUpdate) {
    // The content as the application ships it (no newer version to download), then with
    // the update. The run's clock is the frame's fixed 1/60 s and the tour takes a fixed
    // part of it (about 260 frames, after a start-up of some 450 to 750 frames spent
    // waiting on the embedded server); 4,000 frames leave room for a slow start-up on a
    // busy machine, and the lobby's frames after the tour cost little.
    struct Played {
        Outcome o;
        int frames = 0;
        fs::path pictures;
    };
    auto play = [&](const std::string& name, const std::string& extra) {
        Played p;
        p.pictures = dir_ / (name + "-pictures");
        p.o = Run("--yes --fresh --frames 4000 --snapshot " + p.pictures.string() + " --audio-out " +
                  (dir_ / (name + ".wav")).string() + " " + extra);
        p.frames = FramesRun(LogFile());
        return p;
    };
    const Played v1 = play("v1", "--sample " + SampleCopy().string());
    const Played v2 = play("v2", "");
    for (const Played* p : {&v1, &v2}) {
        ASSERT_EQ(p->o.code, 0) << p->o.out << p->o.err;
        EXPECT_THAT(p->o.err, HasSubstr("Demo: the tour is over"));
        EXPECT_EQ(p->frames, 4000);
        // The sound of the run is as long as the frames it ran: 4,000 of 1/60 s.
        auto shape = storey_test::ReadWav(p->pictures.parent_path() / (p == &v1 ? "v1.wav" : "v2.wav"));
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->frames, 4000 * 44100 / 60);
        EXPECT_GT(shape->peak, 0) << "the music and the effects are in it";
        EXPECT_THAT(p->o.out, HasSubstr("3 snapshots written to " + p->pictures.string() +
                                        " (lobby.png, building.png, dialogue.png)"));
    }
    // One line per service that ran, the same on every run of the same content.
    for (const char* line : {
             "  texts switched to English, then Arabic, then English\n",
             "  list 'Rooms' of 1025 rows showed rows 0 to 1024\n",
             "  analytics logged 2 events (lobby_open, dialogue_end)\n",
             "  tab view 'Lobby(Clone)' selected 4 times, last tab 0\n",
             "  page view 'Floors' on page 41 of 41\n",
             "  audio played the music 'music_loop' and 2 effects (Door, Coin)\n",
             "  offer wall 'offerwall' asked for while not connected\n",
             "  frame group 'Badge' showed 'Gold'\n",
             "  lighting 'DayNight' went from 1.00 to 0.00\n",
             "  relays posted 1 trigger entry (Door) and 1 collision (RestRoom)\n",
             "  scratch card 'Card' revealed at 80 %\n",
             "  3 tweens completed\n",
             "  animation fired 2 key-frame events (Open)\n",
             "  agent 'Worker' arrived after walking 8.1 m\n",
             "  particle effect 'Sparkle' ended\n",
             "  dialogue 'Welcome' ended with choice 2\n",
             "  camera followed 'Worker' 159 frames\n",
             "  HTTP requests: 1 answered, 0 failed\n",
             "  button 'PlayBtn' pressed 0 times, greyed 1 time\n",
             "  UI 'NameTag' followed 'Worker' 158 frames\n",
             "  object 'Body' came into view 1 time, went out of view 0 times\n",
         })
        EXPECT_THAT(v2.o.out, HasSubstr(line));
    EXPECT_THAT(v1.o.out, HasSubstr("  list 'Rooms' of 1000 rows showed rows 0 to 999\n"));
    EXPECT_THAT(v1.o.out, HasSubstr("  page view 'Floors' on page 40 of 40\n"));
    EXPECT_THAT(v1.o.err, HasSubstr("Main: Awake, content version 1"));
    EXPECT_THAT(v2.o.err, HasSubstr("Main: Awake, content version 2"));

    // The pictures differ where the update changed something a person sees: the lobby's
    // first rows are the new floor, in the new colour; its title is the same.
    const Picture lobby1 = ReadPicture(v1.pictures / "lobby.png"),
                  lobby2 = ReadPicture(v2.pictures / "lobby.png");
    ASSERT_TRUE(lobby1.ok() && lobby2.ok());
    ASSERT_EQ(lobby1.width, lobby2.width);
    EXPECT_EQ(Differing(lobby1, lobby2, 0, 0, lobby1.width, 250), 0) << "the title";
    EXPECT_GT(Differing(lobby1, lobby2, 90, 680, 990, 776), 900 * 96 / 2) << "the first room's row";
    const std::string lobbyPng = base::ReadFile(v2.pictures / "lobby.png").value_or("");
    EXPECT_EQ(FindWord(lobbyPng, U"Welcome to Storey Tower!", 64, 400).places, 1);
    EXPECT_EQ(FindWord(lobbyPng, U"Room 4101", 40, 800).places, 1);   // row 0, 680..776
    EXPECT_EQ(FindWord(lobbyPng, U"Room 4104", 40, 1110).places, 1);  // row 3, 992..1088
    EXPECT_EQ(FindWord(lobbyPng, U"Room 4108", 40, 1920).places, 0);  // below the view: no object
    // In the building the rest room's floor has the new colour, in the scene behind the
    // overlay; the rest of the picture (the floor, the walls, the worker, the overlay) is
    // the same.
    for (const char* moment : {"building.png", "dialogue.png"}) {
        SCOPED_TRACE(moment);
        const Picture a = ReadPicture(v1.pictures / moment), b = ReadPicture(v2.pictures / moment);
        ASSERT_TRUE(a.ok() && b.ok());
        const bool building = std::string(moment) == "building.png";
        // A part of the room's floor, clear of the sofa, the worker and the overlay.
        const int x0 = building ? 620 : 264, y0 = building ? 554 : 923;
        const int x1 = building ? 844 : 475, y1 = building ? 679 : 1121;
        EXPECT_EQ(Differing(a, b, x0, y0, x1, y1), (x1 - x0) * (y1 - y0)) << "the room's floor";
        EXPECT_EQ(Differing(a, b, 0, 0, a.width, 400), 0) << "the sky and the overlay's top";
        EXPECT_EQ(Differing(a, b, 0, 1600, 300, a.height), 0) << "the scratch card";
    }
    // The worker's name tag rides over the worker's head, where the follow camera keeps it
    // on the screen (white only there, none on the worker below it); the map's dot goes
    // where the worker is: by the door below the rest room, then in the rest room, whose
    // square is 910..1010 x 210..310 on the map.
    const std::array<unsigned char, 3> white{255, 255, 255}, dot{0xE8, 0xB9, 0x23};
    for (const char* moment : {"building.png", "dialogue.png"}) {
        SCOPED_TRACE(moment);
        const Picture p = ReadPicture(v2.pictures / moment);
        ASSERT_TRUE(p.ok());
        EXPECT_GT(FindColour(p, white, 440, 660, 640, 740).count, 1000) << "the name tag";
        EXPECT_EQ(FindColour(p, white, 440, 740, 640, 1000).count, 0) << "the worker";
    }
    const Patch byTheDoor = FindColour(ReadPicture(v2.pictures / "building.png"), dot, 740, 200, 1040, 460);
    const Patch inTheRoom = FindColour(ReadPicture(v2.pictures / "dialogue.png"), dot, 740, 200, 1040, 460);
    EXPECT_EQ(byTheDoor.count, 20 * 20);
    EXPECT_EQ(inTheRoom.count, 20 * 20);
    EXPECT_GT(byTheDoor.y, 330) << "below the wall";
    EXPECT_NEAR(inTheRoom.x, 960, 1.5);
    EXPECT_NEAR(inTheRoom.y, 260, 1.5);

    // The phone shows the choices the dialogue offered.
    const std::string chatPng = base::ReadFile(v2.pictures / "dialogue.png").value_or("");
    EXPECT_EQ(FindWord(chatPng, U"2) Back to work", 36, 1920).places, 1);
}

TEST_F(RunTest, ProblemsAPersonCanActOnGiveOneLineAndAnExitCode) {
    struct Case {
        const char* args;
        int code;
        const char* line;
    };
    const Case cases[] = {
        {"--frames 5 --content http://127.0.0.1:1", 3,
         "cannot reach the content server at http://127.0.0.1:1"},
        {"--frames 5 --sample /nonexistent/sample", 2, "the sample folder /nonexistent/sample does not exist"},
        {"--frames 5 --log-level loud", 105, "--log-level"},
        {"--frames 5 --bogus", 109, "--bogus"},
        // Without --yes and with no input, no answer can come to the download prompt.
        {"--seconds 20 --fresh", 5, "the input ended while a prompt waited for an answer"},
    };
    for (const Case& c : cases) {
        const auto begin = std::chrono::steady_clock::now();
        Outcome o = Run(c.args);
        EXPECT_EQ(o.code, c.code) << c.args << "\n" << o.out << o.err;
        EXPECT_THAT(o.out + o.err, HasSubstr(c.line)) << c.args;
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 15s) << c.args;
    }
}

TEST_F(RunTest, FreshEmptiesOnlyAFolderStoreyMade) {
    // Someone's own folder: refused, and everything in it stays.
    const fs::path own = dir_ / "own";
    fs::create_directories(own);
    ASSERT_TRUE(base::WriteFileAtomic(own / "canary.txt", "keep me"));
    Outcome refused = RunStorey("run --fast --frames 2 --fresh --data " + own.string(), dir_);
    EXPECT_EQ(refused.code, 2) << refused.out << refused.err;
    EXPECT_THAT(refused.err, HasSubstr(own.string()));
    EXPECT_THAT(refused.err, HasSubstr(".storey-data"));
    EXPECT_EQ(base::ReadFile(own / "canary.txt").value_or(""), "keep me");
    EXPECT_FALSE(fs::exists(own / "PersistentData"));

    // A file where the folder should be.
    ASSERT_TRUE(base::WriteFileAtomic(dir_ / "plain", "x"));
    Outcome notAFolder = RunStorey("run --fast --frames 2 --data " + (dir_ / "plain").string(), dir_);
    EXPECT_EQ(notAFolder.code, 2);
    EXPECT_THAT(notAFolder.err, HasSubstr("is not a folder"));

    // A folder Storey made is marked, and --fresh empties it.
    Outcome made = Run("--frames 2");
    EXPECT_TRUE(fs::exists(dir_ / "data" / ".storey-data")) << made.err;
    ASSERT_TRUE(base::WriteFileAtomic(dir_ / "data" / "stale.txt", "old"));
    Outcome fresh = Run("--frames 2 --fresh");
    EXPECT_EQ(fresh.code, 5) << fresh.err;  // 2 frames do not reach the game
    EXPECT_FALSE(fs::exists(dir_ / "data" / "stale.txt"));
    EXPECT_TRUE(fs::exists(dir_ / "data" / ".storey-data"));
}

TEST_F(RunTest, ScriptsThatCannotStartEndTheRunAtOnce) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& sample)> breakIt;
        const char* line;
    };
    const Case cases[] = {
        {"a main script that does not compile",
         [](const fs::path& s) {
             ASSERT_TRUE(base::WriteFileAtomic(s / "Assets/Scripts/Main.txt", "function Awake(\n"));
         },
         "the main script failed to start"},
        {"no script map",
         [](const fs::path& s) {
             fs::remove(s / "Assets/Configs/LuaMapFile.txt");
             ASSERT_TRUE(base::WriteFileAtomic(s / "Assets/Configs/Other.txt", "{}"));
         },
         "LuaMapFile.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "sample");
        fs::remove_all(dir_ / "data");
        const fs::path sample = SampleCopy();
        c.breakIt(sample);
        const auto begin = std::chrono::steady_clock::now();
        Outcome o = Run("--yes --seconds 60 --sample " + sample.string());
        EXPECT_EQ(o.code, 6) << o.out << o.err;
        EXPECT_THAT(o.err, HasSubstr("storey run: the game's scripts failed to start: "));
        EXPECT_THAT(o.err, HasSubstr(c.line));
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 30s);  // not the 60 s the run was given
    }
}

// ---- leaving: within 100 ms of the run's end or of Ctrl-C, measured from outside ----

// The sanitizers' leak check at exit is a check of the test build, not part of the
// program's exit: the timing runs leave it out (every other run keeps it).
const std::vector<std::string> kNoLeakCheckAtExit = {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};

// The time a run may take to end. The sanitizers of the test build add their own
// teardown to every exit (tens of milliseconds, more on a loaded machine), which is
// not the program's: there the bound is wider, still far below a shutdown that waits
// for something (an idle kept-alive connection's timeout took a second).
#if defined(__SANITIZE_ADDRESS__)
constexpr auto kExitLimit = 250ms;
#else
constexpr auto kExitLimit = 100ms;
#endif

// A machine busy with other tests can hold any process up for a moment: a measure is
// taken again (three times at most) before it counts as too slow. A shutdown that
// waits for something is slow every time.
template <typename Measure>
std::chrono::nanoseconds Fastest(Measure measure) {
    std::chrono::nanoseconds best = std::chrono::hours(1);
    for (int attempt = 0; attempt < 3 && best >= kExitLimit; ++attempt) best = std::min(best, measure());
    return best;
}

TEST_F(RunTest, TheRunEndsAtOnceAfterItsTimeOrCtrlC) {
    // The run's own end: the scripts' Quit is its last line.
    const auto afterTime = Fastest([&]() -> std::chrono::nanoseconds {
        LiveStorey storey({"run", "--fast", "--yes", "--seconds", "4", "--data", (dir_ / "data").string()},
                          {.environment = kNoLeakCheckAtExit});
        const auto quit = storey.WaitFor("Main: Quit", 60s);
        EXPECT_TRUE(quit) << storey.output();
        EXPECT_EQ(storey.Wait(10s), 0) << storey.output();
        return quit ? storey.exitedAt() - *quit : std::chrono::hours(1);
    });
    EXPECT_LT(afterTime, kExitLimit);
    // Ctrl-C while the game runs (the news request has kept a connection to the
    // embedded server alive).
    const auto afterCtrlC = Fastest([&]() -> std::chrono::nanoseconds {
        LiveStorey storey({"run", "--fast", "--yes", "--seconds", "60", "--data", (dir_ / "data").string()},
                          {.environment = kNoLeakCheckAtExit});
        EXPECT_TRUE(storey.WaitFor("News: ", 60s)) << storey.output();
        std::this_thread::sleep_for(200ms);
        const auto sent = LiveStorey::Clock::now();
        storey.Signal(SIGINT);
        EXPECT_EQ(storey.Wait(10s), 0) << storey.output();
        return storey.exitedAt() - sent;
    });
    EXPECT_LT(afterCtrlC, kExitLimit);
}

TEST_F(RunTest, ServeEndsAtOnceAfterCtrlCWithAConnectionKeptAlive) {
    fs::create_directories(dir_ / "site");
    ASSERT_TRUE(base::WriteFileAtomic(dir_ / "site" / "a.txt", "hello"));
    const auto afterCtrlC = Fastest([&]() -> std::chrono::nanoseconds {
        LiveStorey serve({"serve", (dir_ / "site").string(), "--port", "0"}, {.environment = kNoLeakCheckAtExit});
        EXPECT_TRUE(serve.WaitFor("server lookup at", 30s)) << serve.output();
        std::smatch port;
        const std::string output = serve.output();
        if (!std::regex_search(output, port, std::regex("on http://127\\.0\\.0\\.1:([0-9]+)"))) {
            ADD_FAILURE() << output;
            return std::chrono::hours(1);
        }
        httplib::Client client("127.0.0.1", std::stoi(port[1]));
        client.set_keep_alive(true);  // the connection stays open, idle, after the reply
        auto res = client.Get("/a.txt");
        EXPECT_TRUE(res && res->body == "hello");
        const auto sent = LiveStorey::Clock::now();
        serve.Signal(SIGINT);
        EXPECT_EQ(serve.Wait(10s), 0) << serve.output();
        return serve.exitedAt() - sent;
    });
    EXPECT_LT(afterCtrlC, kExitLimit);
}

// ---- with a content server of the test's own ----

// A content server of the test's own (the sample's newer content and the server
// lookup), for runs with --content.
class ServedRunTest : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        Build({fs::path(kSample) / "v2"});
    }
    void Build(const std::vector<fs::path>& overlays) {
        auto built = content::build::BuildContent(kSample, dir_ / "v2", overlays);
        ASSERT_TRUE(built) << built.error();
    }
    void Start() {
        server_ = std::make_unique<content::server::ContentServer>(dir_ / "v2" / "server");
        server_->SetRequestLogging(false);
        ASSERT_TRUE(content::server::AddLookupRoute(*server_, {}));
        ASSERT_TRUE(server_->Bind("127.0.0.1", 0));
        server_->Start();
    }
    void TearDown() override {
        if (server_) server_->Stop();
        RunTest::TearDown();
    }
    fs::path Served(const std::string& file) const { return dir_ / "v2" / "server" / file; }

    // Starts `storey run` without waiting for it; its output goes to out/err files.
    pid_t Spawn(const std::vector<std::string>& args) {
        std::vector<std::string> all = {storey_test::StoreyBinary(), "run", "--fast", "--data",
                                        (dir_ / "data").string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, (dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&files, 2, (dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        return rc == 0 ? pid : 0;
    }

    // Destroyed before the base fixture's tmp_, so the served folder outlives the server.
    std::unique_ptr<content::server::ContentServer> server_;
};

TEST_F(ServedRunTest, ACorruptDownloadIsReportedAndNothingCorruptIsCached) {
    // The changed scripts bundle arrives damaged (same size, other bytes).
    auto bytes = base::ReadFile(Served("scripts.bundle"));
    ASSERT_TRUE(bytes);
    std::string damaged = *bytes;
    for (size_t i = damaged.size() / 2; i < damaged.size(); ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
    ASSERT_TRUE(base::WriteFileAtomic(Served("scripts.bundle"), damaged).ok());
    Start();
    Outcome o = Run("--yes --seconds 20 --content " + server_->BaseUrl());
    EXPECT_EQ(o.code, 4) << o.out << o.err;
    EXPECT_THAT(o.err, HasSubstr("the content download failed after 3 retries and the game did not start"));
    EXPECT_THAT(o.err, HasSubstr("mismatch for"));  // the cause
    EXPECT_THAT(o.out, HasSubstr("The download failed. Try again?"));
    const fs::path cache = dir_ / "data" / "PersistentData" / "ContentCache" / "scripts";
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(cache, ec)) {
        if (entry.path().filename() != "__data") continue;
        EXPECT_EQ(base::Md5FileHex(entry.path()).value_or(""), entry.path().parent_path().filename().string())
            << entry.path();
    }
}

TEST_F(ServedRunTest, AFullDiskIsTriedThreeTimesThenReportedWithTheSystemsReason) {
    // The update brings a bundle of 2 MiB; no file the player writes may pass 1 MiB.
    std::mt19937 rng(7);
    std::string big(2 << 20, '\0');
    for (char& b : big) b = static_cast<char>(rng());
    fs::create_directories(dir_ / "big" / "Assets/Res/Text");
    ASSERT_TRUE(base::WriteFileAtomic(dir_ / "big" / "Assets/Res/Text/Big.txt", big));
    Build({fs::path(kSample) / "v2", dir_ / "big"});
    Start();
    LiveStorey storey({"run", "--fast", "--yes", "--seconds", "60", "--data", (dir_ / "data").string(),
                       "--content", server_->BaseUrl()},
                      {.fileSizeLimit = 1 << 20});
    const int code = storey.Wait(90s);
    const std::string& output = storey.output();
    EXPECT_EQ(code, 4) << output;
    EXPECT_THAT(output, HasSubstr("(retry 3 of 3)"));
    EXPECT_THAT(output, Not(HasSubstr("retry 4")));
    // The run's last line: what failed, the system's reason and the file.
    std::string last = output.substr(0, output.find_last_not_of('\n') + 1);
    last = last.substr(last.rfind('\n') + 1);
    EXPECT_THAT(last, HasSubstr("the content download failed after 3 retries"));
    EXPECT_THAT(last, HasSubstr("File too large"));
    EXPECT_THAT(last, HasSubstr("__data.part"));
}

TEST_F(ServedRunTest, WithoutItsServerThePlayerStartsWithTheInstalledContent) {
    Start();
    Outcome online = Run("--yes --seconds 8 --content " + server_->BaseUrl());
    ASSERT_EQ(online.code, 0) << online.out << online.err;
    server_->Stop();
    server_.reset();

    Outcome offline = Run("--yes --seconds 8 --content http://127.0.0.1:1");
    EXPECT_EQ(offline.code, 0) << offline.out << offline.err;
    EXPECT_THAT(offline.err, HasSubstr("starting with the installed content"));
    EXPECT_THAT(offline.err, HasSubstr("Main: Init, content version"));
    EXPECT_THAT(LogFile(), HasSubstr("the scripts ran"));
}

TEST_F(ServedRunTest, KilledDuringTheDownloadTheNextRunCompletesTheUpdate) {
    // The scripts bundle is served slowly: half of it, then nothing while `hold` is on.
    auto bytes = std::make_shared<std::string>(base::ReadFile(Served("scripts.bundle")).value_or(""));
    ASSERT_FALSE(bytes->empty());
    std::atomic<bool> hold{true};
    std::atomic<size_t> sent{0};
    server_ = std::make_unique<content::server::ContentServer>(dir_ / "v2" / "server");
    server_->SetRequestLogging(false);
    server_->http().Get(
        "/dev/scripts.bundle", [&, bytes](const httplib::Request& req, httplib::Response& res) {
            if (!hold) {
                server_->ServeFileAt("/scripts.bundle", req, res);
                return;
            }
            res.set_content_provider(bytes->size(), "application/octet-stream",
                                     [&, bytes](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= bytes->size() / 2) {
                                             std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                             return static_cast<bool>(hold);
                                         }
                                         const size_t n = bytes->size() / 2 - offset;
                                         if (!sink.write(bytes->data() + offset, n)) return false;
                                         sent += n;
                                         return true;
                                     });
        });
    ASSERT_TRUE(content::server::AddLookupRoute(*server_, {}));
    ASSERT_TRUE(server_->Bind("127.0.0.1", 0));
    server_->Start();

    pid_t child = Spawn({"--yes", "--seconds", "60", "--content", server_->BaseUrl()});
    ASSERT_GT(child, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sent == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(sent.load(), 0u) << base::ReadFile(dir_ / "err").value_or("");
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    hold = false;

    Outcome o = Run("--yes --seconds 10 --content " + server_->BaseUrl());
    ASSERT_EQ(o.code, 0) << o.out << o.err;
    EXPECT_THAT(o.err, HasSubstr("Main: Init, content version 2"));
    // Every bundle the cache counts as present is whole: its bytes match its hash.
    const fs::path cache = dir_ / "data" / "PersistentData" / "ContentCache";
    size_t checked = 0;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(cache, ec)) {
        if (entry.path().filename() != "__data") continue;
        ++checked;
        EXPECT_EQ(base::Md5FileHex(entry.path()).value_or(""), entry.path().parent_path().filename().string())
            << entry.path();
    }
    EXPECT_GT(checked, 0u);
}

}  // namespace
