// What the SMB services take from the user before they connect: smbclient's
// authentication file, the environment, and which paths are URLs. The
// services themselves meet a real smbd in tests/cli/smb.sh.
#ifdef KOVIRA_SMB

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/files/smb/SmbFileSystem.h"

namespace {

struct AuthFileCase {
    const char* name;
    std::string text;
    bool usable;
    std::string user, password, domain;
};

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
        if (!c.usable) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(c.user, login.User);
        EXPECT_EQ(c.password, login.Password);
        EXPECT_EQ(!c.password.empty(), login.PasswordGiven);
        EXPECT_EQ(c.domain, login.Domain);
    }
}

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

TEST(SmbLogin, NamesAServerOnlyBySmbAndTwoSeparators) {
    for (const char* url : {"smb:\\\\srv\\share", "SMB://srv/share/a", "smb:/\\srv\\x"}) EXPECT_TRUE(IsSmbPath(url)) << url;
    for (const char* other : {"smb:\\srv", "smb:", "\\smb\\x", "\\\\srv\\share", "smbx://srv/share", "C:\\smb:\\\\x"})
        EXPECT_FALSE(IsSmbPath(other)) << other;
}

}  // namespace

#endif
