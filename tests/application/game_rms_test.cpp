// The save store: the file it writes, what it does with files it cannot use,
// failed saves, and the profile and setting operations.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "lang/rules.h"
#include "lang/tables/strman.h"
#include "rms_fixture.h"
#include "util/file_io.h"
#include "vfs/vfs.h"

namespace rmstest {
namespace {

// A reader of the save file written from its layout table, independent of
// the store's own accessors.
struct SaveFile {
    // Keeps a reference to the bytes, so they must outlive the reader. A temporary passed in lasts
    // just to the end of the full expression, which is enough for a single chained read.
    explicit SaveFile(const Bytes& bytes) : b(bytes) {}
    // Puts the bytes together low byte first, whatever the byte order of the machine: 74 6C 66 64
    // gives 0x64666C74. at() throws beyond the end, so a short file fails the test instead of
    // reading stray memory.
    uint32_t U32(size_t at) const
    {
        return static_cast<uint32_t>(b.at(at)) | static_cast<uint32_t>(b.at(at + 1)) << 8 |
               static_cast<uint32_t>(b.at(at + 2)) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
    }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    // The bits are copied, not converted: bytes 00 00 C8 42 form 0x42C80000, which is 100.0f.
    float F32(size_t at) const
    {
        const uint32_t bits = U32(at);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // Ends at the first zero byte or after the 250 bytes of a text field, so a field without a
    // terminator cannot run into the next one.
    std::string Text(size_t at) const
    {
        std::string s;
        for (size_t i = at; i < at + 250 && b.at(i) != 0; ++i) s += static_cast<char>(b[i]);
        return s;
    }
    // The header takes 285 bytes. A profile takes 3 texts of 250, 2000 entries of 12, 3000
    // integers of 4, 1000 trophy values of 4 and one cheat byte, 40751 in all. Profile 1 therefore
    // starts at 41036, and seven profiles end at 285542, the size of the image.
    static size_t Profile(int p) { return 285 + static_cast<size_t>(p) * 40751; }
    // State, score and rank lie together in one 12-byte entry at offsets 0, 4 and 8, after the 750
    // bytes of text. State(1, 1999) reads at 41036 + 750 + 23988 = 65774.
    int32_t State(int p, int i) const { return I32(Profile(p) + 750 + i * 12); }
    int32_t Score(int p, int i) const { return I32(Profile(p) + 750 + i * 12 + 4); }
    int32_t Rank(int p, int i) const { return I32(Profile(p) + 750 + i * 12 + 8); }
    // The integers follow the entries: 750 + 2000 * 12 = 24750.
    int32_t Int(int p, int i) const { return I32(Profile(p) + 24750 + i * 4); }
    // The trophy values follow the integers: 24750 + 3000 * 4 = 36750.
    int32_t Trophy(int p, int i) const { return I32(Profile(p) + 36750 + i * 4); }
    // The flag is a single byte, the last of the profile, so the next profile starts at an odd
    // offset from this one and the fields have no alignment to rely on.
    uint8_t Cheat(int p) const { return b.at(Profile(p) + 40750); }
    // h = 17, then h * 65599 ^ byte, over the whole file with the check zeroed.
    uint32_t ComputeCheck() const
    {
        uint32_t h = 17;
        // Bytes 12 to 15 hold the check itself and count as zero, so the result is the same before
        // and after the value is stored. The product wraps at 32 bits. For a first byte of 0x74
        // the first step is 17 * 65599 = 0x11042F, then 0x11045B after the exclusive or.
        for (size_t i = 0; i < b.size(); ++i) h = (h * 65599u) ^ (i >= 12 && i < 16 ? 0u : b[i]);
        return h;
    }
    const Bytes& b;
};

// A store that appends 16 bytes of its own and reads them back.
class ExtraRMS : public RecordingRMS {
public:
    // Returning false here makes the whole save fail, which the failed-save tests use; otherwise
    // the 16 bytes follow the image and the file grows from 285542 to 285558 bytes.
    bool SaveExtra(util::MemoryFile& file) override
    {
        if (m_FailExtra) return false;
        return file.Write(m_Extra, sizeof(m_Extra));
    }
    // Reads back what SaveExtra wrote. On a file that ends with the image the read fails, and
    // passing that on is what makes the load report error 5.
    bool LoadExtra(vfs::FileBuffer& buffer) override
    {
        m_ExtraRead = buffer.Read(m_Extra, sizeof(m_Extra));
        return m_ExtraRead;
    }
    // Starts as 1 to 16. A test that wants to know whether the bytes came from the file has to
    // write a different value first, as these defaults would look the same.
    uint8_t m_Extra[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    bool m_ExtraRead = false;
    bool m_FailExtra = false;
};

TEST_F(RmsTest, AFreshImageSavedHasItsLayoutAndCheckValue)
{
    RecordingRMS* store = static_cast<RecordingRMS*>(m_pApp->Adopt(new RecordingRMS));
    EXPECT_EQ(store, GetRMS());
    EXPECT_FALSE(store->IsLoaded());
    store->Load();
    EXPECT_TRUE(store->IsLoaded());
    // Loading without a file writes a fresh image at once, so the file can be read below without a
    // call to Save. A missing file is normal for a first start and brings neither a box nor an
    // error code.
    EXPECT_TRUE(LogHas("Savegame doesn't exist. Recreating!: " + store->GetPath())) << Captured();
    EXPECT_TRUE(m_Boxes.empty());
    EXPECT_TRUE(store->m_Errors.empty());

    const Bytes bytes = ReadBytes(SavePath());
    ASSERT_EQ(285542u, bytes.size());
    // The first 27 bytes: magic number, version 129 (0x81), four zero bytes, the check value, one
    // zero byte, fullscreen on, hints off, and two volumes of 100.0f, low byte first throughout.
    const Bytes head = {0x74, 0x6C, 0x66, 0x64, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4D, 0x95,
                        0x21, 0xCC, 0x00, 0x01, 0x00, 0x00, 0x00, 0xC8, 0x42, 0x00, 0x00, 0xC8, 0x42};
    EXPECT_EQ(head, Bytes(bytes.begin(), bytes.begin() + 27));
    const SaveFile file(bytes);
    EXPECT_EQ(0xCC21954Du, file.U32(12));
    // The constant pins the stored value and the formula separately: a change to the hash or to
    // the default image breaks one of these comparisons even if the store still agrees with
    // itself.
    EXPECT_EQ(0xCC21954Du, file.ComputeCheck());
    EXPECT_EQ("", file.Text(27));
    EXPECT_EQ(0, file.I32(277));
    EXPECT_EQ(0, file.I32(281));
    // Unused slots of a fresh image carry rank 10000, unlike a profile made by AddProfile, which
    // starts from zeros. The asserts end the test at the first wrong entry instead of reporting
    // thousands.
    for (int p = 0; p < 7; ++p) {
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(10000, file.Rank(p, i)) << p << " " << i;
            ASSERT_EQ(0, file.State(p, i));
        }
    }

