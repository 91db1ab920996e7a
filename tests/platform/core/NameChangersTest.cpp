// Whose machine a root is, decided from the owners and modes of the names that lead to it alone:
// a table of them, which any user can run (the tests with real rights need root).
#include "core/NameChangers.h"

#include "support/TempMachine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uid_t kUser = 1000;
constexpr uid_t kOther = 1001;
constexpr uid_t kMissing = static_cast<uid_t>(-1);

struct Owned {
    uid_t uid;
    mode_t mode;
};

struct Case {
    const char* what;
    std::vector<Owned> way;     // the folders walked through, from "/"
    std::vector<uid_t> links;   // the owners of the links followed
    Owned root;                 // kMissing: no root yet
    const char* refusal;        // "" when the root is taken; then its user is uid
    uid_t uid;
};

const Case kCases[] = {
    {"a root of the user's below root's folders", {{0, 0755}, {0, 0755}}, {}, {kUser, 0755}, "", kUser},
    {"a root of root's", {{0, 0755}}, {}, {0, 0755}, "", 0},
    {"the user's home on the way", {{0, 0755}, {kUser, 0700}}, {}, {kUser, 0755}, "", kUser},
    {"another user's folder on the way", {{0, 0755}, {kOther, 0755}}, {}, {kUser, 0755},
     "its names belong to more than one user", 0},
    {"a folder open to all but sticky, as /tmp", {{0, 01777}}, {}, {kUser, 0700}, "", kUser},
    {"a folder open to all", {{0, 0777}}, {}, {kUser, 0755}, "a folder on the way to it is writable by others", 0},
    {"a folder its group may write", {{kUser, 0775}}, {}, {kUser, 0755},
     "a folder on the way to it is writable by others", 0},
    {"a root open to all", {{0, 0755}}, {}, {kUser, 0777}, "it is writable by others", 0},
    {"a root its group may write, sticky or not", {{0, 0755}}, {}, {kUser, 01770}, "it is writable by others", 0},
    {"the user's link to the user's root", {{0, 0755}}, {kUser}, {kUser, 0755}, "", kUser},
    {"root's link to the user's root", {{0, 0755}}, {0}, {kUser, 0755}, "", kUser},
    {"the user's link to a root of root's", {{0, 0755}}, {kUser}, {0, 0755}, "a link of another user leads to it", 0},
    {"another user's link to the user's root", {{0, 0755}}, {kOther}, {kUser, 0755},
     "its names belong to more than one user", 0},
    {"a missing root in the user's folder", {{0, 0755}, {kUser, 0755}}, {}, {kMissing, 0}, "", kUser},
    {"a missing root in root's folders", {{0, 0755}, {0, 0755}}, {}, {kMissing, 0}, "", 0},
    {"a missing root in another user's folder below the user's", {{kUser, 0755}, {kOther, 0755}}, {}, {kMissing, 0},
     "its names belong to more than one user", 0},
};

struct stat StatOf(const Owned& owned, mode_t type)
{
    struct stat st {};
    st.st_uid = owned.uid;
    st.st_gid = owned.uid + 100;
    st.st_mode = type | owned.mode;
    return st;
}

} // namespace

TEST(NameChangers, DecideWhoseMachineItIsFromTheNamesOwnersAndModes)
{
    // An empty folder of the test's own stands for the held root: nothing at its top adds an owner.
    const testing_support::TempMachine machine;
    const std::string held = machine.Root() + "/empty-root";
    std::filesystem::create_directory(held);
    const int root = open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        platform::CNameChangers changers;
        for (const Owned& folder : c.way)
            changers.NoteWay(StatOf(folder, S_IFDIR));
        for (const uid_t owner : c.links)
            changers.NoteLink(StatOf({owner, 0777}, S_IFLNK));
        const bool missing = c.root.uid == kMissing;
        const platform::MachineUser user = changers.Decide(missing ? -1 : root, StatOf(c.root, S_IFDIR));
        EXPECT_EQ(std::string(c.refusal), user.why);
        EXPECT_EQ(*c.refusal != '\0', user.refused);
        EXPECT_EQ(c.uid, user.uid);
        EXPECT_EQ(c.uid ? c.uid + 100 : 0, user.gid);
    }
    platform::CNameChangers refused;
    refused.Refuse("a name on the way cannot be read");
    refused.Refuse("a later reason");
    const platform::MachineUser user = refused.Decide(root, StatOf({kUser, 0755}, S_IFDIR));
    EXPECT_TRUE(user.refused);
    EXPECT_EQ("a name on the way cannot be read", user.why);
    close(root);
}
