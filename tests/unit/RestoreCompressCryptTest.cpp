/*
 * Checks which compression and encryption calls a file gets for a given policy, its attributes and
 * its list letters. One table drives the main test: for each row the fake file system is filled,
 * both restore functions run on one shared attribute record, compression first, and the recorded
 * calls and message boxes are compared with the row. A separate test pins the path forms that
 * LongPath returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RestoreTestSupport.h"
#include "restore/CompressCrypt.h"

using restoretest::RestoreFixture;

namespace {

using Calls = std::vector<std::string>;

struct CryptCase {
    const char* name;
    AnsiString path;
    // Attributes as read before either operation. Both steps decide from this value and not from
    // what the first step left behind, which is why some rows expect the same call twice.
    std::uint32_t firstReading;
    AnsiString listAttributes;
    AttributePolicy c, e;
    Calls calls;  // SetCompression / Encrypt / Decrypt, in order
    std::vector<AnsiString> boxes;
    // These trailing members have defaults, so a row that stops after boxes means that both
    // operations succeed and no error code is set.
    CryptOutcome encryptResult = CryptOutcome::Succeeded;
    CryptOutcome decryptResult = CryptOutcome::Succeeded;
    std::uint32_t error = 0;
};

class CompressCryptTest : public RestoreFixture {};

TEST_F(CompressCryptTest, OperationsFollowTheDecisionsAndTheFirstReading) {
    const std::string p = "C:\\d\\f.txt";
    // Compression is expected on the long form of the path, while Encrypt and Decrypt get the path
    // as the caller gave it.
    const std::string cmp = "SetCompression(\\\\?\\C:\\d\\f.txt,1)";
    const std::string unc = "SetCompression(\\\\?\\C:\\d\\f.txt,0)";
    const std::string enc = "Encrypt(" + p + ")";
    const std::string dec = "Decrypt(" + p + ")";
    const std::uint32_t neither = 0x20, compressed = 0x820, encrypted = 0x4020;
    // With reading 0x4020, compression on and encryption off, the first step decrypts and
    // compresses; the second still sees 0x4000 and decrypts again: dec, cmp, dec. With both on,
    // the second step takes the file as already encrypted and adds nothing: dec, cmp. Error
    // 0x80070005 must print as 2147942405; as a signed number it would be negative.
    const CryptCase cases[] = {
        {"compress: neither", p, neither, "", AllOn, AllOff, {cmp}, {}},
        {"compress: already compressed", p, compressed, "", AllOn, AllOff, {}, {}},
        {"compress: encrypted is decrypted first", p, encrypted, "", AllOn, AllOff, {dec, cmp, dec}, {}},
        {"encrypt: neither", p, neither, "", AllOff, AllOn, {enc}, {}},
        {"encrypt: compressed is uncompressed first", p, compressed, "", AllOff, AllOn, {unc, unc, enc}, {}},
        {"encrypt: already encrypted", p, encrypted, "", AllOff, AllOn, {}, {}},
        {"plain: neither", p, neither, "", AllOff, AllOff, {}, {}},
        {"plain: compressed", p, compressed, "", AllOff, AllOff, {unc}, {}},
        {"plain: encrypted", p, encrypted, "", AllOff, AllOff, {dec}, {}},
        {"both: neither", p, neither, "", AllOn, AllOn, {cmp, enc}, {}},
        {"both: compressed", p, compressed, "", AllOn, AllOn, {unc, enc}, {}},
        {"both: encrypted", p, encrypted, "", AllOn, AllOn, {dec, cmp}, {}},
        {"from list: lower-case c", p, neither, "rc", RestoreFromList, RestoreFromList, {cmp}, {}},
        {"from list: no C on a compressed file", p, compressed, "RA", RestoreFromList, RestoreFromList, {unc}, {}},
        {"from list: E", p, neither, "E", RestoreFromList, RestoreFromList, {enc}, {}},
        {"unchanged never asks: compressed", p, compressed, "", Unchanged, Unchanged, {}, {}},
        {"unchanged never asks: encrypted", p, encrypted, "CE", Unchanged, Unchanged, {}, {}},
        {"network path: long UNC form for compression only", "\\\\srv\\share\\d\\f.txt", encrypted, "", AllOn,
         AllOff,
         {"Decrypt(\\\\srv\\share\\d\\f.txt)", "SetCompression(\\\\?\\UNC\\srv\\share\\d\\f.txt,1)",
          "Decrypt(\\\\srv\\share\\d\\f.txt)"},
         {}},
        {"single backslash is no network path", "\\", neither, "", AllOn, AllOff, {"SetCompression(\\,1)"}, {}},
        {"relative path is opened as it is", "sub\\f.txt", neither, "", AllOn, AllOff,
         {"SetCompression(sub\\f.txt,1)"}, {}},
        {"already long path is not prefixed again", "\\\\?\\C:\\d\\f.txt", neither, "", AllOn, AllOff, {cmp}, {}},
        {"encryption fails: its code in a box", p, neither, "", AllOff, AllOn, {enc}, {"Error No.: 5"},
         CryptOutcome::Failed, CryptOutcome::Succeeded, 5},
        {"decryption fails: code as unsigned", p, encrypted, "", AllOff, AllOff, {dec}, {"Error No.: 2147942405"},
         CryptOutcome::Succeeded, CryptOutcome::Failed, 0x80070005},
        {"encryption unavailable: silent", p, neither, "", AllOff, AllOn, {enc}, {}, CryptOutcome::Unavailable},
        {"decryption unavailable: silent", p, encrypted, "", AllOn, AllOff, {dec, cmp, dec}, {},
         CryptOutcome::Succeeded, CryptOutcome::Unavailable},
    };
    Application->Title = "Kovira";
    for (const auto& c : cases) {
        // The fixture lives through the whole loop, so the state is set up again for each row;
        // calls and boxes left from an earlier row would otherwise be counted here.
        fs.AddFile("C:\\d\\f.txt", c.firstReading);
        fs.AddFile("C:\\sub\\f.txt", c.firstReading);
        fs.AddFile("\\\\srv\\share\\d\\f.txt", c.firstReading);
        fs.SetEncryptResult(c.encryptResult, c.error);
        fs.SetDecryptResult(c.decryptResult, c.error);
        fs.ClearCalls();
        ui.MessageBoxes.clear();

        ChangeAttributesInfo info;
        info.ListAttributes = c.listAttributes;
        info.FileAttributes = c.firstReading;
        RestoreCompression(c.path, info, c.c);
        RestoreEncryption(c.path, info, c.e);

        // One query for all three names keeps their order relative to each other, so encrypting
        // before uncompressing fails as well.
        EXPECT_EQ(fs.Calls({"SetCompression", "Encrypt", "Decrypt"}), c.calls) << c.name;
        EXPECT_EQ(BoxTexts(), c.boxes) << c.name;
        for (const auto& box : ui.MessageBoxes) {
            EXPECT_EQ(box.Caption, "Kovira") << c.name;
            EXPECT_EQ(box.Flags, mb::Ok) << c.name;  // plain box, no icon
        }
    }
}

TEST(LongPathTest, Forms) {
    EXPECT_EQ(LongPath("C:\\data\\a.txt"), "\\\\?\\C:\\data\\a.txt");
    EXPECT_EQ(LongPath("\\\\server\\share\\a.txt"), "\\\\?\\UNC\\server\\share\\a.txt");
    // Windows does not resolve relative parts behind the long prefix, so a lone backslash and a
    // drive letter without a backslash must come back unchanged.
    EXPECT_EQ(LongPath("\\"), "\\");
    EXPECT_EQ(LongPath("C:x"), "C:x");
}

}  // namespace
