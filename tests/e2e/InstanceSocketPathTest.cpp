/*
 * Checks where FindInstanceSocketPlace puts the single-instance socket for every kind of runtime
 * directory and fallback directory, each case built fresh under its own temporary directory. Each
 * case lays out a runtime directory and a fallback under a sticky, world-writable parent, then
 * calls the function from "/" under a chosen umask. It checks the returned path and fallback flag,
 * and the fallback directory's type, mode and owner afterwards. Cases that give a directory to
 * another user need root and are skipped otherwise.
 */
#include "discovery/client/gtk/InstanceSocketPath.h"
#include "E2eSupport.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Where the single-instance socket goes: the runtime directory only when it is private to the
// user, else the private fallback, made when missing and refused when another user or a wider
// mode got there first.
namespace orvdsc::test {
namespace {

// Kinds of runtime directory; the order must match RUNTIME_NAMES, which the trace indexes by the
// enum's value.
enum class Runtime {
    Unset,
    Empty,
    Relative,
    Missing,
    Private,
    Wide,
    OpenToAll,
    Foreign,
    Link,
    Long
};
// The order must match FALLBACK_NAMES for the same reason.
enum class Fallback { Missing, Private, Wide, Foreign, Link, File };
enum class Place { Runtime, Fallback, None };

const char* const RUNTIME_NAMES[] = {"unset",     "empty", "relative", "missing", "private",
                                     "mode 0750", "open",  "foreign",  "link",    "long"};
const char* const FALLBACK_NAMES[] = {"missing", "private", "mode 0755",
                                      "foreign", "link",    "a file"};

// Default-constructed (exists false, mode 0, owner 0) stands for a path that is not there, so a
// missing fallback compares equal before and after.
struct Mode {
    bool exists = false;
    mode_t mode = 0;
    uid_t owner = 0;
};

Mode ModeOf(const std::string& path) {
    struct stat info {};
    // lstat, not stat, so a symlink reports its own type rather than its target's; a fallback
    // planted as a link thus keeps S_IFLNK and fails the 0700 directory check.
    if (lstat(path.c_str(), &info) != 0) {
        return {};
    }
    return {true, info.st_mode, info.st_uid};
}

// Makes a directory with exactly `mode`, owned by `owner` when given.
void MakeDirectory(const std::string& path, mode_t mode, std::optional<uid_t> owner = {}) {
    // Made 0700 and then chmod'ed, because mkdir's mode is cut by the umask while chmod sets the
    // bits exactly, including the sticky bit of 01777.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
    if (owner) {
        ASSERT_EQ(chown(path.c_str(), *owner, *owner), 0) << path;
    }
}

class InstanceSocketPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One temporary root per test; each case gets a numbered subdirectory, so cases never see
        // each other's leftovers.
        gchar* made = g_dir_make_tmp("orvdsc-test-place-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        root = made;
        g_free(made);
    }
    // Recursive removal through the shell, since cases may leave sockets, links and directories
    // owned by nobody.
    void TearDown() override { Shell("rm -rf '" + root + "'"); }

    // A fresh directory for one case, holding the runtime directory and the fallback's parent
    // (sticky and open to all, like /tmp).
    std::string CaseDirectory() {
        // caseCount is pre-incremented, so the first case's directory is root/1.
        const std::string path = root + "/" + std::to_string(++caseCount);
        MakeDirectory(path, 0755);
        MakeDirectory(path + "/tmp", 01777);
        return path;
    }

