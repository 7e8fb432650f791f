// bvconv's FILE arguments: --text, --extract and --field on files in turn,
// and --in-place, which must leave every original whole whatever happens.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "support/process.h"

namespace bvconv_test {
namespace {

using namespace std::string_literals;

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(TextFiles, EachFileIsATextOfItsOwnInOrder) {
    Folder folder;
    // "av" ends the first file and "170001" starts the last: no id spans them.
    const std::string a = folder.write("a.md", "see av170001 and av");
    const std::string b = folder.write("b.md", "170001 BV17x411w7KC\n");
    const Result result = run_with({"--text", a, "-", b, "--", "-"}, "stdin BV1xx411c7mD\n");
    EXPECT_EQ(result.out, "see BV17x411w7KC and avstdin av2\n170001 av170001\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
}

// Every mode that reads FILEs reports a bad one by name and still does the
// others.
TEST(TextFiles, AFileThatFailsIsNamedAndTheOthersAreDone) {
    Folder folder;
    const std::string good = folder.write("good", "av170001\n");
    const std::string sub = folder / "sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    struct Bad {
        std::string path;
        std::string message;
    };
    const Bad bad[] = {
        {folder / "missing", "cannot open: No such file or directory"},
        {sub, "is a directory"},
    };
    struct Mode {
        std::vector<std::string> args;
        std::string out;  // for one good file
    };
    const Mode modes[] = {
        {{"--text"}, "BV17x411w7KC\n"},
        {{"--extract"}, "AV170001\n"},
        {{"--field=1"}, "BV17x411w7KC\n"},
        {{"-i"}, ""},
    };
    for (const Mode& mode : modes) {
        for (const Bad& b : bad) {
            SCOPED_TRACE(mode.args[0] + " " + b.path);
            folder.write("good", "av170001\n");
            const Result result = run_with(with(mode.args, {good, b.path, good}), "");
            if (mode.args[0] == "-i") {
                EXPECT_EQ(folder.read("good"), "BV17x411w7KC\n");
                EXPECT_EQ(result.err, "bvconv: " + b.path + ": " +
                                          (b.path == sub ? "cannot rewrite: Is a directory" : b.message) + "\n");
            } else {
                EXPECT_EQ(result.out, mode.out + mode.out);
                EXPECT_EQ(result.err, "bvconv: " + b.path + ": " + b.message + "\n");
            }
            EXPECT_EQ(result.exit_status, 1);
        }
    }
}

TEST(TextFiles, AFileThatIsTheOutputIsRefused) {
    for (const char* option : {"--text", "--extract", "--field=1"}) {
        SCOPED_TRACE(option);
        Folder folder;
        const std::string other = folder.write("other", "av170001\n");
        const std::string out = folder.write("out", "av170001\n");
        Launch launch;
        launch.argv = {option, out, other};
        launch.output = Output::file;
        launch.output_file = out;
        launch.time_limit = 20;
        const Result result = run_bvconv(launch);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.err, "bvconv: " + out + ": is the file standard output writes to\n");
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_NE(folder.read("out"), "av170001\n");  // the other file's result was written
    }
}

#ifdef BVCONV_IO_SHIM
TEST(TextFiles, AReadErrorNamesTheFileAndItsLine) {
    Folder folder;
    const std::string big = folder.write("big", std::string(300000, 'x') + "\nav170001\n");
    const std::string small = folder.write("small", "av170001\n");
    Launch launch;
    launch.argv = {"--text", big, small};
    launch.env = {
        {"LD_PRELOAD", BVCONV_IO_SHIM}, {"BVCONV_SHIM_FILE_READS", "1"}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    const Result result = run_bvconv(launch);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
              "bvconv: " + big + ": line 1: cannot read the input: Input/output error");
    EXPECT_EQ(result.exit_status, 1);
}

// A read that fails later in a file of many blocks (read by several threads
// at once): the output is exactly the conversion of the lines before the
// line the message names, whichever read failed.
TEST(TextFiles, AReadErrorLaterOnStopsRightBeforeTheLineItNames) {
    std::string text;
    for (int i = 0; text.size() < 1000000; ++i)
        text += "line " + std::to_string(i) + " see av" + std::to_string(170001 + i) + " and more words\n";
    const Folder folder;
    const std::string file = folder.write("text", text);
    for (const char* reads : {"1", "3", "6"}) {
        SCOPED_TRACE(reads);
        Launch launch;
        launch.argv = {"--text", file};
        launch.env = {{"LD_PRELOAD", BVCONV_IO_SHIM},
                      {"BVCONV_SHIM_FILE_READS", reads},
                      {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
        const Result result = run_bvconv(launch);
        const std::string start = "bvconv: " + file + ": line ";
        ASSERT_TRUE(result.err.starts_with(start)) << result.err;
        ASSERT_TRUE(result.err.ends_with(": cannot read the input: Input/output error\n")) << result.err;
        const auto line = std::stoul(result.err.substr(start.size()));
        ASSERT_GT(line, 0U);
        std::size_t before = 0;  // where that line starts
        for (unsigned long l = 1; l < line; ++l) before = text.find('\n', before) + 1;
        EXPECT_TRUE(result.out == run_with({"--text"}, text.substr(0, before)).out);
        EXPECT_EQ(result.exit_status, 1);
    }
}

// A read that gives some bytes and then fails (a bad sector at byte N),
// from a file of many blocks, in line and text mode: what comes out, and
// the message, are those of one pass (here with messages in the output,
// which a file is never cut for), wherever N is.
TEST(TextFiles, AReadThatFailsPartWayGivesWhatOnePassGives) {
    std::string text;
    for (int i = 0; text.size() < 600000; ++i)
        text += "line " + std::to_string(i) + " av" + std::to_string(170001 + i) + (i % 7 == 0 ? " bad\n" : "\n");
    const Folder folder;
    const std::string file = folder.write("text", text);
    for (const char* bad_place : {"3000", "131071", "131080", "262150", "500001"}) {
        for (const char* mode : {"--text", "--to=bv"}) {
            SCOPED_TRACE(std::string(mode) + " " + bad_place);
            const std::vector<std::pair<std::string, std::string>> env = {{"LD_PRELOAD", BVCONV_IO_SHIM},
                                                                          {"BVCONV_SHIM_FAIL_AT", bad_place},
                                                                          {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
            // The program itself, not a shell: under an emulator the
            // preloaded library is the emulated program's, not a shell's.
            Launch cut;
            cut.argv = {mode};
            cut.input_file = file;
            cut.env = env;
            const Result result = run_bvconv(cut);
            Launch one_pass = cut;
            one_pass.errors_to_output = true;
            const Result expected = run_bvconv(one_pass);
            EXPECT_NE(expected.out.find("cannot read the input: Input/output error"), std::string::npos);
            // One pass's messages stand in its output where they were said
            // (the text holds no "bvconv: "): each up to its line end.
            std::string expected_out, expected_err;
            for (std::size_t at = 0; at < expected.out.size();) {
                const std::size_t message = std::min(expected.out.find("bvconv: ", at), expected.out.size());
                expected_out += expected.out.substr(at, message - at);
                if (message == expected.out.size()) break;
                const std::size_t end = expected.out.find('\n', message) + 1;
                expected_err += expected.out.substr(message, end - message);
                at = end;
            }
            EXPECT_TRUE(result.out == expected_out) << result.out.size() << " bytes, not " << expected_out.size();
            EXPECT_EQ(result.err, expected_err);
            EXPECT_EQ(result.exit_status, expected.exit_status);
        }
    }
}
#endif

// --in-place ---------------------------------------------------------------

struct stat status_of(const std::string& path) {
    struct stat s {};
    EXPECT_EQ(lstat(path.c_str(), &s), 0) << path;
    return s;
}

TEST(InPlace, RewritesEachFileAsTextModeWould) {
    struct Case {
        std::vector<std::string> options;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {{"-i"}, "视频BV17x411w7KC很好\r\nav11\0x"s, "视频av170001很好\r\nBV1xx411c7mr\0x"s},
        {{"--in-place", "--to=bv"}, "BV17x411w7KC av170001", "BV17x411w7KC BV17x411w7KC"},
        {{"-i", "--to=av"}, "BV17x411w7KC av170001\n", "av170001 av170001\n"},
        {{"--text", "-i", "--to=av"}, "BV17x411w7KC\n", "av170001\n"},
        {{"-i", "--encoding=gbk"},
         "\xd6\xd0"
         "av170001\n",
         "\xd6\xd0"
         "BV17x411w7KC\n"},
        {{"-i"}, std::string(200000, 'z') + " av170001", std::string(200000, 'z') + " BV17x411w7KC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.back() + " " + c.before.substr(0, 30));
        Folder folder;
        const std::string file = folder.write("notes.md", c.before);
        ASSERT_EQ(chmod(file.c_str(), 0641), 0);
        const Result result = run_with(with(c.options, {file}), "");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_TRUE(folder.read("notes.md") == c.after);
        EXPECT_EQ(status_of(file).st_mode & 07777, 0641u);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"notes.md"});
    }
}

TEST(InPlace, AFileWithNothingToConvertIsNotWritten) {
    struct Case {
        std::vector<std::string> options;
        std::string content;
    };
    const Case cases[] = {
        {{"-i"}, ""},
        {{"-i"}, "no ids, AV1 av01 170001 BV1FFFFFFFFF\n"},
        {{"-i"}, "player.html?bvid=BV17x411w7KC"},  // kept there whatever the target
        {{"-i", "--to=bv"}, "BV17x411w7KC"},
        {{"-i", "--to=av"}, "av170001 ?bvid=BV17x411w7KC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.back() + " " + c.content);
        Folder folder;
        const std::string file = folder.write("f", c.content);
        const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old_times, 0), 0);
        const ino_t inode = status_of(file).st_ino;
        const Result result = run_with(with(c.options, {file}), "");
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(status_of(file).st_mtim.tv_sec, 1000000000);
        EXPECT_EQ(status_of(file).st_ino, inode);
        EXPECT_EQ(folder.read("f"), c.content);
    }
}

TEST(InPlace, ASymbolicLinkStaysALinkToTheRewrittenFile) {
    Folder folder;
    ASSERT_EQ(mkdir((folder / "real").c_str(), 0755), 0);
    folder.write("real/f", "av170001\n");
    ASSERT_EQ(symlink("real/f", (folder / "link").c_str()), 0);
    const Result result = run_with({"-i", folder / "link"}, "");
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_TRUE(S_ISLNK(status_of(folder / "link").st_mode));
    EXPECT_EQ(folder.read("real/f"), "BV17x411w7KC\n");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"link", "real"}));
}

