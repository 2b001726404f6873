/*
 * Checks which compression and encryption calls a row leads to, given the attributes read before
 * the first change. A table of cases goes through one loop: each case puts its files into a fake
 * file system, runs RestoreCompression and then RestoreEncryption with the same info record, and
 * compares the recorded calls and reported errors with the expected lists. Both steps decide by
 * that first reading, so the second can repeat work the first has already done. A separate test
 * covers the long path form that the compression calls use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "restore/CompressCrypt.h"

using restoretest::RestoreFixture;

namespace {

using Calls = std::vector<std::string>;

// One run of both steps. The initialisers at the end let a case without a failure stop after
// errors. The one error code goes to both fake results, so the two outcomes decide which call
// reports it.
struct CryptCase {
    const char* name;
    AnsiString path;
    std::uint32_t firstReading;
    AnsiString listAttributes;
    AttributePolicy c, e;
    Calls calls;  // SetCompression / Encrypt / Decrypt, in order
    std::vector<std::uint32_t> errors;  // failed calls told to the front end
    CryptOutcome encryptResult = CryptOutcome::Succeeded;
    CryptOutcome decryptResult = CryptOutcome::Succeeded;
    std::uint32_t error = 0;
};

class CompressCryptTest : public RestoreFixture {};

TEST_F(CompressCryptTest, OperationsFollowTheDecisionsAndTheFirstReading) {
    const std::string p = "C:\\d\\f.txt";
    const std::string cmp = "SetCompression(\\\\?\\C:\\d\\f.txt,1)";
    const std::string unc = "SetCompression(\\\\?\\C:\\d\\f.txt,0)";
    const std::string enc = "Encrypt(" + p + ")";
    const std::string dec = "Decrypt(" + p + ")";
    // Each reading carries the archive bit 0x20 besides the state under test, 0x800 for compressed
    // or 0x4000 for encrypted, so the decision has to test single bits and not the whole word.
    const std::uint32_t neither = 0x20, compressed = 0x820, encrypted = 0x4020;
    // Encrypted file to be compressed: the compression step decrypts and compresses, then the
    // encryption step still finds 0x4000 in the first reading and decrypts again, giving dec, cmp,
    // dec. With both policies on and a compressed file, the first step has nothing to do and the
    // second uncompresses before encrypting, because NTFS keeps a file in one of the two states at
    // most. The code 0x80070005 is expected as the unsigned number 2147942405.
    const CryptCase cases[] = {
        {"compress: neither", p, neither, "", AttributePolicy::AllOn, AttributePolicy::AllOff, {cmp}, {}},
        {"compress: already compressed", p, compressed, "", AttributePolicy::AllOn, AttributePolicy::AllOff, {}, {}},
        {"compress: encrypted is decrypted first", p, encrypted, "", AttributePolicy::AllOn, AttributePolicy::AllOff, {dec, cmp, dec}, {}},
        {"encrypt: neither", p, neither, "", AttributePolicy::AllOff, AttributePolicy::AllOn, {enc}, {}},
        {"encrypt: compressed is uncompressed first", p, compressed, "", AttributePolicy::AllOff, AttributePolicy::AllOn, {unc, unc, enc}, {}},
        {"encrypt: already encrypted", p, encrypted, "", AttributePolicy::AllOff, AttributePolicy::AllOn, {}, {}},
        {"plain: neither", p, neither, "", AttributePolicy::AllOff, AttributePolicy::AllOff, {}, {}},
        {"plain: compressed", p, compressed, "", AttributePolicy::AllOff, AttributePolicy::AllOff, {unc}, {}},
        {"plain: encrypted", p, encrypted, "", AttributePolicy::AllOff, AttributePolicy::AllOff, {dec}, {}},
        {"both: neither", p, neither, "", AttributePolicy::AllOn, AttributePolicy::AllOn, {cmp, enc}, {}},
        {"both: compressed", p, compressed, "", AttributePolicy::AllOn, AttributePolicy::AllOn, {unc, enc}, {}},
        {"both: encrypted", p, encrypted, "", AttributePolicy::AllOn, AttributePolicy::AllOn, {dec, cmp}, {}},
        {"from list: lower-case c", p, neither, "rc", AttributePolicy::RestoreFromList, AttributePolicy::RestoreFromList, {cmp}, {}},
        {"from list: no C on a compressed file", p, compressed, "RA", AttributePolicy::RestoreFromList, AttributePolicy::RestoreFromList, {unc}, {}},
        {"from list: E", p, neither, "E", AttributePolicy::RestoreFromList, AttributePolicy::RestoreFromList, {enc}, {}},
        {"unchanged never asks: compressed", p, compressed, "", AttributePolicy::Unchanged, AttributePolicy::Unchanged, {}, {}},
        {"unchanged never asks: encrypted", p, encrypted, "CE", AttributePolicy::Unchanged, AttributePolicy::Unchanged, {}, {}},
        {"network path: long UNC form for compression only", "\\\\srv\\share\\d\\f.txt", encrypted, "", AttributePolicy::AllOn,
         AttributePolicy::AllOff,
         {"Decrypt(\\\\srv\\share\\d\\f.txt)", "SetCompression(\\\\?\\UNC\\srv\\share\\d\\f.txt,1)",
          "Decrypt(\\\\srv\\share\\d\\f.txt)"},
         {}},
        {"single backslash is no network path", "\\", neither, "", AttributePolicy::AllOn, AttributePolicy::AllOff, {"SetCompression(\\,1)"}, {}},
        {"relative path is opened as it is", "sub\\f.txt", neither, "", AttributePolicy::AllOn, AttributePolicy::AllOff,
         {"SetCompression(sub\\f.txt,1)"}, {}},
        {"already long path is not prefixed again", "\\\\?\\C:\\d\\f.txt", neither, "", AttributePolicy::AllOn, AttributePolicy::AllOff, {cmp}, {}},
        {"encryption fails: its code in a box", p, neither, "", AttributePolicy::AllOff, AttributePolicy::AllOn, {enc}, {5},
         CryptOutcome::Failed, CryptOutcome::Succeeded, 5},
        {"decryption fails: code as unsigned", p, encrypted, "", AttributePolicy::AllOff, AttributePolicy::AllOff, {dec}, {2147942405u},
         CryptOutcome::Succeeded, CryptOutcome::Failed, 0x80070005},
        {"encryption unavailable: silent", p, neither, "", AttributePolicy::AllOff, AttributePolicy::AllOn, {enc}, {}, CryptOutcome::Unavailable},
        {"decryption unavailable: silent", p, encrypted, "", AttributePolicy::AllOn, AttributePolicy::AllOff, {dec, cmp, dec}, {},
         CryptOutcome::Succeeded, CryptOutcome::Unavailable},
    };
    for (const auto& c : cases) {
        // Adding the files again for each case puts back the attributes that the case before may
        // have changed.
        fs.AddFile("C:\\d\\f.txt", c.firstReading);
        fs.AddFile("C:\\sub\\f.txt", c.firstReading);
        fs.AddFile("\\\\srv\\share\\d\\f.txt", c.firstReading);
        fs.SetEncryptResult(c.encryptResult, c.error);
        fs.SetDecryptResult(c.decryptResult, c.error);
        // Clearing after the setup leaves just the calls of the two steps in the comparison below.
        fs.ClearCalls();
        events.CryptErrors.clear();

        ChangeAttributesInfo info;
        info.ListAttributes = c.listAttributes;
        info.FileAttributes = c.firstReading;
        // Compression runs before encryption; the expected call order in the table depends on it.
        RestoreCompression(fs, events, c.path, info, c.c);
        RestoreEncryption(fs, events, c.path, info, c.e);

        EXPECT_EQ(fs.Calls({"SetCompression", "Encrypt", "Decrypt"}), c.calls) << c.name;
        EXPECT_EQ(events.CryptErrors, c.errors) << c.name;
    }
}

// A drive path gets the prefix, and a network path swaps its two leading backslashes for the UNC
// form. A lone backslash and the drive-relative C:x come back unchanged, since the prefix is valid
// for full paths only.
TEST(LongPathTest, Forms) {
    EXPECT_EQ(LongPath("C:\\data\\a.txt"), "\\\\?\\C:\\data\\a.txt");
    EXPECT_EQ(LongPath("\\\\server\\share\\a.txt"), "\\\\?\\UNC\\server\\share\\a.txt");
    EXPECT_EQ(LongPath("\\"), "\\");
    EXPECT_EQ(LongPath("C:x"), "C:x");
}

}  // namespace
