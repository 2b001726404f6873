// What the SMB services take from the user before they connect: smbclient's
// authentication file, the environment, and which paths are URLs. The
// services themselves meet a real smbd in tests/cli/smb.sh.
#ifdef KOVIRA_SMB

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/files/smb/SmbFileSystem.h"

namespace {

// One authentication file and what reading it must give. `user`, `password` and `domain` are
// compared only when `usable` is true.
struct AuthFileCase {
    const char* name;
    std::string text;
    bool usable;
    std::string user, password, domain;
};

// Covers line ends, blanks around the equals sign and inside a value, and texts without a usable
// line.
TEST(SmbLogin, ReadsSmbclientsAuthenticationFile) {
    const AuthFileCase cases[] = {
        {"plain", "username = alice\npassword = s3cret\ndomain = WORK\n", true, "alice", "s3cret", "WORK"},
        {"CR LF and no blanks", "username=alice\r\npassword=p%w@r:d\r\n", true, "alice", "p%w@r:d", ""},
        {"blanks inside the password kept", "username = bob\npassword =  a b \n", true, "bob", "a b", ""},
        {"user alone", "username = carol\n", true, "carol", "", ""},
        {"no such line", "user: dave\n# nothing\n", false, "", "", ""},
        {"empty", "", false, "", "", ""},
    };
    for (const AuthFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        SmbLogin login;
        AnsiString why;
        ASSERT_EQ(c.usable, ReadAuthenticationFile(c.text, login, why));
        // A refused text must come with a reason for the user, and the login's fields are not
        // looked at.
        if (!c.usable) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(c.user, login.User);
        EXPECT_EQ(c.password, login.Password);
        // A file that names just a user must leave PasswordGiven false: carol has no password
        // line, so the password counts as not supplied.
        EXPECT_EQ(!c.password.empty(), login.PasswordGiven);
        EXPECT_EQ(c.domain, login.Domain);
    }
}

// USER may hold both parts: alice%p@ss:1 is split at the percent sign into alice and p@ss:1.
// PASSWD is taken whole, so from%env keeps its percent sign.
TEST(SmbLogin, TakesUserAndPasswordFromTheEnvironmentAsSmbclientDoes) {
    struct Case {
        const char* user;
        const char* passwd;  // null: unset
        std::string wantUser, wantPassword;
        bool given;
    } cases[] = {
        {"alice", nullptr, "alice", "", false},
        {"alice%p@ss:1", nullptr, "alice", "p@ss:1", true},
        {"alice", "from%env", "alice", "from%env", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        setenv("USER", c.user, 1);
        // Set or removed in every case, so a password from the case before cannot leak into this
        // one.
        if (c.passwd) setenv("PASSWD", c.passwd, 1);
        else unsetenv("PASSWD");
        SmbLogin login;
        LoginFromEnvironment(login);
        EXPECT_EQ(c.wantUser, login.User);
        EXPECT_EQ(c.wantPassword, login.Password);
        EXPECT_EQ(c.given, login.PasswordGiven);
    }
    unsetenv("PASSWD");
}

// A port is rewritten as a plain number from 1 to 65535, so 00445 becomes 445. An IPv6 address
// needs brackets when typed; they are dropped and its colons become %3A, which leaves the port's
// colon as the only plain one.
TEST(SmbLogin, GivesTheLibraryEachServerFormItReadsAsMeantAndRefusesTheRest) {
    struct Case {
        const char* typed;
        const char* server;  // null: refused
    } cases[] = {
        {"srv", "srv"},
        {"srv:4450", "srv:4450"},
        {"127.0.0.1:00445", "127.0.0.1:445"},
        {"[::1]", "%3A%3A1"},
        {"[::1]:4450", "%3A%3A1:4450"},
        {"[fe80::1:2]:65535", "fe80%3A%3A1%3A2:65535"},
        {"[::ffff:127.0.0.1]:1", "%3A%3Affff%3A127.0.0.1:1"},
        {"[::1", nullptr},
        {"[::1]:", nullptr},
        {"[::1]:x", nullptr},
        {"[::1]x", nullptr},
        {"[srv]", nullptr},
        {"[]", nullptr},
        {"::1", nullptr},
        {"::1:445", nullptr},
        {"srv:", nullptr},
        {"srv:0", nullptr},
        {"srv:65536", nullptr},
        {"srv:-1", nullptr},
        {"srv:+445", nullptr},
        {"srv:445x", nullptr},
        {":445", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Starts with a text no case expects, so an accepted server passes only if the function
        // wrote the result.
        std::string server = "unchanged";
        AnsiString why;
        ASSERT_EQ(c.server != nullptr, SmbServerForLibrary(c.typed, server, why)) << why;
        if (c.server) EXPECT_EQ(c.server, server);
        else EXPECT_FALSE(why.empty());
    }
}

// The scheme matches in any letter case and the two separators may be slashes, backslashes or one
// of each. One separator, a longer scheme name or a match further inside the path does not count.
TEST(SmbLogin, NamesAServerOnlyBySmbAndTwoSeparators) {
    for (const char* url : {"smb:\\\\srv\\share", "SMB://srv/share/a", "sMb://srv/share", "smb:/\\srv\\x"})
        EXPECT_TRUE(IsSmbPath(url)) << url;
    for (const char* other : {"smb:\\srv", "smb:", "\\smb\\x", "\\\\srv\\share", "smbx://srv/share", "C:\\smb:\\\\x"})
        EXPECT_FALSE(IsSmbPath(other)) << other;
}

}  // namespace

#endif