// Converting twice would turn each id back.
TEST(InPlace, AFileNamedTwiceIsRewrittenOnce) {
    Folder folder;
    const std::string file = folder.write("f", "av170001\n");
    ASSERT_EQ(link(file.c_str(), (folder / "hard").c_str()), 0);
    ASSERT_EQ(symlink("f", (folder / "soft").c_str()), 0);
    const Result result = run_with({"-i", file, folder / "hard", folder / "soft", file}, "");
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(folder.read("f"), "BV17x411w7KC\n");
    // The hard link still held the old text, and is rewritten in its turn.
    EXPECT_EQ(folder.read("hard"), "BV17x411w7KC\n");
}

// Names up to the longest a file system takes (255 bytes), where the hidden
// name of the new file, ".NAME.bvconv-PID-N", would be longer.
std::vector<std::string> longest_names() {
    std::string chinese_80, chinese_84;
    for (int i = 0; i < 84; ++i) (i < 80 ? chinese_80 : chinese_84) += "中";
    return {chinese_80 + ".md", chinese_80 + chinese_84 + ".md", std::string(255, 'n'), std::string(246, 'n')};
}

TEST(InPlace, AFileWithTheLongestNameIsRewritten) {
    for (const std::string& name : longest_names()) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        Folder folder;
        const std::string file = folder.write(name, "av170001\n");
        const Result result = run_with({"-i", file}, "");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(folder.read(name), "BV17x411w7KC\n");
        EXPECT_EQ(folder.names(), std::vector<std::string>{name});
    }
}