    std::string root;
    int caseCount = 0;
};

TEST_F(InstanceSocketPathTest, PrivateRuntimeDirectoryElsePrivateFallback) {
    struct Case {
        Runtime runtime;
        Fallback fallback;
        Place expected;
        mode_t umask = 022;
    };
    // The fallback is refused (Place::None) whenever it exists but is not a private directory of
    // this user, even though the runtime directory also failed.
    const Case cases[] = {
        {Runtime::Private, Fallback::Missing, Place::Runtime},
        {Runtime::Private, Fallback::Foreign, Place::Runtime},
        {Runtime::Unset, Fallback::Missing, Place::Fallback},
        {Runtime::Unset, Fallback::Missing, Place::Fallback, 0277}, // made 0700 all the same
        {Runtime::Empty, Fallback::Missing, Place::Fallback},
        {Runtime::Relative, Fallback::Missing, Place::Fallback},
        {Runtime::Missing, Fallback::Missing, Place::Fallback},
        {Runtime::Wide, Fallback::Missing, Place::Fallback},
        {Runtime::OpenToAll, Fallback::Missing, Place::Fallback},
        {Runtime::Foreign, Fallback::Missing, Place::Fallback},
        {Runtime::Link, Fallback::Missing, Place::Fallback},
        {Runtime::Long, Fallback::Missing, Place::Fallback},
        {Runtime::Unset, Fallback::Private, Place::Fallback},
        {Runtime::Unset, Fallback::Wide, Place::None},
        {Runtime::Wide, Fallback::Wide, Place::None},
        {Runtime::Unset, Fallback::Foreign, Place::None},
        {Runtime::Unset, Fallback::Link, Place::None},
        {Runtime::Unset, Fallback::File, Place::None},
    };
    // The name goes into the expected path unchanged, braces and dot included.
    const std::string name = "Class.{name}";
    const uid_t me = geteuid();
    const uid_t nobody = 65534;
    for (const Case& c : cases) {
        const bool needsRoot = c.runtime == Runtime::Foreign || c.fallback == Fallback::Foreign;
        if (needsRoot && me != 0) {
            continue; // only root can give a directory away
        }
        const std::string dir = CaseDirectory();
        const std::string fallbackRoot = dir + "/tmp";
        // For euid 1000 this is dir/tmp/orvdsc-1000, the fallback path the expectations below
        // compare against.
        const std::string fallback = fallbackRoot + "/orvdsc-" + std::to_string(me);
        std::optional<std::string> runtime = dir + "/run";
        switch (c.runtime) {
        case Runtime::Unset:
            runtime.reset();
            break;
        case Runtime::Empty:
            runtime = "";
            break;
        case Runtime::Relative:
            MakeDirectory(*runtime, 0700);
            // Dropping the leading slash leaves a relative name that resolves to the private
            // directory from "/", yet the expected place is still the fallback.
            runtime = runtime->substr(1);
            break;
        case Runtime::Missing:
            break;
        case Runtime::Private:
            MakeDirectory(*runtime, 0700);
            break;
        case Runtime::Wide:
            MakeDirectory(*runtime, 0750);
            break;
        case Runtime::OpenToAll:
            MakeDirectory(*runtime, 0777);
            break;
        case Runtime::Foreign:
            MakeDirectory(*runtime, 0700, nobody);
            break;
        case Runtime::Link:
            MakeDirectory(dir + "/real-run", 0700);
            ASSERT_EQ(symlink((dir + "/real-run").c_str(), runtime->c_str()), 0);
            break;
        case Runtime::Long:
            // Private, but the socket's path would not fit a socket address.
            runtime = dir + "/" + std::string(100, 'r');
            MakeDirectory(*runtime, 0700);
            break;
        }
        switch (c.fallback) {
        case Fallback::Missing:
            break;
        case Fallback::Private:
            MakeDirectory(fallback, 0700);
            break;
        case Fallback::Wide:
            MakeDirectory(fallback, 0755);
            break;
        case Fallback::Foreign:
            MakeDirectory(fallback, 0700, nobody);
            break;
        case Fallback::Link:
            MakeDirectory(dir + "/mine", 0700);
            ASSERT_EQ(symlink((dir + "/mine").c_str(), fallback.c_str()), 0);
            break;
        case Fallback::File:
            // An empty regular file where the fallback directory would go.
            ASSERT_TRUE(g_file_set_contents(fallback.c_str(), "", 0, nullptr));
            break;
        }
        // Taken before the call so a refused fallback can be shown untouched afterwards.
        const Mode fallbackBefore = ModeOf(fallback);

        // From the root directory a relative runtime directory names the private one above.
        const mode_t oldMask = umask(c.umask);
        gchar* cwd = g_get_current_dir();
        ASSERT_EQ(chdir("/"), 0);
        // The umask and working directory are restored straight after, so they affect only this
        // call and not later cases.
        const InstanceSocketPlace place = FindInstanceSocketPlace(name, runtime, fallbackRoot);
        ASSERT_EQ(chdir(cwd), 0);
        g_free(cwd);
        umask(oldMask);

        const std::string trace = std::string("runtime directory ") +
                                  RUNTIME_NAMES[static_cast<int>(c.runtime)] + ", fallback " +
                                  FALLBACK_NAMES[static_cast<int>(c.fallback)];
        switch (c.expected) {
        case Place::Runtime:
            EXPECT_EQ(place.path, *runtime + "/" + name) << trace;
            EXPECT_FALSE(place.usedFallback) << trace;
            break;
        case Place::Fallback: {
            EXPECT_EQ(place.path, fallback + "/" + name) << trace;
            EXPECT_TRUE(place.usedFallback) << trace;
            const Mode made = ModeOf(fallback);
            // Exact comparison: any other file type or extra permission bit fails, whether or not
            // the fallback existed before.
            EXPECT_EQ(made.mode, S_IFDIR | 0700) << trace;
            EXPECT_EQ(made.owner, me) << trace;
            break;
        }
        case Place::None: {
            EXPECT_EQ(place.path, "") << trace;
            const Mode after = ModeOf(fallback);
            // A refused fallback keeps its type, mode and owner; for a missing one both sides stay
            // at the not-there default.
            EXPECT_EQ(after.mode, fallbackBefore.mode) << trace << ": left as it was";
            EXPECT_EQ(after.owner, fallbackBefore.owner) << trace << ": left as it was";
            break;
        }
        }
    }
}

} // namespace
} // namespace orvdsc::test
