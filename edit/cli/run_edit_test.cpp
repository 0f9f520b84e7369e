/*
 * Runs whole commands through runEdit and checks the exit status, the text printed and the files
 * left behind. Tests that write files work inside a scratch directory of their own, so short
 * relative names do and names() lists all that a run left. Full disks, failed commits and
 * unreadable inputs come from a FaultyDisk passed to runEdit, while other failures use real
 * directories placed where a file is expected. Reasons in the system's words are checked through
 * saysReason, as they differ between platforms; the program's own words are compared as they
 * stand.
 */
#include "edit/cli/run_edit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "platform/file.h"
#include "tests/support.h"

namespace edit {
namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t MIB = 1024 * 1024;

// Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
// cannot be opened gives an empty string.
std::string read(const fs::path& path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

// Sorted because a directory is listed in no particular order. Subdirectories are included, and so
// is any temporary file an edit forgot, which is what the comparisons are meant to catch.
std::vector<std::string> names() {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(".")) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A recorder's recording of `bytes` bytes of data after its 44-byte header, no auxi.
std::string recorded(std::size_t bytes) {
    std::string file = testing_support::recorderHeader(static_cast<std::uint32_t>(bytes));
    for (std::size_t i = 0; i < bytes; ++i) {
        // i * 13 alone repeats every 256 bytes, so i / 4096 shifts the pattern by one for each 4
        // KiB: byte 0 is 0, but byte 4096 is 53248 + 1, which is 1 modulo 256. A block copied from
        // the wrong place nearby therefore shows. The whole pattern starts again after 1 MiB.
        file += static_cast<char>(i * 13 + i / 4096);
    }
    return file;
}

TEST(RunEdit, AFailedOutputLeavesNothingAndEndsTheEdit) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        // Bytes the disk takes before it is full, counted over all the outputs of a run. For the
        // split, 12 MiB hold the first part of 8 MiB but not the second, so one part stays. For
        // the import, they are less than the 20 MiB of data.
        std::uint64_t room;
        bool commitFails;
        std::string said;                // the run's last line, up to the reason
        const char* reason;              // on POSIX
        std::vector<std::string> after;  // what the folder then holds
    } cases[] = {
        {"the disk fills during the second part of a split",
         {"split", "rec.wav", "--size", "8M"},
         12 * MIB,
         false,
         "rec.part2.wav: could not be written: ",
         "No space left on device",
         {"rec.part1.wav", "rec.wav"}},
        {"the flush and rename of a cut fail",
         {"cut", "rec.wav", "1", "end"},
         std::numeric_limits<std::uint64_t>::max(),
         true,
         "rec.cut.wav: could not be written: ",
         "Input/output error",
         {"rec.wav"}},
        {"the disk fills during an extract",
         {"extract", "rec.wav", "--offset", "0", "--width", "40k"},
         100 * 1024,
         false,
         "rec.channel1.wav: could not be written: ",
         "No space left on device",
         {"rec.wav"}},
        {"the disk fills during a demod",
         {"demod", "rec.wav", "--offset", "0", "--mode", "fm"},
         64 * 1024,
         false,
         "rec.channel1.fm.wav: could not be written: ",
         "No space left on device",
         {"rec.wav"}},
        {"the disk fills during an export",
         {"export", "rec.wav", "--type", "cs8", "-o", "rec.cs8"},
         MIB,
         false,
         "rec.cs8: could not be written: ",
         "No space left on device",
         {"rec.wav"}},
        {"the disk fills during an import",
         {"import", "rec.wav", "--freq", "137.5M"},
         12 * MIB,
         false,
         "rec.imported.wav: could not be written: ",
         "No space left on device",
         {"rec.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::ScratchDirectory scratch;
        testing_support::InDirectory inside(scratch.path());
        const std::string original = recorded(20 * MIB);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before runEdit opens it. It does not go through the faulty disk and takes nothing from
        // its room.
        std::ofstream("rec.wav", std::ios::binary) << original;
        // Made anew for each case, because a run uses up the room.
        testing_support::FaultyDisk disk(c.room, c.commitFails);
        std::ostringstream out;
        EXPECT_EQ(runEdit(c.arguments, out, disk), EXIT_NOT_WRITTEN);
        EXPECT_TRUE(
            testing_support::saysReason(out.str(), c.said, c.reason, "; nothing of it is left\n"));
        // Looks at the end of everything printed: after the failure no further line may follow,
        // such as one for a third part.
        EXPECT_TRUE(out.str().ends_with("; nothing of it is left\n")) << out.str();
        EXPECT_EQ(names(), c.after) << "a temporary file or a part was left";
        EXPECT_TRUE(testing_support::sameBytes(read("rec.wav"), original));
        // Only the split finishes a part before it fails. Here (8388608 - 44) / 4 is 2097141
        // frames without remainder, so the part is exactly 8 MiB with its header.
        if (fs::exists("rec.part1.wav")) {
            // The part before the failure is whole: 8 MiB less its header, in whole frames.
            EXPECT_EQ(fs::file_size("rec.part1.wav"), 44 + (8 * MIB - 44) / 4 * 4);
        }
    }
}

// A SigMF pair whose metadata cannot be written leaves neither file: no data without the
// metadata that names it, nor metadata without its data.
TEST(RunEdit, AnExportedPairIsWholeOrNotThere) {
    testing_support::ScratchDirectory scratch;
    testing_support::InDirectory inside(scratch.path());
    const std::string original = recorded(4 * MIB);
    std::ofstream("rec.wav", std::ios::binary) << original;
    // 1 MiB is too little for the 4 MiB of samples, so the data file fails. 4 MiB take the samples
    // to the last byte, as that file has no header, and leave nothing for the metadata.
    for (std::uint64_t room : {std::uint64_t{MIB}, std::uint64_t{4 * MIB}}) {
        SCOPED_TRACE(room == MIB ? "the data fails" : "the metadata fails");
        testing_support::FaultyDisk disk(room, false);
        std::ostringstream out;
        EXPECT_EQ(runEdit({"export", "rec.wav", "--sigmf"}, out, disk), EXIT_NOT_WRITTEN);
        const std::string failed = room == MIB ? "rec.sigmf-data: could not be written: "
                                               : "rec.sigmf-meta: could not be written: ";
        // The two endings differ because a metadata failure also takes away the data file, which
        // had already fitted on the disk.
        EXPECT_TRUE(testing_support::saysReason(
            out.str(), failed, "No space left on device",
            room == MIB ? "; nothing of it is left\n" : "; nothing of the pair is left\n"))
            << out.str();
        // The same list for both rooms: whichever half fails, neither file of the pair remains.
        EXPECT_EQ(names(), (std::vector<std::string>{"rec.wav"}));
        EXPECT_TRUE(testing_support::sameBytes(read("rec.wav"), original));
    }
}

TEST(RunEdit, AnOutputNamedAsAnInputIsRefused) {
    testing_support::ScratchDirectory scratch;
    testing_support::InDirectory inside(scratch.path());
    // The two recordings differ in length, so b.wav overwritten by the join would not compare
    // equal below.
    const std::string a = recorded(4000);
    const std::string b = recorded(400);
    std::ofstream("a.wav", std::ios::binary) << a;
    std::ofstream("b.wav", std::ios::binary) << b;
    std::ostringstream out;
    // The output is the second input, not the first, so the check has to go through all the
    // inputs. It needs no --replace to get this far, since -o names the output outright.
    EXPECT_EQ(runEdit({"join", "-o", "b.wav", "a.wav", "b.wav"}, out), EXIT_NOT_WRITTEN);
    EXPECT_EQ(out.str(), "b.wav: not written: the name leads to an input\n");
    EXPECT_EQ(read("b.wav"), b);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST(RunEdit, AWrongCommandLineSaysWhyAndHowToUseIt) {
    // No files are made for these cases. A missing input would end in EXIT_NOT_WRITTEN, so
    // EXIT_WRONG_COMMAND also shows that the line was refused before anything was opened.
    struct Case {
        std::vector<std::string> arguments;
        const char* why;
    } cases[] = {
        {{}, "a verb is needed"},
        {{"trim", "a.wav"}, "unknown verb trim"},
        {{"cut", "a.wav", "1"}, "cut needs FILE FROM TO"},
        {{"cut", "a.wav", "1", "2", "3"}, "too many operands for cut: 3"},
        {{"cut", "a.wav", "1.5.2", "2"}, "not a time to cut from: 1.5.2"},
        {{"cut", "a.wav", "1", "soon"}, "not a time to cut to: soon"},
        {{"cut", "a.wav", "-o", "x.wav", "1", "2", "-o", "y.wav"}, "-o is given twice"},
        {{"cut", "a.wav", "1", "2", "--size", "4G"}, "cut takes no option --size"},
        {{"join", "a.wav", "b.wav"}, "join needs -o OUT"},
        {{"join", "-o", "x.wav", "a.wav"}, "join needs two files or more"},
        {{"split", "a.wav"}, "split needs one of --size SIZE and --every SECONDS"},
        {{"split", "a.wav", "--size", "4G", "--every", "60"},
         "split needs one of --size SIZE and --every SECONDS"},
        {{"split", "a.wav", "--size", "4 GB"}, "not a size: 4 GB"},
        {{"split", "a.wav", "--every", "1m"}, "not a number of seconds: 1m"},
        {{"plain", "a.wav", "--size"}, "--size needs a value"},
        {{"mend"}, "mend needs a file"},
        {{"mend", "--fix", "a.wav"}, "mend takes no option --fix"},
        {{"import", "a.raw", "--freq", "5m"}, "not a frequency of 1 to 4294967295 Hz: 5m"},
        {{"import", "a.raw", "--rate", "2G"}, "not a rate of 1 to 1073741823 Hz: 2G"},
        {{"import", "a.raw", "--freq", "145.5"},
         "not a frequency of whole hertz: 145.5 (145.5M is 145.5 MHz)"},
        {{"import", "a.raw", "--rate", "2.4"}, "not a rate of whole hertz: 2.4 (2.4M is 2.4 MHz)"},
        {{"import", "a.raw", "--start", "2026-12-22 17:36"},
         "not a time (YYYY-MM-DDTHH:MM:SS[.f]Z, or +HH:MM for Z): 2026-12-22 17:36"},
        {{"import", "a.raw", "--utc-offset", "+1"},
         "not an offset from UTC (+HH:MM or -HH:MM): +1"},
        {{"import", "a.raw", "--type", "cs12"}, "not a type of I/Q samples: cs12"},
        {{"import", "a.raw", "b.raw", "-o", "x.wav"}, "-o names one output, and there are 2 files"},
        // An option and its value as one word, as GNU programs take them.
        {{"plain", "a.wav", "--size=4 GB"}, "not a size: 4 GB"},
        {{"mend", "--replace=yes", "a.wav"}, "--replace takes no value"},
        {{"cut", "a.wav", "1", "2", "--size=4G"}, "cut takes no option --size"},
        {{"extract", "a.wav", "--width", "20k"}, "extract needs --centre FREQ or --offset HZ"},
        {{"extract", "a.wav", "--offset", "0"}, "extract needs --width HZ"},
        {{"extract", "a.wav", "--offset", "0", "--width", "wide"}, "not a width in hertz: wide"},
        {{"extract", "a.wav", "--offset", "10 k", "--width", "20k"},
         "not an offset in hertz: 10 k"},
        {{"extract", "a.wav", "--centre", "-1M", "--width", "20k"},
         "not a frequency of 1 to 4294967295 Hz: -1M"},
        {{"extract", "a.wav", "--offset", "0", "--width", "20k", "--rate", "0"},
         "not a rate of 1 to 1073741823 Hz: 0"},
        {{"extract", "a.wav", "--offset", "0", "--width", "20k", "--gain", "loud"},
         "not a gain in dB: loud"},
        {{"extract", "a.wav", "--offset", "0", "--width", "20k", "--threads", "0"},
         "not a number of threads: 0"},
        {{"extract", "a.wav", "--offset", "0", "--width", "20k", "--from", "soon"},
         "not a time to extract from: soon"},
        {{"extract", "a.wav", "--offset", "0", "--width", "20k", "--to", "later"},
         "not a time to extract to: later"},
        {{"extract", "a.wav", "--offset", "0", "--width", "20k", "--width", "30k"},
         "--width is given twice"},
        {{"help", "trim"}, "unknown verb trim"},
        {{"extract", "a.wav", "--offset", "0", "--width", "20k", "--doppler", "t.txt", "--site",
          "52.5,13.4,40,7"},
         "not a site LAT,LON[,ALT] (degrees north and east, metres): 52.5,13.4,40,7"},
        {{"extract", "a.wav", "--offset", "0", "--width", "20k", "--satellite", "ISS"},
         "--satellite goes with --doppler FILE"},
        {{"demod", "a.wav", "--offset", "0", "--mode", "fm", "--clock-offset", "2"},
         "--clock-offset goes with --doppler FILE"},
        {{"demod", "a.wav", "b.wav", "--offset", "0", "--mode", "fm"},
         "too many operands for demod: b.wav"},
        {{"extract", "a.wav", "b.wav", "--offset", "0", "--width", "20k"},
         "too many operands for extract: b.wav"},
        {{"export", "a.wav", "b.wav", "-o", "x.cs16"},
         "-o names one output, and there are 2 files"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        EXPECT_EQ(runEdit(c.arguments, out), EXIT_WRONG_COMMAND) << c.why;
        // A verb's own usage alone, and where its options are; without a verb, every verb's.
        const std::string verb = c.arguments.empty() ? "" : c.arguments[0];
        const std::string said = "capwav-edit: " + std::string(c.why) + "\n";
        // In these cases the first word has no row in the table: it is absent, unknown, or "help",
        // whose bad word is the second one. The usage is then that of all verbs, beginning with
        // cut.
        if (verb == "" || verb == "trim" || verb == "help") {
            EXPECT_TRUE(
                out.str().starts_with(said + "Usage: capwav-edit cut FILE FROM TO [-o OUT]\n"))
                << out.str();
            // Seven spaces are the width of "Usage: ", so this finds the line of a later verb in
            // the full list.
            EXPECT_NE(out.str().find("\n       capwav-edit export "), std::string::npos);
        } else {
            EXPECT_TRUE(out.str().starts_with(said + "Usage: capwav-edit " + verb + " "))
                << out.str();
            EXPECT_TRUE(
                out.str().ends_with("\nTry capwav-edit " + verb + " --help for its options.\n"))
                << out.str();
            // The same indentation must be absent here: it would mean that another verb's usage
            // line followed.
            EXPECT_EQ(out.str().find("\n       capwav-edit "), std::string::npos)
                << "one verb's usage, not every verb's: " << out.str();
        }
    }
    // The loop checks how the text begins and ends; this one case compares all of it, so nothing
    // can slip in between.
    std::ostringstream cut;
    runEdit({"cut", "a.wav", "1"}, cut);
    EXPECT_EQ(cut.str(),
              "capwav-edit: cut needs FILE FROM TO\nUsage: capwav-edit cut FILE FROM TO [-o OUT]\n"
              "Try capwav-edit cut --help for its options.\n");
    // "--" ends the options: a file may be named like one.
    std::ostringstream out;
    // The status tells the two readings apart: as an option, --fix would be a wrong command line,
    // as in the table above, but as a file name it gets as far as being opened.
    EXPECT_EQ(runEdit({"mend", "--", "--fix"}, out), EXIT_NOT_WRITTEN);
    EXPECT_TRUE(testing_support::saysReason(
        out.str(), "--fix: cannot be read: ", "No such file or directory"));
    // Even one named as the help is asked for.
    std::ostringstream named;
    // The search for --help has to stop at "--" as well, or this would print cut's help and
    // succeed.
    EXPECT_EQ(runEdit({"cut", "--", "--help", "0", "end"}, named), EXIT_NOT_WRITTEN);
    EXPECT_TRUE(testing_support::saysReason(
        named.str(), "--help: cannot be read: ", "No such file or directory"))
        << named.str();
}

// Every failure of the system's names its reason in the system's words, after what failed.
TEST(RunEdit, FailuresGiveTheSystemsReason) {
    // Used both in the argument and in the expected line, so the path is written in the platform's
    // own way and can be compared as text.
    const std::string separator(1, platform::directorySeparators().front());
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string unreadable;  // an input whose data cannot be read
        std::string before;      // the line up to the reason
        const char* reason;      // on POSIX
        // Chooses the comparison below: an exact one for the program's own words, saysReason for
        // the system's.
        bool ours;               // words of our own, the same on every platform
    } cases[] = {
        {"a missing input",
         {"cut", "nothere.wav", "0", "end"},
         "",
         "nothere.wav: cannot be read: ",
         "No such file or directory",
         false},
        {"a directory as an input",
         {"cut", "folder.wav", "0", "end"},
         "",
         "folder.wav: cannot be read: ",
         "not a regular file",
         true},
        {"an output in a folder that does not exist",
         {"cut", "a.wav", "0", "end", "-o", "nowhere" + separator + "x.wav"},
         "",
         "nowhere" + separator + "x.wav: could not be created: ",
         "No such file or directory",
         false},
        {"a join whose second input cannot be read",
         {"join", "-o", "x.wav", "a.wav", "b.wav"},
         "b.wav",
         "x.wav: not written: b.wav could not be read: ",
         "Input/output error",
         false},
        {"an input cut short during an extract",
         {"extract", "c.wav", "--offset", "0", "--width", "20k"},
         "",
         "c.channel1.wav: not written: c.wav could not be read: ",
         "it ended early",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::ScratchDirectory scratch;
        testing_support::InDirectory inside(scratch.path());
        std::ofstream("a.wav", std::ios::binary) << recorded(4000);
        std::ofstream("b.wav", std::ios::binary) << recorded(400);
        // 100000 frames, far more than the other two, for the case where the input ends during the
        // extract.
        std::ofstream("c.wav", std::ios::binary) << recorded(400'000);
        fs::create_directory("folder.wav");
        // Unlimited room and a commit that works, so the failures come from the inputs or the
        // paths. c.wav is the input cut short in each case, but only the extract reads it. An
        // empty `unreadable` is for the cases that need no such input.
        testing_support::FaultyDisk disk(std::numeric_limits<std::uint64_t>::max(), false,
                                         c.unreadable, "c.wav");
        std::ostringstream out;
        EXPECT_EQ(runEdit(c.arguments, out, disk), EXIT_NOT_WRITTEN);
        if (c.ours) {
            // The comparison covers the whole output, so no line may come before or after the
            // failure.
            EXPECT_EQ(out.str(), c.before + c.reason + "\n");
        } else {
            EXPECT_TRUE(testing_support::saysReason(out.str(), c.before, c.reason)) << out.str();
        }
        // One list serves all the cases, because none may leave an output or a temporary file,
        // whether it failed at opening, creating or reading.
        EXPECT_EQ(names(), (std::vector<std::string>{"a.wav", "b.wav", "c.wav", "folder.wav"}));
    }
}

// Each file is mended on its own: one that fails does not stop those after it.
TEST(RunEdit, AMendThatFailsLeavesTheOthersToBeMended) {
    testing_support::ScratchDirectory scratch;
    testing_support::InDirectory inside(scratch.path());
    // Headers whose data size was never written, over 400 bytes of data each.
    const std::string unsized = testing_support::recorderHeader(0) + std::string(400, '\x21');
    // The one that fails is in the middle, so there is a file before it and one after it to
    // compare.
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        std::ofstream(name, std::ios::binary) << unsized;
    }
    fs::create_directory("b.mended.wav");  // where the second one's output cannot go
    std::ostringstream out;
    // With --replace the name b.mended.wav, which exists, is not refused beforehand; the failure
    // comes when the output is to be created.
    EXPECT_EQ(runEdit({"mend", "a.wav", "b.wav", "c.wav", "--replace"}, out), EXIT_NOT_WRITTEN);
    // 400 bytes at 4 bytes a frame are 100 frames, counted from the data present, as the header
    // says 0.
    const std::string mended = ": no auxi, 100 frames, RIFF\n";
    EXPECT_TRUE(out.str().starts_with("a.mended.wav" + mended)) << out.str();
    EXPECT_TRUE(out.str().ends_with("c.mended.wav" + mended)) << out.str();
    // The leading line break shows that the failure has a line of its own after a.mended.wav's.
    EXPECT_TRUE(testing_support::saysReason(
        out.str(), "\nb.mended.wav: could not be created: ", "Is a directory"));
    // Compared with a header made for 400 bytes: the size is filled in and the data is unchanged.
    EXPECT_EQ(read("c.mended.wav"),
              testing_support::recorderHeader(400) + std::string(400, '\x21'));
    // One was written before the failure and one after it; equal bytes show that the failure left
    // no mark on the later file.
    EXPECT_EQ(read("a.mended.wav"), read("c.mended.wav"));
}

// A part that cannot be written ends the split there: it is the last one named, and no part
// after it is written beside the gap it leaves.
TEST(RunEdit, APartThatFailsEndsTheSplit) {
    testing_support::ScratchDirectory scratch;
    testing_support::InDirectory inside(scratch.path());
    std::ofstream("rec.wav", std::ios::binary) << recorded(4000);  // 4 parts of 1000 bytes
    fs::create_directory("rec.part2.wav");
    std::ostringstream out;
    // 1044 is the 44-byte header and 1000 bytes of data, so each part holds 250 frames. --replace
    // lets the taken name rec.part2.wav through to the writing, where the directory stops it.
    EXPECT_EQ(runEdit({"split", "rec.wav", "--size", "1044", "--replace"}, out), EXIT_NOT_WRITTEN);
    EXPECT_TRUE(out.str().starts_with("rec.part1.wav: no auxi, 250 frames, RIFF\n")) << out.str();
    EXPECT_TRUE(testing_support::saysReason(
        out.str(),
        "rec.part1.wav: no auxi, 250 frames, RIFF\nrec.part2.wav: could not be created: ",
        "Is a directory"))
        << out.str();
    // Parts 3 and 4 could have been written, as nothing stands in their way; they must not even be
    // mentioned.
    EXPECT_EQ(out.str().find("part3"), std::string::npos) << out.str();
    // rec.part2.wav in this list is the directory made above, not an output.
    EXPECT_EQ(names(), (std::vector<std::string>{"rec.part1.wav", "rec.part2.wav", "rec.wav"}));
}

TEST(RunEdit, LinesHelpAndProgress) {
    testing_support::ScratchDirectory scratch;
    testing_support::InDirectory inside(scratch.path());
    // Large enough for the copy to report progress on the way: 41943040 / 4 is 10485760 frames, of
    // which the cut takes 4000000, or 16000000 bytes.
    std::ofstream("rec.wav", std::ios::binary) << recorded(40 * MIB);
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal);
        std::ostringstream out;
        // The second round would otherwise be refused, because the default name is taken by the
        // first round's output. Removing a file that is not there, as in the first round, is no
        // error.
        std::filesystem::remove("rec.cut.wav");
        EXPECT_EQ(runEdit({"cut", "rec.wav", "1", "+2"}, out, platform::systemDisk(), terminal),
                  EXIT_WRITTEN);
        const std::string line = "rec.cut.wav: no auxi, 4000000 frames, RIFF\n";
        // ASSERT rather than EXPECT, as the checks below take this line to be present.
        ASSERT_TRUE(out.str().ends_with(line)) << out.str();
        // On a terminal the progress line is there while the copy goes, and cleared after it.
        EXPECT_EQ(out.str().find("\rrec.cut.wav:") != std::string::npos, terminal) << out.str();
        if (terminal) {
            // What follows the last carriage return is what stays visible. It must be the result
            // line alone, with no remains of the progress text before it.
            EXPECT_EQ(out.str().substr(out.str().rfind('\r') + 1), line);
        }
    }
    std::ostringstream help;
    EXPECT_EQ(runEdit({"--help"}, help), EXIT_WRITTEN);
    EXPECT_TRUE(help.str().starts_with("Usage: capwav-edit cut FILE FROM TO [-o OUT]\n"))
        << help.str();
    EXPECT_NE(help.str().find("Exit status"), std::string::npos);
    // A verb's own help, both ways: its usage alone, each option it takes, an example.
    for (const std::vector<std::string>& asked :
         {std::vector<std::string>{"extract", "a.wav", "--help"},
          std::vector<std::string>{"help", "extract"}}) {
        std::ostringstream verb;
        EXPECT_EQ(runEdit(asked, verb), EXIT_WRITTEN);
        EXPECT_TRUE(verb.str().starts_with("Usage: capwav-edit extract FILE (--centre FREQ"))
            << verb.str();
        // cut comes first in the full list, so its absence shows that only one verb's usage was
        // printed.
        EXPECT_EQ(verb.str().find("capwav-edit cut"), std::string::npos) << verb.str();
        for (const char* option : {"--centre FREQ", "--width HZ", "--gain DB", "--threads N"}) {
            // The line break and two spaces before the option, and the space after it, match its
            // entry in the list of options; the same words inside the usage line would not count.
            EXPECT_NE(verb.str().find(std::string("\n  ") + option + " "), std::string::npos)
                << option;
        }
        EXPECT_NE(verb.str().find("Example:\n  capwav-edit extract "), std::string::npos);
    }
    std::ostringstream version;
    // The extra word is ignored, because --version is answered from the first argument before
    // anything is parsed.
    EXPECT_EQ(runEdit({"--version", "anything"}, version), EXIT_WRITTEN);
    // The macro is a string literal, so the compiler joins the three pieces, and the printed line
    // is compared whole.
    EXPECT_EQ(version.str(), "capwav-edit " CAPWAV_VERSION "\n");
}

}  // namespace
}  // namespace edit