// Runs bvconv with these arguments where /proc is an empty folder, as in a
// chroot or a minimal container: in a mount namespace of its own (and a
// user namespace when not root). Nothing where that cannot be made here, or
// bvconv cannot start without /proc (a sanitizer's runtime reads it).
std::optional<Result> run_without_proc(const std::vector<std::string>& args) {
    Launch launch;
    launch.argv = {"unshare", geteuid() == 0 ? "--mount" : "--map-root-user",
                   "--mount", "sh",
                   "-c",      "mount -t tmpfs tmpfs /proc && test ! -e /proc/self && exec \"$0\" \"$@\"",
                   program()};
    Launch probe = launch;
    probe.argv.push_back("--version");
    if (testing_support::run(probe).exit_status != 0) return std::nullopt;
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    return testing_support::run(launch);
}

TEST(InPlace, WithoutProcTheNewFileHasANameFromTheStart) {
    std::vector<std::string> names = longest_names();
    names.insert(names.begin(), "notes.md");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Folder folder;
        const std::string file = folder.write(name, "av170001\n");
        const std::optional<Result> result = run_without_proc({"-i", file});
        if (!result)
            GTEST_SKIP() << "no mount namespace without /proc here (unshare and mount refused), "
                            "or bvconv cannot start without /proc";
        EXPECT_EQ(result->err, "");
        EXPECT_EQ(result->exit_status, 0);
        EXPECT_EQ(folder.read(name), "BV17x411w7KC\n");
        EXPECT_EQ(folder.names(), std::vector<std::string>{name});
    }
}