    // Loaded again: no message, and the defaults.
    Captured().clear();
    // A second store stands for the next start of the game: it shares nothing with the first but
    // the file.
    RecordingRMS* again = static_cast<RecordingRMS*>(m_pApp->Adopt(new RecordingRMS));
    again->Load();
    EXPECT_TRUE(again->m_Errors.empty());
    EXPECT_TRUE(m_Boxes.empty());
    EXPECT_FALSE(LogHas("Savegame")) << Captured();
    EXPECT_EQ("", again->GetLanguage());
    EXPECT_EQ(0, again->GetProfileC());
    EXPECT_TRUE(again->IsUseFullscreenEnabled());
    EXPECT_FALSE(again->IsHintsOn());
    EXPECT_EQ(100.0f, again->GetSoundVolume());
    EXPECT_EQ(100.0f, again->GetMusicVolume());
    EXPECT_FALSE(Exists(SavePath() + ".bak"));
    EXPECT_FALSE(TempLeft());
}

TEST_F(RmsTest, TheReaderOfTheLayoutAgreesFieldByField)
{
    GameRMS* store = m_pApp->Adopt(new RecordingRMS);
    store->Load();
    store->SetUseFullscreenEnabled(false);
    store->SetHintsOn(true);
    store->SetSoundVolume(30.5f);
    store->SetMusicVolume(70.25f);
    store->SetLanguage("german");
    ASSERT_TRUE(store->AddProfile("Anna", "german", "berlin"));
    // This profile becomes the current one, so the five setters that follow write to profile 1.
    ASSERT_TRUE(store->AddProfile("cheater", "english", "leeds"));
    // The indices 1999, 2999 and 999 are the last of their arrays. A wrong element count or size
    // in the store would move these values away from where the reader looks.
    store->SetOpen(1999, 3);
    store->SetScore(1999, -42);
    store->SetRank(0, 7);
    store->SetInt(2999, 123456);
    store->SetTrophyValue(999, -9);
    // Switching back sends the next SetOpen to profile 0 and stores 0 as the current index, so the
    // test also sees that the two profiles do not share their entries.
    store->SetProfile(0);
    store->SetOpen(5, 1);
    store->Save();

    const Bytes bytes = ReadBytes(SavePath());
    ASSERT_EQ(285542u, bytes.size());
    const SaveFile file(bytes);
    EXPECT_EQ(0x64666C74u, file.U32(0));
    EXPECT_EQ(129u, file.U32(4));
    EXPECT_EQ(file.ComputeCheck(), file.U32(12));
    EXPECT_EQ(0, bytes[17]);
    EXPECT_EQ(1, bytes[18]);
    // Both volumes have an exact binary form, so comparing them with == is sound.
    EXPECT_EQ(30.5f, file.F32(19));
    EXPECT_EQ(70.25f, file.F32(23));
    EXPECT_EQ("german", file.Text(27));
    EXPECT_EQ(2, file.I32(277));
    EXPECT_EQ(0, file.I32(281));
    EXPECT_EQ("Anna", file.Text(SaveFile::Profile(0)));
    EXPECT_EQ("german", file.Text(SaveFile::Profile(0) + 250));
    EXPECT_EQ("berlin", file.Text(SaveFile::Profile(0) + 500));
    EXPECT_EQ(1, file.State(0, 5));
    EXPECT_EQ(0, file.Cheat(0));
    EXPECT_EQ("cheater", file.Text(SaveFile::Profile(1)));
    EXPECT_EQ("leeds", file.Text(SaveFile::Profile(1) + 500));
    EXPECT_EQ(1, file.Cheat(1));  // the cheat name in other letter case
    EXPECT_EQ(3, file.State(1, 1999));
    EXPECT_EQ(-42, file.Score(1, 1999));
    EXPECT_EQ(7, file.Rank(1, 0));
    EXPECT_EQ(0, file.Rank(1, 1));  // an added profile starts from zeros
    EXPECT_EQ(123456, file.Int(1, 2999));
    EXPECT_EQ(-9, file.Trophy(1, 999));

    // And the store reads its own file back.
    GameRMS* again = m_pApp->Adopt(new RecordingRMS);
    // Whatever the new store returns now came through the file. GetName gives Anna because the
    // saved current index is 0.
    again->Load();
    EXPECT_EQ("german", again->GetLanguage());
    EXPECT_EQ(2, again->GetProfileC());
    EXPECT_EQ("Anna", again->GetName());
    EXPECT_EQ("cheater", again->GetNameFromID(1));
    EXPECT_EQ(70.25f, again->GetMusicVolume());
    EXPECT_FALSE(again->IsUseFullscreenEnabled());
}

// One way to spoil a save, with what loading it must show to the player, write to the log, report
// as an error code and keep as a backup.
struct DamageCase {
    const char* name;
    bool extra;                          // the store appends data of its own
    std::function<void(Bytes&)> damage;  // null: no file at all
    // Whether the player is told in a message box.
    bool box;
    // Text that has to occur in the log; a part of the line is enough.
    const char* logLine;
    int error;  // 0: none
    // Whether the damaged file must be found afterwards under the .bak name.
    bool backup;
};

// Makes a changed image pass the check again. The store tests the check before it looks at
// version, magic number and profile count, so without this those cases would all end in the check
// error and never reach the test they are meant for.
void SetCheck(Bytes& b)
{
    for (int i = 12; i < 16; ++i) b[i] = 0;
    const uint32_t h = SaveFile(b).ComputeCheck();
    // Stored low byte first, as U32 reads it: 0xCC21954D becomes 4D 95 21 CC.
    for (int i = 0; i < 4; ++i) b[12 + i] = static_cast<uint8_t>(h >> (8 * i));
}

class Damaged : public RmsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(Damaged, FilesTheStoreCannotUseAreKeptAsideAndReplaced)
{
    const DamageCase& c = GetParam();
    // The stores of one case are of the same kind, so that the file sizes agree and extra data is
    // neither missing nor left over.
    auto make = [&]() -> RecordingRMS* { return c.extra ? new ExtraRMS : new RecordingRMS; };

    // A fresh file as the store writes it, for comparison.
    m_pApp->Adopt(make())->Load();
    // This is what the spoiled file must have turned into by the end: the replacement is compared
    // with it byte for byte.
    const Bytes fresh = ReadBytes(SavePath());
    ASSERT_EQ(c.extra ? 285558u : 285542u, fresh.size());

    // A player's save with a profile, then damaged.
    GameRMS* player = m_pApp->Adopt(make());
    player->Load();
    ASSERT_TRUE(player->AddProfile("Anna", "english", "york"));
    player->Save();
    Bytes bytes = ReadBytes(SavePath());
    if (c.damage) {
        // The lambda changes the bytes in memory; they are kept so that the backup can be compared
        // with exactly what was on disk.
        c.damage(bytes);
        WriteBytes(SavePath(), bytes);
    } else {
        std::filesystem::remove(SavePath());
    }

    // Creating the first file has logged its own "doesn't exist" line. Without the clearing, the
    // NoFile case would find that older line and pass whatever the last load did.
    Captured().clear();
    m_Boxes.clear();
    RecordingRMS* store = make();
    m_pApp->Adopt(store);
    store->Load();