TEST(InPlace, WhatCannotBeRewrittenIsRefusedAndTheOthersAreDone) {
    Folder folder;
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
    struct Case {
        std::string name;
        std::string message;
    };
    const Case cases[] = {
        {"-", "standard input cannot be rewritten in place (a file named - is ./-)"},
        {folder / "fifo", "not a regular file: only a file can be rewritten in place"},
        {"/dev/null", "not a regular file: only a file can be rewritten in place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("f", "av170001\n");
        Launch launch;
        launch.argv = {"-i", c.name, folder / "f"};
        launch.time_limit = 20;
        const Result result = run_bvconv(launch);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.err, "bvconv: " + c.name + ": " + c.message + "\n");
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(folder.read("f"), "BV17x411w7KC\n");
    }
    // A file named "-" is reached as ./-.
    folder.write("-", "av170001\n");
    Launch dash;
    dash.argv = {"-i", folder / "-"};
    EXPECT_EQ(run_bvconv(dash).exit_status, 0);
    EXPECT_EQ(folder.read("-"), "BV17x411w7KC\n");
}

// Runs bvconv with these arguments as nobody when run as root, for whom
// every file is readable and every folder writable.
Result run_unprivileged(const std::vector<std::string>& args) {
    Launch launch;
    launch.argv = args;
    if (geteuid() != 0) return run_bvconv(launch);
    launch.argv.insert(launch.argv.begin(),
                       {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program()});
    return testing_support::run(launch);
}

bool can_be_unprivileged() { return geteuid() != 0 || access("/usr/bin/setpriv", X_OK) == 0; }

TEST(TextFiles, AnUnreadableFileIsNamedAndTheOthersAreDone) {
    if (!can_be_unprivileged()) GTEST_SKIP() << "root, and no setpriv to be someone else";
    Folder folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    const std::string secret = folder.write("secret", "av170001\n");
    const std::string open = folder.write("open", "av170001\n");
    ASSERT_EQ(chmod(secret.c_str(), 0), 0);
    ASSERT_EQ(chmod(open.c_str(), 0644), 0);
    for (const char* option : {"--text", "-o", "--field=1"}) {
        SCOPED_TRACE(option);
        const Result result = run_unprivileged({option, secret, open});
        EXPECT_EQ(result.err, "bvconv: " + secret + ": cannot open: Permission denied\n");
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_NE(result.out, "");
    }
    const Result in_place = run_unprivileged({"-i", secret});
    EXPECT_EQ(in_place.err, "bvconv: " + secret + ": cannot open: Permission denied\n");
    EXPECT_EQ(in_place.exit_status, 1);
}

TEST(InPlace, AFolderItCannotWriteInLeavesTheFile) {
    Folder folder;
    const std::string file = folder.write("f", "av170001\n");
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
    if (!can_be_unprivileged()) GTEST_SKIP() << "root, and no setpriv to be someone else";
    const Result result = run_unprivileged({"-i", file});
    EXPECT_EQ(result.err, "bvconv: " + file + ": cannot create a file in " + folder.path() + ": Permission denied\n");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(folder.read("f"), "av170001\n");
}

// Files nobody may write, in a folder nobody may write in. Root's file,
// rewritten by nobody, can only be nobody's: it is still rewritten and
// bvconv says who owns it now; the group is kept where nobody is in it, and
// set-user-ID (set-group-ID) goes with the owner (group) not kept. Nobody's
// own file keeps all its mode.
TEST(InPlace, AnOwnerThatCannotBeKeptIsNamed) {
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root (and setpriv) to make a file of another user's and rewrite it as nobody";
    const auto user_name = [](uid_t id) { return std::string(getpwuid(id)->pw_name); };
    const auto group_name = [](gid_t id) { return std::string(getgrgid(id)->gr_name); };
    const std::string root = user_name(0), nobody = user_name(65534);
    const std::string root_group = group_name(0), nogroup = group_name(65534);
    struct Case {
        uid_t owner;
        gid_t group;
        mode_t mode;
        std::string message;  // after "rewritten, but now owned by nobody:nogroup, not "
        mode_t mode_after;
    };
    const Case cases[] = {
        {0, 0, 0666, root + ":" + root_group, 0666},
        {0, 65534, 0666, root + ":" + nogroup, 0666},
        {0, 0, 06777, root + ":" + root_group, 0777},
        {0, 65534, 06777, root + ":" + nogroup, 02777},
        {65534, 65534, 06775, "", 06775},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.owner) + ":" + std::to_string(c.group) + " " + std::to_string(c.mode));
        Folder folder;
        ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
        const std::string file = folder.write("f", "av170001\n");
        ASSERT_EQ(chown(file.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        const Result result = run_unprivileged({"-i", file});
        EXPECT_EQ(result.err, c.message.empty()
                                  ? ""
                                  : "bvconv: " + file + ": rewritten, but now owned by " + nobody + ":" + nogroup +
                                        ", not " + c.message + " (only root can give a file to another user)\n");
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(folder.read("f"), "BV17x411w7KC\n");
        EXPECT_EQ(status_of(file).st_uid, 65534u);
        EXPECT_EQ(status_of(file).st_gid, 65534u);
        EXPECT_EQ(status_of(file).st_mode & 07777, c.mode_after);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"f"});
    }
    // Root keeps every owner, silently.
    Folder folder;
    const std::string file = folder.write("f", "av170001\n");
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(file.c_str(), 06640), 0);
    const Result result = run_with({"-i", file}, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(status_of(file).st_uid, 65534u);
    EXPECT_EQ(status_of(file).st_gid, 65534u);
    EXPECT_EQ(status_of(file).st_mode & 07777, 06640u);
}

// A text of `lines` lines of ids, or what it becomes.
std::string text_of_ids(std::size_t lines, bool converted = false) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i)
        text += converted ? "see BV17x411w7KC and av2 in the notes\n" : "see av170001 and BV1xx411c7mD in the notes\n";
    return text;
}

// A full disk and a file at its size limit fail the same write.
TEST(InPlace, AWriteThatFailsLeavesTheOriginalWholeAndNoNewFile) {
    Folder folder;
    const std::string original = text_of_ids(30000);
    const std::string big = folder.write("big", original);
    const std::string small = folder.write("small", "av170001\n");
    Launch launch;
    launch.argv = {"-i", big, small};
    launch.file_size_limit = 256 * 1024;
    const Result result = run_bvconv(launch);
    EXPECT_EQ(result.signal_number, 0);
    EXPECT_EQ(result.err, "bvconv: " + big + ": cannot write a file in " + folder.path() +
                              ", the file is unchanged: File too large\n");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(folder.read("big") == original);
    EXPECT_EQ(folder.read("small"), "BV17x411w7KC\n");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"big", "small"}));
}