    EXPECT_TRUE(store->IsLoaded());
    EXPECT_EQ(0, store->GetProfileC());
    if (c.box) {
        ASSERT_EQ(1u, m_Boxes.size());
        EXPECT_EQ("Saved Game Corrupted|Your profile has been corrupted, and is being reset.", m_Boxes[0]);
        EXPECT_TRUE(m_BoxOwnerless);
    } else {
        EXPECT_TRUE(m_Boxes.empty());
    }
    EXPECT_TRUE(LogHas(c.logLine)) << Captured();
    // The whole list is compared, so a second report of the same problem, or an error from writing
    // the fresh image, fails the test too.
    EXPECT_EQ(c.error ? std::vector<int>{c.error} : std::vector<int>{}, store->m_Errors);
    if (c.backup) {
        EXPECT_EQ(bytes, ReadBytes(SavePath() + ".bak"));
    } else {
        EXPECT_FALSE(Exists(SavePath() + ".bak"));
    }
    EXPECT_EQ(fresh, ReadBytes(SavePath()));
    EXPECT_FALSE(TempLeft());
}

// Error 6 stands for a failed check and 5 for an image that passes it but cannot be used. The
// first case flips a letter of Anna (byte 288, 'a' to 'A'), the second a byte beyond the image,
// which shows that the check covers the extra data. A file one byte short is caught by the check
// as well.
INSTANTIATE_TEST_SUITE_P(
    Files, Damaged,
    ::testing::Values(
        DamageCase{"ByteFlippedInTheImage", false, [](Bytes& b) { b[285 + 3] ^= 0x20; }, true,
                   "Invalid CRC32! Resetting savegame", 6, true},
        DamageCase{"ByteFlippedInTheExtraData", true, [](Bytes& b) { b[285542 + 5] ^= 0x01; }, true,
                   "Invalid CRC32! Resetting savegame", 6, true},
        DamageCase{"OneByteShort", false, [](Bytes& b) { b.pop_back(); }, true,
                   "Invalid CRC32! Resetting savegame", 6, true},
        DamageCase{"Version128", false,
                   [](Bytes& b) {
                       // The image version is 129. With the check made right again, the version is
                       // the one thing wrong with this file.
                       b[4] = 128;
                       SetCheck(b);
                   },
                   false, "Unable to load RMS.. invalid version# or Magic#", 5, true},
        DamageCase{"WrongMagic", false,
                   [](Bytes& b) {
                       b[0] = 'x';
                       SetCheck(b);
                   },
                   false, "Unable to load RMS.. invalid version# or Magic#", 5, true},
        DamageCase{"CountOfInt32Max", false,
                   [](Bytes& b) {
                       // FF FF FF 7F, low byte first, is 0x7FFFFFFF or 2147483647. Used as a loop
                       // bound or an array size, such a count would lead far outside the image, so
                       // it has to be refused before use.
                       b[277] = 0xFF, b[278] = 0xFF, b[279] = 0xFF, b[280] = 0x7F;
                       SetCheck(b);
                   },
                   true, "Invalid profile count 2147483647! Resetting savegame", 5, true},
        DamageCase{"CountMinus5", false,
                   [](Bytes& b) {
                       // FB FF FF FF is 0xFFFFFFFB, which is -5 as a signed number. A test against
                       // the upper limit alone would let it through.
                       b[277] = 0xFB, b[278] = 0xFF, b[279] = 0xFF, b[280] = 0xFF;
                       SetCheck(b);
                   },
                   true, "Invalid profile count -5! Resetting savegame", 5, true},
        DamageCase{"CountOf8", false,
                   [](Bytes& b) {
                       // One more than the seven profiles the image has room for. The other three
                       // bytes of the count are already zero, since the file held one profile.
                       b[277] = 8;
                       SetCheck(b);
                   },
                   true, "Invalid profile count 8! Resetting savegame", 5, true},
        DamageCase{"NoFile", false, nullptr, false, "Savegame doesn't exist. Recreating!: ", 0, false}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(RmsTest, TheCorruptSaveBoxSpeaksTheLanguageTable)
{
    m_pApp->Adopt(new RecordingRMS)->Load();
    Bytes bytes = ReadBytes(SavePath());
    // Byte 40 lies in the header's language text (27 to 276). The check is left as it was, so the
    // load must reject the file.
    bytes[40] ^= 1;
    WriteBytes(SavePath(), bytes);
    const std::string table = m_Dir + "/strings.lua";
    // The stream is a temporary and is closed at the end of this statement, so the script is
    // complete on disk before LoadScript opens it.
    std::ofstream(table) << "Strings = { \"CORRUPT_SAVE_HEADER\", \"Kaputt\", "
                            "\"CORRUPT_SAVE_MSG\", \"Neu angelegt\" }\n";
    ASSERT_TRUE(lang::StrMan::Instance().LoadScript(table));
    m_Boxes.clear();
    m_pApp->Adopt(new RecordingRMS)->Load();
    // The table is shared by the whole process. It is emptied before the first assert, because an
    // assert that fails leaves the test and the German texts would then reach later tests.
    lang::StrMan::Instance().Load(m_Dir + "/none.bin");  // back to an empty table
    ASSERT_EQ(1u, m_Boxes.size());
    EXPECT_EQ("Kaputt|Neu angelegt", m_Boxes[0]);
}

TEST_F(RmsTest, TheLanguageSelectsItsLineBreakingRules)
{
    GameRMS* store = m_pApp->Adopt(new RecordingRMS);
    // Setting the language works on a store that was never loaded, and it reaches the
    // line-breaking rules, which are shared by the whole process.
    store->SetLanguage("Japanese");
    EXPECT_EQ("Japanese", lang::Rules::Instance().GetLanguage());
    // Two kanji, then two hiragana: not between the hiragana, but before them.
    EXPECT_EQ(2, lang::Rules::Instance().FindBreak(u"\u6f22\u5b57\u3072\u3089", 0, 3));
    // The rules get the whole name, the image its first 249 characters.
    const std::string longName(300, 'e');
    store->SetLanguage(longName);
    EXPECT_EQ(longName, lang::Rules::Instance().GetLanguage());
    // The name of 300 letters is no known language, so the space is not looked at and the break
    // falls at the limit of 4. With "english" below, the same text breaks at 3, just after the
    // space.
    EXPECT_EQ(4, lang::Rules::Instance().FindBreak(u"ab cd", 0, 4));  // no rule
    // A text field has 250 bytes, one of them for the terminating zero.
    EXPECT_EQ(249u, store->GetLanguage().size());
    // Also leaves the shared rules with an ordinary language for the tests that follow.
    store->SetLanguage("english");
    EXPECT_EQ(3, lang::Rules::Instance().FindBreak(u"ab cd", 0, 4));
}

TEST_F(RmsTest, ExtraDataIsReadRightAfterTheImage)
{
    ExtraRMS* store = new ExtraRMS;
    // The second store starts with 1 in this place, so finding 99 there shows that the value was
    // read from the file.
    store->m_Extra[0] = 99;
    m_pApp->Adopt(store)->Load();  // no file: the fresh image and its extra data are written
    ExtraRMS* again = new ExtraRMS;
    m_pApp->Adopt(again)->Load();
    EXPECT_TRUE(again->m_ExtraRead);
    EXPECT_TRUE(again->m_Errors.empty());
    EXPECT_EQ(99, again->m_Extra[0]);
    EXPECT_EQ(16, again->m_Extra[15]);

    // A valid image without the extra data: the derived store reports 5 and
    // keeps the image as read.
    m_pApp->Adopt(new RecordingRMS)->Load();
    ASSERT_TRUE(GetRMS()->AddProfile("Anna", "english", "york"));
    GetRMS()->Save();
    ExtraRMS* wanting = new ExtraRMS;
    m_pApp->Adopt(wanting)->Load();
    EXPECT_EQ(std::vector<int>{5}, wanting->m_Errors);
    EXPECT_TRUE(wanting->IsLoaded());
    EXPECT_EQ("Anna", wanting->GetName());
    // Missing extra data does not make the image unusable: the file is not moved aside and Anna is
    // still there.
    EXPECT_FALSE(Exists(SavePath() + ".bak"));
}

// A save that fails leaves the previous file byte for byte and reports its code.
class FailedSave : public RmsTest {
protected:
    // Leaves one profile on disk and two in memory. A save that went through would change the
    // file, so an unchanged file really shows that the save failed. The errors are cleared to
    // leave room for just those of the test.
    void SetUp() override
    {
        RmsTest::SetUp();
        m_pStore = new ExtraRMS;
        m_pApp->Adopt(m_pStore)->Load();
        ASSERT_TRUE(m_pStore->AddProfile("Anna", "english", "york"));
        m_pStore->Save();
        m_Before = ReadBytes(SavePath());
        ASSERT_EQ(285558u, m_Before.size());
        m_pStore->m_Errors.clear();
        ASSERT_TRUE(m_pStore->AddProfile("Bert", "english", "hull"));
    }
    // The failure is logged as an error with its reason, and the game's
    // hook still hears of it.
    void ExpectUntouched(int code, const std::string& reason)
    {
        EXPECT_TRUE(LogHas("Unable to save the game to " + m_pStore->GetPath() + ": " + reason + "  [MSG_ERROR]"))
            << Captured();
        EXPECT_EQ(std::vector<int>{code}, m_pStore->m_Errors);
        EXPECT_EQ(m_Before, ReadBytes(SavePath()));
        EXPECT_FALSE(TempLeft());
        // The image in memory is still whole and the next save goes through.
        EXPECT_EQ(2, m_pStore->GetProfileC());
    }
    ExtraRMS* m_pStore = nullptr;
    // The file as last saved successfully, with Anna alone in it.
    Bytes m_Before;
};

TEST_F(FailedSave, AWriteFailingMidwayKeepsThePreviousSave)
{
    {
        // The file system refuses every byte past 100000 of a file.
        scratch::FullDisk full(100000);
        // The save is 285558 bytes long, so it fails partway. The limit ends with the block, which
        // lets the same store save successfully further down.
        m_pStore->Save();
    }
    // Code 10 is reported when the contents of the save cannot be produced or written; code 9, in
    // the tests below, when the file cannot be created or put in place.
    ExpectUntouched(10, std::strerror(EFBIG));

    m_pStore->m_Errors.clear();
    m_pStore->Save();
    EXPECT_TRUE(m_pStore->m_Errors.empty());
    // The store lost nothing by the failure: the later save carries both profiles, Anna and Bert.
    EXPECT_EQ(2, SaveFile(ReadBytes(SavePath())).I32(277));
}

TEST_F(FailedSave, TheExtraDataFailingKeepsThePreviousSave)
{
    // Here the failure comes while the data is being gathered, with no fault of the file system,
    // so the reason is the store's own text and not one from strerror.
    m_pStore->m_FailExtra = true;
    m_pStore->Save();
    ExpectUntouched(10, "its data could not be put together");
}

TEST_F(FailedSave, ASaveFolderThatTakesNoFileReports9)
{
    // Save does not make the folder again. It reports that there is no such folder, and the last
    // check sees that it is still absent.
    std::filesystem::remove_all(m_Dir + "/Fennlow");
    m_pStore->Save();
    EXPECT_EQ(std::vector<int>{9}, m_pStore->m_Errors);
    EXPECT_TRUE(LogHas("Unable to save the game to " + m_pStore->GetPath() + ": " + std::strerror(ENOENT) +
                       "  [MSG_ERROR]"))
        << Captured();
    EXPECT_FALSE(Exists(m_Dir + "/Fennlow"));
}

TEST_F(FailedSave, AReplacementThatFailsLeavesNoTemporaryFile)
{
    // The save's name is taken by a folder that is not empty.
    std::filesystem::remove(SavePath());
    // The file inside matters: a non-empty folder cannot be replaced by renaming a file over it.
    // The temporary file must be gone although the last step of the save could not be done.
    std::filesystem::create_directories(SavePath() + "/inside");
    m_pStore->Save();
    EXPECT_EQ(std::vector<int>{9}, m_pStore->m_Errors);
    EXPECT_TRUE(LogHas("Unable to save the game to " + m_pStore->GetPath() + ": a folder has that name  [MSG_ERROR]"))
        << Captured();
    EXPECT_TRUE(std::filesystem::is_directory(SavePath()));
    EXPECT_FALSE(TempLeft());
}

// The save folder is tried as the store loads, so the player learns at the
// start of a session that it cannot be kept, not when the quit loses it: a
// folder too full for a save (as a read-only one) refuses the trial file, or
// the fresh image's save, and the player is told once, with the file and the
// system's reason. The save on disk stays as it was, no trial file is left,
// and no save error is reported for a save nobody asked for. Each later save
// still tries, and says why it failed until one writes the file.
struct FolderTrial {
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores
    // only.
    const char* name;
    bool saveThere;  // a loadable save is in the folder, else none is
    bool full;       // the folder refuses every byte past 100000 of a file
};

class TriedAtLoad : public RmsTest, public ::testing::WithParamInterface<FolderTrial> {};

// Runs in two stages. The first load happens with or without the write limit and shows what the
// player is told. After that the store saves once under the limit and once without it, to see that
// a failure is remembered and then cleared.
TEST_P(TriedAtLoad, AFolderThatCannotTakeASaveIsToldOnce)
{
    const FolderTrial& c = GetParam();
    if (c.saveThere) {
        GameRMS* player = m_pApp->Adopt(new RecordingRMS);
        player->Load();
        ASSERT_TRUE(player->AddProfile("Anna", "english", "york"));
        player->Save();
        // Preparing the save must not count towards the boxes of the load under test.
        m_Boxes.clear();
    }
    const Bytes before = ReadBytes(SavePath());
    RecordingRMS* store = new RecordingRMS;
    {
        // A null pointer means no limit. The object lives for this block alone, so the limit
        // covers the load and nothing after it.
        std::unique_ptr<scratch::FullDisk> full(c.full ? new scratch::FullDisk(100000) : nullptr);
        m_pApp->Adopt(store)->Load();
    }
    EXPECT_TRUE(store->IsLoaded());
    // A missing save is made at once where the folder takes it.
    if (c.saveThere || c.full) {
        // Holds for a missing save as well: both reads then find no file, which shows that no
        // half-written one was left under the save's name.
        EXPECT_EQ(before, ReadBytes(SavePath())) << "the save on disk changed";
    }
    EXPECT_FALSE(TempLeft());
    const std::string reason = std::strerror(EFBIG);
    // A folder that can be written gives no sign of having been tried: no box, no log line, no
    // error and no trial file.
    if (!c.full) {
        EXPECT_TRUE(m_Boxes.empty());
        EXPECT_FALSE(LogHas("Unable to write a file beside the savegame")) << Captured();
        EXPECT_TRUE(store->m_Errors.empty());
        return;
    }
    ASSERT_EQ(1u, m_Boxes.size());
    // The box names the file as the system writes paths; the log keeps the
    // engine's form.
    std::string shown = store->GetPath();
    // GetPath uses backslashes, which the box replaces with forward slashes; the log line below is
    // compared with the path unchanged.
    std::replace(shown.begin(), shown.end(), '\\', '/');
    EXPECT_EQ("Game will not be saved|The game cannot be saved: the save folder cannot be written. The save file "
              "there is left as it is, and nothing will be saved while the folder cannot be written.\n" +
                  shown + ": " + reason,
              m_Boxes[0]);
    EXPECT_TRUE(LogHas("Unable to write a file beside the savegame " + store->GetPath() + ": " + reason +
                       "; the game runs, and no save can be written while this lasts  [MSG_ERROR]"))
        << Captured();
    // Only the fresh image's save, which the store must write, reports.
    EXPECT_EQ(c.saveThere ? std::vector<int>{} : std::vector<int>{10}, store->m_Errors);
    {
        scratch::FullDisk full(100000);
        store->Save();
    }
    // The reason of the last failed save can be asked for afterwards, in the same words as the
    // log.
    EXPECT_EQ("Unable to save the game to " + store->GetPath() + ": " + reason, store->GetSaveFailure());
    EXPECT_EQ(before, ReadBytes(SavePath()));
    // Without the limit the save goes through, and success empties the stored reason.
    store->Save();
    EXPECT_EQ("", store->GetSaveFailure());
    EXPECT_EQ(GameRMS::IMAGE_SIZE, ReadBytes(SavePath()).size());
    // Still the box from the load: the failed save in between did not open another.
    EXPECT_EQ(1u, m_Boxes.size());
}

INSTANTIATE_TEST_SUITE_P(Folders, TriedAtLoad,
                         ::testing::Values(FolderTrial{"WritableWithASave", true, false},
                                           FolderTrial{"WritableWithoutASave", false, false},
                                           FolderTrial{"FullWithASave", true, true},
                                           FolderTrial{"FullWithoutASave", false, true}),
                         [](const ::testing::TestParamInfo<FolderTrial>& info) { return std::string(info.param.name); });

// A save name its folder cannot hold is told as the store loads, as a
// folder that takes no file is: once, with the file and the reason, and the
// game runs. A name of the longest length the folder takes is saved.
struct SaveName {
    const char* name;
    long beyondLongest;  // bytes past the longest name the folder takes, when no exact length is given
    // Zero means the length is worked out from the folder's limit; any other value is used as it
    // is.
    size_t exact;
};

class NamedAtLoad : public RmsTest, public ::testing::WithParamInterface<SaveName> {};

// The limit on name lengths is asked of the file system, as it differs between systems, and each
// case decides by comparing its length with it whether the save must succeed or be refused.
TEST_P(NamedAtLoad, ANameTheFolderCannotHoldIsToldOnce)
{
    const SaveName& c = GetParam();
    const long longest = ::pathconf(m_Dir.c_str(), _PC_NAME_MAX);
    // pathconf returns -1 on an error or where there is no limit. Stopping here keeps that value
    // out of the unsigned length below.
    ASSERT_GT(longest, 12);
    // Where the limit is 255, the cases give 255, 256 and 300.
    const size_t length = c.exact ? c.exact : static_cast<size_t>(longest + c.beyondLongest);
    // The name has to be in place before Load, which tries to write the file under it.
    m_pApp->m_SaveName = std::string(length, 'a');
    RecordingRMS* store = new RecordingRMS;
    m_pApp->Adopt(store)->Load();
    EXPECT_TRUE(store->IsLoaded());
    EXPECT_FALSE(TempLeft());
    if (length <= static_cast<size_t>(longest)) {
        EXPECT_TRUE(m_Boxes.empty()) << (m_Boxes.empty() ? "" : m_Boxes[0]);
        // At the full length a temporary name made by adding to the save's name would no longer
        // fit in the folder, so this case also covers how the new file is put in place.
        EXPECT_EQ(GameRMS::IMAGE_SIZE, ReadBytes(m_Dir + "/Fennlow/" + m_pApp->m_SaveName).size());
        return;
    }
    // The store gives this reason itself, with both numbers, in place of the system's error text.
    const std::string reason = "its name is " + std::to_string(length) +
                               " bytes long, and the folder takes names of at most " + std::to_string(longest) +
                               " bytes";
    ASSERT_EQ(1u, m_Boxes.size());
    // The box must start with this title and message; the reason is looked for separately, after
    // the path.
    EXPECT_EQ(0u, m_Boxes[0].find("Game will not be saved|The game cannot be saved: ")) << m_Boxes[0];
    EXPECT_NE(m_Boxes[0].find(": " + reason), std::string::npos) << m_Boxes[0];
    EXPECT_TRUE(LogHas("Unable to write a file beside the savegame " + store->GetPath() + ": " + reason +
                       "; the game runs, and no save can be written while this lasts  [MSG_ERROR]"))
        << Captured();
    store->Save();
    EXPECT_EQ("Unable to save the game to " + store->GetPath() + ": " + reason, store->GetSaveFailure());
    EXPECT_EQ(1u, m_Boxes.size());
}

INSTANTIATE_TEST_SUITE_P(Names, NamedAtLoad,
                         ::testing::Values(SaveName{"TheLongestTheFolderTakes", 0, 0},
                                           SaveName{"OneByteLonger", 1, 0}, SaveName{"ThreeHundredBytes", 0, 300}),
                         [](const ::testing::TestParamInfo<SaveName>& info) { return std::string(info.param.name); });

// Reset fills the image but does not count as a load. ProfileValid looks at the count and index
// and says yes, while GetCurrentProfileData stays null until Load has run, so the getters fall
// back to their defaults: rank 0, an empty name and "english" as location.
TEST_F(RmsTest, NothingIsCurrentBeforeTheStoreIsLoaded)
{
    GameRMS* store = m_pApp->Adopt(new RecordingRMS);
    store->Reset();
    ASSERT_TRUE(store->AddProfile("Anna", "english", "york"));
    EXPECT_TRUE(store->ProfileValid());
    EXPECT_EQ(nullptr, store->GetCurrentProfileData());
    EXPECT_EQ(0, store->GetRank(1));
    EXPECT_EQ("", store->GetName());
    EXPECT_EQ("english", store->GetLocation());
    EXPECT_FALSE(Exists(SavePath()));  // Reset never touches the file
}

// Profile operations on a loaded store.
struct ProfileCase {
    // Becomes the last part of the test's name.
    const char* name;
    // Brings the store into the state under test, starting from a freshly loaded one.
    std::function<void(GameRMS&)> act;
    // Looks at the result. It may go on changing the store, as several cases do.
    std::function<void(GameRMS&)> check;
    const char* logLine;  // "" for none expected
};

class Profiles : public RmsTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(Profiles, Behave)
{
    GameRMS* store = m_pApp->Adopt(new RecordingRMS);
    store->Load();
    // Removes what the load logged, so an expected line must come from the case itself.
    Captured().clear();
    GetParam().act(*store);
    GetParam().check(*store);
    // An empty text skips the comparison; it does not demand that the log be empty.
    if (*GetParam().logLine) {
        EXPECT_TRUE(LogHas(GetParam().logLine)) << Captured();
    }
}

void AddN(GameRMS& s, int n)
{
    // Names run from P0 to P(n-1), and the last one added is current. A failed assert here leaves
    // this helper but not the test that called it.
    for (int i = 0; i < n; ++i) ASSERT_TRUE(s.AddProfile("P" + std::to_string(i), "english", "loc"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Profiles,
    ::testing::Values(
        ProfileCase{"EighthIsRefused", [](GameRMS& s) { AddN(s, 7); },
                    [](GameRMS& s) {
                        // The seven profiles fill the image. The refused one must not overwrite
                        // the last, so P6 is looked up afterwards.
                        EXPECT_FALSE(s.AddProfile("Eight", "english", "loc"));
                        EXPECT_EQ(7, s.GetProfileC());
                        EXPECT_EQ("P6", s.GetNameFromID(6));
                    },
                    "Unable to add a profile.. delete one first!  [MSG_WARNING]"},
        ProfileCase{"CheatNameInOtherCase",
                    [](GameRMS& s) { ASSERT_TRUE(s.AddProfile("cHEATER", "english", "loc")); },
                    [](GameRMS& s) {
                        // The name is compared without regard to case but as a whole: "Cheaters",
                        // with one letter more, does not count. The flag belongs to the profile,
                        // so adding an ordinary one, which becomes current, ends the cheating.
                        EXPECT_TRUE(s.IsCheating());
                        ASSERT_TRUE(s.AddProfile("Cheaters", "english", "loc"));
                        EXPECT_FALSE(s.IsCheating());
                    },
                    "Adding profile cHEATER [ english] to index 0"},
        ProfileCase{"DeleteCurrentTwoOfFour",
                    [](GameRMS& s) {
                        // With P0 to P3 and 2 current, deleting 2 moves P3 down from index 3 to 2
                        // and steps the current index back to 1. The slot that became free reads
                        // as empty, so no old name is left behind.
                        AddN(s, 4);
                        s.SetProfile(2);
                        s.DeleteProfile(2);
                    },
                    [](GameRMS& s) {
                        EXPECT_EQ(3, s.GetProfileC());
                        EXPECT_EQ(1, s.GetCurrentProfile());
                        EXPECT_EQ("P3", s.GetNameFromID(2));
                        EXPECT_EQ("", s.GetNameFromID(3));
                    },
                    "Deleting profile 2, 3 profiles left"},
        ProfileCase{"DeleteZeroWhileCurrent",
                    [](GameRMS& s) {
                        // The same step back from index 0 gives -1, which means that no profile is
                        // current even though P1 has moved to index 0. The caller has to select
                        // one.
                        AddN(s, 2);
                        s.SetProfile(0);
                        s.DeleteProfile(0);
                    },
                    [](GameRMS& s) {
                        EXPECT_EQ(-1, s.GetCurrentProfile());
                        EXPECT_FALSE(s.ProfileValid());
                        EXPECT_EQ("", s.GetName());
                        EXPECT_EQ("P1", s.GetNameFromID(0));
                    },
                    "Deleting profile 0, 1 profiles left"},
        ProfileCase{"InvalidIndicesAreLoggedAndIgnored",
                    [](GameRMS& s) {
                        // After two adds the current index is 1. Neither the selection of 5 nor
                        // the deletion of -1 may change the index or the count.
                        AddN(s, 2);
                        s.SetProfile(5);
                        s.DeleteProfile(-1);
                    },
                    [](GameRMS& s) {
                        EXPECT_EQ(2, s.GetProfileC());
                        EXPECT_EQ(1, s.GetCurrentProfile());
                    },
                    "Invalid profile ID -1"},
        ProfileCase{"RankAndTrophyOutsideTheirRanges", [](GameRMS& s) {},
                    [](GameRMS& s) {
                        // The answers outside the ranges differ by kind and by state: a rank is 0
                        // without a profile but 100 for a bad index with one, a trophy value is -1
                        // in both situations, and an integer is 0.
                        EXPECT_EQ(0, s.GetRank(2000));  // no profile
                        EXPECT_EQ(-1, s.GetTrophyValue(0));
                        AddN(s, 1);
                        EXPECT_EQ(100, s.GetRank(2000));
                        EXPECT_EQ(100, s.GetRank(-1));
                        EXPECT_EQ(-1, s.GetTrophyValue(1000));
                        EXPECT_EQ(0, s.GetTrophyValue(999));
                        EXPECT_EQ(0, s.GetInt(3000));
                        // Writes just past the end are dropped. Index 2000 would otherwise land in
                        // the first integer, which follows the entries directly.
                        s.SetInt(3000, 5);
                        s.SetOpen(2000, 2);
                        EXPECT_EQ(0, s.IsOpen(2000));
                        s.SetOpen(1999, 2);
                        // A state of 2 counts as cleared, here in the last valid entry.
                        EXPECT_TRUE(s.IsCleared(1999));
                    },
                    ""},
        ProfileCase{"VolumesAreClamped",
                    [](GameRMS& s) {
                        // Volumes are held to the range 0 to 100 when set, so 150 is stored as 100
                        // and -3 as 0.
                        s.SetSoundVolume(150.0f);
                        s.SetMusicVolume(-3.0f);
                    },
                    [](GameRMS& s) {
                        EXPECT_EQ(100.0f, s.GetSoundVolume());
                        EXPECT_EQ(0.0f, s.GetMusicVolume());
                        s.SetSoundVolume(-3.0f);
                        EXPECT_EQ(0.0f, s.GetSoundVolume());
                    },
                    ""},
        ProfileCase{"LanguageKeepsItsFirst249Characters", [](GameRMS& s) { s.SetLanguage(std::string(300, 'l')); },
                    [](GameRMS& s) {
                        EXPECT_EQ(std::string(249, 'l'), s.GetLanguage());
                        // The shorter name must end the text properly: if only its two letters
                        // were copied over the field, the other 247 would still follow.
                        s.SetLanguage("de");
                        EXPECT_EQ("de", s.GetLanguage());  // nothing of the longer one shows through
                    },
                    ""},
        ProfileCase{"NoProfileGivesDefaults", [](GameRMS& s) {},
                    [](GameRMS& s) {
                        // The location falls back to "english" while the name is empty; both hold
                        // before a first profile exists.
                        EXPECT_EQ("english", s.GetLocation());
                        EXPECT_EQ("", s.GetName());
                        EXPECT_EQ(0, s.IsOpen(0));
                        EXPECT_FALSE(s.IsCheating());
                        EXPECT_EQ("", s.GetLocationFromID(0));
                        EXPECT_EQ(7, s.GetMaxProfileC());
                    },
                    ""},
        ProfileCase{"NamesExistWithOrWithoutCase", [](GameRMS& s) { AddN(s, 3); },
                    [](GameRMS& s) {
                        EXPECT_TRUE(s.ProfileNameExists("P1", true));
                        EXPECT_FALSE(s.ProfileNameExists("p1", true));
                        EXPECT_TRUE(s.ProfileNameExists("p1", false));
                        // The wide form takes UTF-16 text and must find the same narrow name.
                        EXPECT_TRUE(s.ProfileNameExistsW(u"p2", false));
                        EXPECT_FALSE(s.ProfileNameExists("P3", false));
                    },
                    ""}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

// Names, languages and locations by length.
struct LengthCase {
    // Number of letters in the text that is tried as name, language and location.
    size_t length;
    bool valid;      // IsValidProfileName
    bool added;      // AddProfile
    size_t stored;   // characters kept
};

class NameLengths : public RmsTest, public ::testing::WithParamInterface<LengthCase> {};

// Checking and storing have different limits. The check takes at most 248 characters, AddProfile
// takes up to 250, and at most 249 are kept because the 250-byte field needs its terminating zero.
// A text of 250 is thus accepted but loses its last character, and one of 251 is refused.
TEST_P(NameLengths, AreCheckedAndStored)
{
    const LengthCase& c = GetParam();
    GameRMS* store = m_pApp->Adopt(new RecordingRMS);
    store->Load();
    const std::string text(c.length, 'n');
    EXPECT_EQ(c.valid, store->IsValidProfileName(text));
    EXPECT_EQ(c.added, store->AddProfile(text, "english", "york"));
    EXPECT_EQ(c.added ? 1 : 0, store->GetProfileC());
    if (c.added) {
        EXPECT_EQ(std::string(c.stored, 'n'), store->GetName());
    }
    // The same limits hold for the language and the location.
    EXPECT_EQ(c.added, store->AddProfile("x", text, text));
    if (c.added) {
        // The new profile is the last one, at the count minus one.
        EXPECT_EQ(std::string(c.stored, 'n'), store->GetLanguageFromID(store->GetProfileC() - 1));
        EXPECT_EQ(std::string(c.stored, 'n'), store->GetLocation());
    } else {
        EXPECT_FALSE(store->ProfileValid());  // refused after the index moved on
    }
}

// The values stand on both sides of each limit: 248 and 249 for the check, 249 and 250 for cutting
// off, 250 and 251 for refusal.
INSTANTIATE_TEST_SUITE_P(Lengths, NameLengths,
                         ::testing::Values(LengthCase{1, true, true, 1}, LengthCase{248, true, true, 248},
                                           LengthCase{249, false, true, 249}, LengthCase{250, false, true, 249},
                                           LengthCase{251, false, false, 0}));

TEST_F(RmsTest, NamesOfBlanksOrEmptyAreNotValid)
{
    GameRMS* store = m_pApp->Adopt(new RecordingRMS);
    // The store has not been loaded here: checking a name needs no image.
    EXPECT_FALSE(store->IsValidProfileName(""));
    EXPECT_FALSE(store->IsValidProfileName(" \t  "));
    // Bytes of 0xFF count as blanks, so a name made of them and a space has nothing to show.
    EXPECT_FALSE(store->IsValidProfileName("\xFF\xFF "));
    EXPECT_TRUE(store->IsValidProfileName(" a "));
    EXPECT_TRUE(store->IsValidProfileNameW(u"\u00e9"));
    EXPECT_FALSE(store->IsValidProfileNameW(u"  "));
}

TEST_F(RmsTest, ACurrentIndexOutsideTheProfilesMeansNoneIsCurrent)
{
    // Counts of 0 to 7 are the store's own; any current index is, since
    // adding a profile beyond the last stores one itself.
    for (const int32_t current : {50, -1, 3}) {
        GameRMS* store = m_pApp->Adopt(new RecordingRMS);
        store->Load();
        AddN(*store, 7);
        store->Save();
        Bytes bytes = ReadBytes(SavePath());
        // Writes the index into the header low byte first: 50 becomes 32 00 00 00 and -1 becomes
        // four bytes of FF. The cast to unsigned comes first so that shifting a negative number is
        // well defined.
        for (int i = 0; i < 4; ++i) bytes[281 + i] = static_cast<uint8_t>(static_cast<uint32_t>(current) >> (8 * i));
        // Without a matching check the file would be rejected as damaged before the index was
        // looked at.
        SetCheck(bytes);
        WriteBytes(SavePath(), bytes);
        m_Boxes.clear();
        RecordingRMS* again = new RecordingRMS;
        m_pApp->Adopt(again)->Load();
        EXPECT_TRUE(m_Boxes.empty()) << current;
        EXPECT_TRUE(again->m_Errors.empty()) << current;
        EXPECT_EQ(7, again->GetProfileC());
        // The index is kept as it was read, not corrected; the accessors decide whether it names a
        // profile.
        EXPECT_EQ(current, again->GetCurrentProfile());
        // With seven profiles the valid indices are 0 to 6, so of the three values only 3 selects
        // one.
        EXPECT_EQ(current == 3, again->ProfileValid());
        EXPECT_EQ(current == 3, again->GetCurrentProfileData() != nullptr);
        EXPECT_EQ(current == 3 ? "P3" : "", again->GetName());
        // Reading by an explicit index does not depend on the current one.
        EXPECT_EQ("P6", again->GetNameFromID(6));
        EXPECT_FALSE(Exists(SavePath() + ".bak"));
        // The next round must begin without a file. Otherwise its store would load seven profiles,
        // and the first AddProfile would be refused.
        std::filesystem::remove(SavePath());
    }
}

const char* const UNKEPT_FULL_BOX =
    "Game will not be saved|Your saved game cannot be used, and it cannot be kept aside either: too many unusable "
    "saves are kept in the save folder already. It is left as it is, and nothing will be saved until the game is "
    "started again. Remove old .bak files from the save folder to save again.";
const char* const UNKEPT_BOX =
    "Game will not be saved|Your saved game cannot be used, and it could not be moved aside to keep it. It is left "
    "as it is, and nothing will be saved until the game is started again.";

// Fixture for saves that have to be moved aside. It spoils a real save without correcting the
// check, so the next load finds it unusable with error 6 and must either keep it under another
// name or leave it alone.
class KeptAside : public RmsTest {
protected:
    // Damages the save in place the way a bad disk would: one byte of a profile.
    void DamageSave(uint8_t mark)
    {
        Bytes bytes = ReadBytes(SavePath());
        // Byte 300 is the 16th of the first profile's name (285 + 15). Any mark but zero changes
        // it and so breaks the check.
        bytes[300] ^= mark;
        WriteBytes(SavePath(), bytes);
    }
    // A player's save with one profile, damaged; its bytes.
    Bytes DamagedPlayersSave()
    {
        GameRMS* store = m_pApp->Adopt(new RecordingRMS);
        store->Load();
        // EXPECT is used because the function returns a value, and the ASSERT macros work in void
        // functions only.
        EXPECT_TRUE(store->AddProfile("Anna", "english", "york"));
        store->Save();
        DamageSave(1);
        return ReadBytes(SavePath());
    }
};

// Each round ends with a load that moves the damaged file aside and writes a fresh one, from which
// the next round starts. The kept names are .bak, then .1.bak, .2.bak and so on, and the first
// free one is taken.
TEST_F(KeptAside, EveryUnusableSaveIsKeptUnderANameOfItsOwn)
{
    std::vector<Bytes> damaged;
    for (uint8_t start = 1; start <= 3; ++start) {
        GameRMS* store = m_pApp->Adopt(new RecordingRMS);
        store->Load();
        ASSERT_TRUE(store->AddProfile("Player" + std::to_string(start), "english", "york"));
        store->Save();
        // The name and the mark differ from round to round, so the kept files can be told apart.
        DamageSave(start);
        damaged.push_back(ReadBytes(SavePath()));
        // A file of the player's own under the second name is not taken.
        if (start == 1) WriteBytes(SavePath() + ".1.bak", Bytes{'m', 'i', 'n', 'e'});
        m_pApp->Adopt(new RecordingRMS)->Load();
    }
    // One box for each damaged file; the loads of a fresh file show none.
    EXPECT_EQ(3u, m_Boxes.size());
    EXPECT_EQ(damaged[0], ReadBytes(SavePath() + ".bak"));
    EXPECT_EQ(Bytes({'m', 'i', 'n', 'e'}), ReadBytes(SavePath() + ".1.bak"));
    // In the second round .bak and .1.bak are both taken, so the file goes to .2.bak.
    EXPECT_EQ(damaged[1], ReadBytes(SavePath() + ".2.bak"));
    EXPECT_EQ(damaged[2], ReadBytes(SavePath() + ".3.bak"));
    EXPECT_TRUE(LogHas("The unusable savegame is kept as " + GetRMS()->GetPath() + ".3.bak")) << Captured();
    EXPECT_EQ(0, GetRMS()->GetProfileC());
}

TEST_F(KeptAside, ADamagedSaveWithEveryKeptNameTakenIsNeverWrittenOver)
{
    const Bytes damaged = DamagedPlayersSave();
    WriteBytes(SavePath() + ".bak", Bytes{0});
    // Together with .bak this takes MAX_KEPT_FILES names, numbered up to one below it.
    for (int n = 1; n < GameRMS::MAX_KEPT_FILES; ++n) WriteBytes(SavePath() + "." + std::to_string(n) + ".bak", Bytes{1});

    RecordingRMS* again = new RecordingRMS;
    m_pApp->Adopt(again)->Load();
    EXPECT_TRUE(again->IsLoaded());
    EXPECT_EQ(0, again->GetProfileC());
    // One box, and it says the session will not be saved and why; not that
    // the save is being reset.
    ASSERT_EQ(1u, m_Boxes.size());
    EXPECT_EQ(UNKEPT_FULL_BOX, m_Boxes[0]);
    EXPECT_TRUE(LogHas("100 files are kept already; it stays in place and the game runs without saving")) << Captured();
    // This would be the next name in the row: the store must stop at its limit and not go on
    // counting.
    EXPECT_FALSE(Exists(SavePath() + ".100.bak"));
    // No save replaces it, the one at exit included.
    ASSERT_TRUE(again->AddProfile("Bert", "english", "hull"));
    again->Save();
    EXPECT_EQ(damaged, ReadBytes(SavePath()));
    // The 6 comes from the load that found the damage, the 9 from the save that was refused.
    EXPECT_EQ((std::vector<int>{6, 9}), again->m_Errors);
    EXPECT_FALSE(TempLeft());
}

TEST_F(KeptAside, ADamagedSaveInAFolderThatRefusesTheMoveIsNeverWrittenOver)
{
    const Bytes damaged = DamagedPlayersSave();
    // The game runs as a user who may read the save folder but not change it.
    ASSERT_EQ(0, chmod(m_Dir.c_str(), 0711));
    ASSERT_EQ(0, chmod((m_Dir + "/Fennlow").c_str(), 0755));
    ASSERT_EQ(0, chmod(SavePath().c_str(), 0644));
    // The block runs in a child process, so giving up root does not affect the other tests. The
    // group is dropped first, since that is no longer allowed once the user has changed. Nothing
    // the child changes in memory comes back, so its exit code tells which step failed, from 3 for
    // the change of user to 7 for the error list.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(3);
            RecordingRMS* again = new RecordingRMS;
            m_pApp->Adopt(again)->Load();
            if (!again->IsLoaded() || again->GetProfileC() != 0) std::_Exit(4);
            if (m_Boxes != std::vector<std::string>{UNKEPT_BOX}) std::_Exit(5);
            if (!LogHas("Unable to keep the unusable savegame as " + again->GetPath() +
                        ".bak (Access is denied.); it stays in place and the game runs without saving"))
                std::_Exit(6);
            again->Save();
            std::_Exit(again->m_Errors == std::vector<int>{6, 9} ? 0 : 7);
        },
        ::testing::ExitedWithCode(0), "");
    // Gives write access back before the results are examined.
    ASSERT_EQ(0, chmod((m_Dir + "/Fennlow").c_str(), 0777));
    // The file is what the two processes share, so it is checked here, after the child has tried
    // to save.
    EXPECT_EQ(damaged, ReadBytes(SavePath()));
    EXPECT_FALSE(Exists(SavePath() + ".bak"));
    EXPECT_FALSE(TempLeft());
}

TEST_F(RmsTest, ASaveThatExistsButCannotBeReadIsLeftUntouched)
{
    // A folder holds the save's name: the file exists but no read gets it.
    std::filesystem::create_directories(SavePath() + "/inside");
    RecordingRMS* store = new RecordingRMS;
    m_pApp->Adopt(store)->Load();
    EXPECT_TRUE(store->IsLoaded());
    ASSERT_EQ(1u, m_Boxes.size());
    EXPECT_EQ("Saved Game Unreadable|Your saved game could not be read. It is left as it is, and nothing will be "
              "saved until the game is started again.",
              m_Boxes[0]);
    EXPECT_TRUE(LogHas("Unable to read the savegame " + store->GetPath() +
                       "; it is left untouched and the game runs without saving"))
        << Captured();
    // Treating the failed read as a missing file would make the store write a fresh image over a
    // save that may be sound.
    EXPECT_FALSE(LogHas("Recreating")) << Captured();
    // The game plays on a fresh image, and no save touches the file.
    ASSERT_TRUE(store->AddProfile("Anna", "english", "york"));
    store->Save();
    // The load reports 5 because nothing could be read, and the later save is refused with 9.
    EXPECT_EQ((std::vector<int>{5, 9}), store->m_Errors);
    EXPECT_TRUE(std::filesystem::is_directory(SavePath() + "/inside"));
    // A file that could not be read is not moved aside either: it stays under its own name.
    EXPECT_FALSE(Exists(SavePath() + ".bak"));
    EXPECT_FALSE(TempLeft());
}

TEST_F(RmsTest, ASaveTheGameMayNotReadKeepsThePlayersProfiles)
{
    GameRMS* player = m_pApp->Adopt(new RecordingRMS);
    player->Load();
    ASSERT_TRUE(player->AddProfile("Anna", "english", "york"));
    player->Save();
    const Bytes before = ReadBytes(SavePath());
    // The game runs as a user the file refuses, in a folder it may write.
    ASSERT_EQ(0, chmod(SavePath().c_str(), 0));
    ASSERT_EQ(0, chmod(m_Dir.c_str(), 0711));
    ASSERT_EQ(0, chmod((m_Dir + "/Fennlow").c_str(), 0777));
    // Run in a child process for the change of user. Exit code 0 says that the game ran on an
    // empty image after a single box and could add a profile; whether Save kept its hands off the
    // file is seen afterwards, from outside.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(3);
            RecordingRMS* store = new RecordingRMS;
            m_pApp->Adopt(store)->Load();
            const bool played = store->IsLoaded() && store->GetProfileC() == 0 && m_Boxes.size() == 1 &&
                                store->AddProfile("Bert", "english", "hull");
            store->Save();
            std::_Exit(played ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Makes the file readable again for the comparison in case the test itself does not run as
    // root.
    ASSERT_EQ(0, chmod(SavePath().c_str(), 0600));
    EXPECT_EQ(before, ReadBytes(SavePath()));
    EXPECT_FALSE(Exists(SavePath() + ".bak"));
    EXPECT_FALSE(TempLeft());
}

}  // namespace
}  // namespace rmstest