TEST(InPlace, KilledHalfwayTheOriginalIsWholeAndNoNewFileIsLeft) {
    Folder folder;
    const std::string original = text_of_ids(1 << 20);
    const std::string converted = text_of_ids(1 << 20, true);
    const std::string file = folder.write("f", original);
    for (const int delay_ms : {0, 2, 10, 40, 150}) {
        for (const bool hard : {true, false}) {
            SCOPED_TRACE(std::to_string(delay_ms) + " ms, " + (hard ? "SIGKILL" : "SIGTERM"));
            Launch launch;
            launch.argv = {program(), "-i", file};
            testing_support::RunningProcess process(launch);
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            const Result result = process.end_with(hard ? SIGKILL : SIGTERM);
            const std::string now = folder.read("f");
            EXPECT_TRUE(now == original || now == converted) << now.size() << " bytes, exit " << result.exit_status;
            EXPECT_EQ(folder.names(), std::vector<std::string>{"f"});
            folder.write("f", original);
        }
    }
}

// `count` files of `lines` lines of ids each, named f000, f001, ...
std::vector<std::string> write_files(const Folder& folder, int count, std::size_t lines) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d", i);
        paths.push_back(folder.write(name, text_of_ids(lines)));
    }
    return paths;
}

// Files are rewritten in batches: killed at any moment, each file is as it
// was or wholly converted, and no new file is left (by SIGKILL, at most one
// in the instant between its getting a name and replacing the file). The
// moments are parts of the time a whole run takes here.
TEST(InPlace, KilledHalfwayThroughManyFilesEachIsWholeAndNoNewFileIsLeft) {
    Folder folder;
    const int count = 400;  // more than a batch
    const std::string original = text_of_ids(200);
    const std::string converted = text_of_ids(200, true);
    const auto start = [&] {
        const std::vector<std::string> files = write_files(folder, count, 200);
        Launch launch;
        launch.argv = {program(), "-i"};
        launch.argv.insert(launch.argv.end(), files.begin(), files.end());
        return std::make_unique<testing_support::RunningProcess>(launch);
    };
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(start()->finish().exit_status, 0);
    const auto whole_run = std::chrono::steady_clock::now() - began;
    for (const int percent : {0, 10, 30, 50, 70, 90}) {
        for (const bool hard : {true, false}) {
            SCOPED_TRACE(std::to_string(percent) + "% of a run, " + (hard ? "SIGKILL" : "SIGTERM"));
            const auto process = start();
            std::this_thread::sleep_for(whole_run * percent / 100);
            const Result result = process->end_with(hard ? SIGKILL : SIGTERM);
            int as_before = 0, left = 0;
            for (const std::string& name : folder.names()) {
                if (name[0] == '.') {
                    ++left;
                    continue;
                }
                const std::string now = folder.read(name);
                EXPECT_TRUE(now == original || now == converted) << name << ": " << now.size() << " bytes";
                as_before += now == original;
            }
            EXPECT_EQ(folder.names().size(), static_cast<std::size_t>(count + left));
            EXPECT_LE(left, hard ? 1 : 0);
            std::printf("killed at %d%% of a run: %d of %d files as before, signal %d\n", percent, as_before, count,
                        result.signal_number);
            for (const std::string& name : folder.names())
                if (name[0] == '.') std::remove((folder / name).c_str());
        }
    }
}

// Each new file of a batch is open until the batch is done: with few
// descriptors to open, batches are cut short, and every file is still done.
TEST(InPlace, WithFewDescriptorsEveryFileIsRewritten) {
    Folder folder;
    const std::vector<std::string> files = write_files(folder, 300, 2);
    std::string command = "ulimit -n 12 && exec \"$0\" -i";
    for (const std::string& file : files) command += " '" + file + "'";
    Launch launch;
    launch.argv = {"/bin/sh", "-c", command, program()};
    const Result result = testing_support::run(launch);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
    for (const std::string& file : files)
        EXPECT_EQ(folder.read(file.substr(folder.path().size() + 1)), text_of_ids(2, true));
    EXPECT_EQ(folder.names().size(), files.size());
}

#ifdef BVCONV_IO_SHIM
TEST(InPlace, AReadErrorLeavesTheOriginalWholeAndNoNewFile) {
    Folder folder;
    const std::string original = "see av170001\n" + std::string(500000, 'x') + "\nav170001\n";
    const std::string file = folder.write("f", original);
    for (const char* reads : {"1", "2"}) {  // while looking for ids, or while rewriting
        SCOPED_TRACE(reads);
        Launch launch;
        launch.argv = {"-i", file};
        launch.env = {{"LD_PRELOAD", BVCONV_IO_SHIM},
                      {"BVCONV_SHIM_FILE_READS", reads},
                      {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
        const Result result = run_bvconv(launch);
        EXPECT_NE(result.err.find("Input/output error"), std::string::npos) << result.err;
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_TRUE(folder.read("f") == original);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"f"});
    }
}

// Another program writes to the file, or puts another file in its place,
// while bvconv waits for the disk: what it wrote stays, the new file is
// removed, bvconv says so and the other files are still done.
TEST(InPlace, AFileChangedWhileItIsRewrittenIsLeftAsItIs) {
    Folder folder;
    const std::string file = folder / "notes.md";
    const std::string times = folder / "times";
    struct Case {
        std::string what;
        std::string command;  // run at bvconv's first flush
        std::string after;
    };
    const Case cases[] = {
        {"appended to", "echo 'more av170001' >>'" + file + "'", "av170001\nmore av170001\n"},
        {"written over, its times put back",
         "touch -r '" + file + "' '" + times + "' && printf av170002 | dd of='" + file +
             "' conv=notrunc status=none && touch -r '" + times + "' '" + file + "' && rm '" + times + "'",
         "av170002\n"},
        {"replaced", "printf 'av170002\\n' >'" + file + ".new' && mv '" + file + ".new' '" + file + "'", "av170002\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("notes.md", "av170001\n");
        folder.write("other.md", "av170001\n");
        Launch launch;
        launch.argv = {"-i", file, folder / "other.md"};
        launch.env = {{"LD_PRELOAD", BVCONV_IO_SHIM},
                      {"BVCONV_SHIM_AT_FLUSH", c.command},
                      {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
        const Result result = run_bvconv(launch);
        EXPECT_EQ(result.err, "bvconv: " + file + ": changed while being rewritten: left as it is, run bvconv again\n");
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(folder.read("notes.md"), c.after);
        EXPECT_EQ(folder.read("other.md"), "BV17x411w7KC\n");
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"notes.md", "other.md"}));
    }
}

// The disk is flushed once for a batch of new files, not once for each file
// and again for its folder (1,200 flushes for 600 files in one folder): on a
// file system that is flushed as a whole (tmpfs), a batch of hundreds of
// files takes one flush of its files and one of the folder.
TEST(InPlace, ManyFilesAreFlushedTogether) {
    if (access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no /dev/shm to write in";
    Folder folder("/dev/shm");
    const std::vector<std::string> files = write_files(folder, 600, 2);
    Launch launch;
    launch.argv = {"-i"};
    launch.argv.insert(launch.argv.end(), files.begin(), files.end());
    launch.env = {{"LD_PRELOAD", BVCONV_IO_SHIM},
                  {"BVCONV_SHIM_COUNT_FLUSHES", folder / "flushes"},
                  {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    const Result result = run_bvconv(launch);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(folder.read("f599"), text_of_ids(2, true));
    const int flushes = std::stoi(folder.read("flushes"));
    EXPECT_GE(flushes, 2);
    EXPECT_LE(flushes, 12);
}

// Where a flush fails, the file is reported and left as it was, and the
// others of its batch still replace theirs: the flush of all fails, then
// each file is flushed by itself to tell which.
TEST(InPlace, AFileWhoseFlushFailsIsLeftAndTheOthersAreDone) {
    Folder folder;
    const std::vector<std::string> files = write_files(folder, 3, 2);
    Launch launch;
    launch.argv = {"-i", files[0], files[1], files[2]};
    launch.env = {{"LD_PRELOAD", BVCONV_IO_SHIM},
                  {"BVCONV_SHIM_FAILED_FLUSH", "2"},
                  {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    const Result result = run_bvconv(launch);
    EXPECT_EQ(result.err, "bvconv: " + files[1] + ": cannot replace the file, it is unchanged: Input/output error\n");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(folder.read("f000"), text_of_ids(2, true));
    EXPECT_EQ(folder.read("f001"), text_of_ids(2));
    EXPECT_EQ(folder.read("f002"), text_of_ids(2, true));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"f000", "f001", "f002"}));
}
#endif

}  // namespace
}  // namespace bvconv_test
