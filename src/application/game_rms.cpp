#include "application/game_rms.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "application/game_app.h"
#include "application/window_handler.h"
#include "lang/lang_util.h"
#include "lang/rules.h"
#include "lang/tables/strman.h"
#include "num/crc32.h"
#include "util/file_io.h"
#include "util/log.h"
#include "util/text_case.h"
#include "vfs/vfs.h"
#include "win32/windows.h"

namespace {

uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }

float GetF32(const uint8_t* p)
{
    const uint32_t bits = GetU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof(v));
    return v;
}

void PutF32(uint8_t* p, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    PutU32(p, bits);
}

// A text field ends at its first NUL; one that has none still ends inside
// its own bytes, leaving room for the terminator a field always keeps.
std::string GetText(const uint8_t* p)
{
    const void* end = std::memchr(p, 0, GameRMS::TEXT_SIZE - 1);
    const size_t length = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) : GameRMS::TEXT_SIZE - 1;
    return std::string(reinterpret_cast<const char*>(p), length);
}

// Writes at most 249 characters and zeroes the rest of the field, so no
// earlier text shows through after the terminator.
void PutText(uint8_t* p, const std::string& text)
{
    const size_t length = text.size() < GameRMS::TEXT_SIZE - 1 ? text.size() : GameRMS::TEXT_SIZE - 1;
    std::memset(p, 0, GameRMS::TEXT_SIZE);
    std::memcpy(p, text.data(), length);
}

// The caption of the boxes that say the session will not be saved, where
// the language table has none: the English table's words, capitals and
// all, so a start before the table is read shows the caption later starts
// show.
const char16_t UNKEPT_SAVE_CAPTION[] = u"Game will not be saved";

// The text of a key of the language table, or the given text where the table
// has none.
std::u16string LocalText(const char* key, const char16_t* fallback)
{
    const std::u16string text = lang::StrMan::Instance().GetString(key);
    return text.empty() ? std::u16string(fallback) : text;
}

// A message box in the player's language.
void TellPlayer(const char* captionKey, const char16_t* caption, const char* textKey, const char16_t* text)
{
    MessageBoxW(nullptr, LocalText(textKey, text).c_str(), LocalText(captionKey, caption).c_str(), MB_OK);
}

}  // namespace

GameRMS::GameRMS()
{
    // Zeroed so that the store reads as empty even before its first load.
    std::memset(m_Image, 0, sizeof(m_Image));
    if (g_pApp) {
        WindowHandler* handler = g_pApp->GetWindowHandler();
        m_Path = (handler ? handler->GetSaveFolder() : std::string()) + g_pApp->GetSaveFileName();
    }
}

GameRMS::~GameRMS() {}

GameRMS* GetRMS() { return g_pApp ? g_pApp->GetRMS() : nullptr; }

void GameRMS::Reset()
{
    std::memset(m_Image, 0, sizeof(m_Image));
    PutU32(m_Image + OFFSET_MAGIC, GetMagic());
    PutU32(m_Image + OFFSET_VERSION, GetVersion());
    PutU32(m_Image + OFFSET_CHECK, 0);
    m_Image[OFFSET_FULLSCREEN] = 1;
    PutF32(m_Image + OFFSET_MUSIC_VOLUME, GetDefaultMusicVolume());
    PutF32(m_Image + OFFSET_SOUND_VOLUME, GetDefaultSoundVolume());
    for (int profile = 0; profile < MAX_PROFILES; ++profile) {
        uint8_t* progress = Profile(profile) + PROFILE_PROGRESS;
        for (int i = 0; i < PROGRESS_COUNT; ++i) PutI32(progress + i * PROGRESS_RECORD_SIZE + 8, DEFAULT_RANK);
    }
    OnReset();
}

bool GameRMS::VerifyCheck(vfs::FileBuffer& buffer)
{
    if (buffer.GetSize() < IMAGE_SIZE || !buffer.GetData()) return false;
    uint8_t* check = buffer.GetData() + OFFSET_CHECK;
    const uint32_t stored = GetU32(check);
    PutU32(check, 0);
    return num::HashBytes(buffer.GetData(), buffer.GetSize()) == stored;
}

void GameRMS::StoreCheck(util::MemoryFile& file)
{
    if (file.GetSize() < IMAGE_SIZE || !file.GetData()) return;
    uint8_t* check = file.GetData() + OFFSET_CHECK;
    PutU32(check, 0);
    PutU32(check, num::HashBytes(file.GetData(), file.GetSize()));
}

GameRMS::KeepResult GameRMS::KeepUnusableFile()
{
    // A file the engine cannot use may still be a player's save (written by
    // a newer build, or damaged by a byte): it is kept aside before a fresh
    // image takes its place, and a file kept aside before is never replaced
    // by a later one: the first is "<name>.bak", the later ones
    // "<name>.1.bak" and on.
    for (int number = 0; number < MAX_KEPT_FILES; ++number) {
        const std::string backup = m_Path + (number ? "." + std::to_string(number) : std::string()) + ".bak";
        // Without the replace flag a name that is taken, even by a dangling
        // link, refuses the move.
        if (MoveFileExA(m_Path.c_str(), backup.c_str(), 0)) {
            LOG_MSG(util::MSG_WARNING) << "The unusable savegame is kept as " << backup;
            return KEPT;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS) {
            LOG_MSG(util::MSG_ERROR) << "Unable to keep the unusable savegame as " << backup << " ("
                                     << util::SystemMessage(error)
                                     << "); it stays in place and the game runs without saving";
            return MOVE_FAILED;
        }
    }
    LOG_MSG(util::MSG_ERROR) << "Unable to keep the unusable savegame: " << MAX_KEPT_FILES
                             << " files are kept already; it stays in place and the game runs without saving";
    return ALL_NAMES_TAKEN;
}

bool GameRMS::ProfileCountValid() const
{
    const int count = GetProfileC();
    return count >= 0 && count <= MAX_PROFILES;
}

void GameRMS::StartFresh(bool keepAside, bool damaged)
{
    const KeepResult kept = keepAside ? KeepUnusableFile() : KEPT;
    // A file that could not be kept aside is not written over either; the
    // player learns now that the session's play will be lost, and why.
    m_SaveRefused = kept != KEPT;
    if (kept == ALL_NAMES_TAKEN) {
        TellPlayer("UNKEPT_SAVE_HEADER", UNKEPT_SAVE_CAPTION, "UNKEPT_SAVE_FULL_MSG",
                   u"Your saved game cannot be used, and it cannot be kept aside either: too many unusable saves "
                   u"are kept in the save folder already. It is left as it is, and nothing will be saved until the "
                   u"game is started again. Remove old .bak files from the save folder to save again.");
    } else if (kept == MOVE_FAILED) {
        TellPlayer("UNKEPT_SAVE_HEADER", UNKEPT_SAVE_CAPTION, "UNKEPT_SAVE_MSG",
                   u"Your saved game cannot be used, and it could not be moved aside to keep it. It is left as it "
                   u"is, and nothing will be saved until the game is started again.");
    } else if (damaged) {
        TellPlayer("CORRUPT_SAVE_HEADER", u"Saved Game Corrupted", "CORRUPT_SAVE_MSG",
                   u"Your profile has been corrupted, and is being reset.");
    }
    Reset();
    m_Loaded = true;
    if (m_SaveRefused) return;
    // The fresh image's save fails in a folder that cannot be written (or
    // for the game's own data); the trial says which, and tells the player.
    Save();
    if (!m_SaveFailure.empty()) TrySaveFolder();
}

void GameRMS::TrySaveFolder()
{
    // A loaded save is not written again at start; a file of the image's
    // size made beside it finds a folder that refuses files (read-only, or
    // not the player's) and one too full for a save, before the player
    // plays a session the quit could not keep.
    util::FileIO trial;
    std::string reason;
    if (!trial.OpenTempBeside(m_Path, util::FILE_WRITE | util::FILE_BINARY)) {
        reason = trial.GetFailure();
    } else {
        trial.Write(m_Image, IMAGE_SIZE);
        if (!trial.CloseChecked()) reason = trial.GetFailure();
        trial.DiscardTemp();
    }
    if (reason.empty()) return;
    LOG_MSG(util::MSG_ERROR) << "Unable to write a file beside the savegame " << m_Path << ": " << reason
                             << "; the game runs, and no save can be written while this lasts";
    TellUnwritable(reason);
}

void GameRMS::TellUnwritable(const std::string& reason)
{
    // The box names the file, as the system writes its path, and the
    // system's reason after the player's text, so the player can mend the
    // folder.
    char shown[MAX_PATH];
    const DWORD length = GetFullPathNameA(m_Path.c_str(), sizeof(shown), shown, nullptr);
    const std::string file = length > 0 && length < sizeof(shown) ? std::string(shown, length) : m_Path;
    const std::u16string text =
        LocalText("UNWRITABLE_SAVE_MSG",
                  u"The game cannot be saved: the save folder cannot be written. The save file there is left as it "
                  u"is, and nothing will be saved while the folder cannot be written.") +
        lang::ToUnicode("\n" + file + ": " + reason);
    MessageBoxW(nullptr, text.c_str(), LocalText("UNKEPT_SAVE_HEADER", UNKEPT_SAVE_CAPTION).c_str(), MB_OK);
}

void GameRMS::Load()
{
    Reset();
    m_SaveRefused = false;
    vfs::FileBuffer buffer;
    const bool read = vfs::VFS::Instance().LoadLooseFile(m_Path, buffer, 0);

    if (!read) {
        if (GetFileAttributesA(m_Path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            LOG_MSG(util::MSG_ERROR) << "Savegame doesn't exist. Recreating!: " << m_Path;
            StartFresh(false, false);
            return;
        }
        // There is a save, but it cannot be read now (its permissions, a
        // folder of its name): it may hold the player's profiles, so it is
        // left as it is and nothing is saved over it in this session.
        OnError(ERROR_BAD_FILE);
        LOG_MSG(util::MSG_ERROR) << "Unable to read the savegame " << m_Path
                                 << "; it is left untouched and the game runs without saving";
        TellPlayer("UNREADABLE_SAVE_HEADER", u"Saved Game Unreadable", "UNREADABLE_SAVE_MSG",
                   u"Your saved game could not be read. It is left as it is, and nothing will be saved until the "
                   u"game is started again.");
        Reset();
        m_Loaded = true;
        m_SaveRefused = true;
        return;
    }

    if (!VerifyCheck(buffer)) {
        OnError(ERROR_BAD_CHECK);
        LOG_MSG(util::MSG_ERROR) << "Invalid CRC32! Resetting savegame";
        StartFresh(true, true);
        return;
    }

    std::memcpy(m_Image, buffer.GetData(), IMAGE_SIZE);
    if (GetU32(m_Image + OFFSET_VERSION) != GetVersion() || GetU32(m_Image + OFFSET_MAGIC) != GetMagic()) {
        OnError(ERROR_BAD_FILE);
        LOG_MSG(util::MSG_ERROR) << "Unable to load RMS.. invalid version# or Magic#";
        StartFresh(true, false);
        return;
    }
    // A count no store writes, under a matching check value, is damage all
    // the same: taken, it would scroll the profile list into blank rows and
    // refuse every new player.
    if (!ProfileCountValid()) {
        OnError(ERROR_BAD_FILE);
        LOG_MSG(util::MSG_ERROR) << "Invalid profile count " << GetProfileC() << "! Resetting savegame";
        StartFresh(true, true);
        return;
    }
    m_Loaded = true;
    buffer.m_Position = IMAGE_SIZE;
    if (!LoadExtra(buffer)) OnError(ERROR_BAD_FILE);
    TrySaveFolder();
}

void GameRMS::Save()
{
    m_SaveFailure.clear();
    if (m_SaveRefused) {
        // The file at the path is one the player may still need.
        LOG_MSG(util::MSG_ERROR) << "Not saving over " << m_Path << ": it could not be used at load";
        OnError(ERROR_OPEN_FOR_WRITE);
        return;
    }
    // A save that fails on the way leaves the old file as it was; the log
    // says why, the game hears of it through OnError, and the next save
    // tries again.
    util::MemoryFile memory;
    // Sized for the image and a little extra data at once, not grown in steps.
    if (!memory.Open(std::string(), util::FILE_WRITE) || !memory.Resize(IMAGE_SIZE + 0x1000) ||
        !memory.Write(m_Image, IMAGE_SIZE) || !SaveExtra(memory)) {
        m_SaveFailure = "Unable to save the game to " + m_Path + ": its data could not be put together";
        LOG_MSG(util::MSG_ERROR) << m_SaveFailure;
        OnError(ERROR_WRITE);
        return;
    }
    StoreCheck(memory);
    std::string reason;
    const util::WholeFileResult result = util::WriteWholeFile(m_Path, memory.GetData(), memory.GetSize(), &reason);
    if (result != util::WHOLE_FILE_WRITTEN) {
        m_SaveFailure = "Unable to save the game to " + m_Path + ": " + reason;
        LOG_MSG(util::MSG_ERROR) << m_SaveFailure;
        OnError(result == util::WHOLE_FILE_NOT_OPENED ? ERROR_OPEN_FOR_WRITE : ERROR_WRITE);
    }
}

// Settings ----------------------------------------------------------------

bool GameRMS::IsUseFullscreenEnabled() const { return m_Image[OFFSET_FULLSCREEN] != 0; }
void GameRMS::SetUseFullscreenEnabled(bool enabled) { m_Image[OFFSET_FULLSCREEN] = enabled ? 1 : 0; }
bool GameRMS::IsHintsOn() const { return m_Image[OFFSET_HINTS] != 0; }
void GameRMS::SetHintsOn(bool on) { m_Image[OFFSET_HINTS] = on ? 1 : 0; }

namespace {
float ClampVolume(float volume)
{
    if (volume < 0.0f) return 0.0f;
    if (volume > 100.0f) return 100.0f;
    return volume;
}
}  // namespace

float GameRMS::GetSoundVolume() const { return GetF32(m_Image + OFFSET_SOUND_VOLUME); }
void GameRMS::SetSoundVolume(float volume) { PutF32(m_Image + OFFSET_SOUND_VOLUME, ClampVolume(volume)); }
float GameRMS::GetMusicVolume() const { return GetF32(m_Image + OFFSET_MUSIC_VOLUME); }
void GameRMS::SetMusicVolume(float volume) { PutF32(m_Image + OFFSET_MUSIC_VOLUME, ClampVolume(volume)); }

std::string GameRMS::GetLanguage() const { return GetText(m_Image + OFFSET_LANGUAGE); }

void GameRMS::SetLanguage(const std::string& language)
{
    PutText(m_Image + OFFSET_LANGUAGE, language);
    lang::Rules::Instance().SetLanguage(language);
}

// Profiles ------------------------------------------------------------------

int GameRMS::GetProfileC() const { return GetI32(m_Image + OFFSET_PROFILE_COUNT); }
int GameRMS::GetCurrentProfile() const { return GetI32(m_Image + OFFSET_CURRENT_PROFILE); }
void GameRMS::SetProfileCount(int count) { PutI32(m_Image + OFFSET_PROFILE_COUNT, count); }
void GameRMS::SetCurrentIndex(int index) { PutI32(m_Image + OFFSET_CURRENT_PROFILE, index); }

bool GameRMS::ProfileValid() const
{
    const int current = GetCurrentProfile();
    return current >= 0 && current < GetProfileC();
}

uint8_t* GameRMS::GetCurrentProfileData()
{
    // The count comes from a file that passed its check value; it is still
    // kept inside the seven records before it places a pointer.
    if (!m_Loaded || !ProfileValid() || GetCurrentProfile() >= MAX_PROFILES) return nullptr;
    return Profile(GetCurrentProfile());
}

const uint8_t* GameRMS::GetCurrentProfileData() const
{
    return const_cast<GameRMS*>(this)->GetCurrentProfileData();
}

bool GameRMS::AddProfile(const std::string& name, const std::string& language, const std::string& location)
{
    const int count = GetProfileC();
    if (count >= GetMaxProfileC() || count < 0) {
        LOG_MSG(util::MSG_WARNING) << "Unable to add a profile.. delete one first!";
        return false;
    }
    SetCurrentIndex(count);
    uint8_t* record = Profile(count);
    std::memset(record, 0, PROFILE_SIZE);
    OnProfileCleared(count);

    if (name.size() > TEXT_SIZE || language.size() > TEXT_SIZE || location.size() > TEXT_SIZE) return false;
    if (g_pApp && util::EqualNoCase(name, g_pApp->GetCheatProfileName())) record[PROFILE_CHEAT] = 1;
    PutText(record + PROFILE_NAME, name);
    PutText(record + PROFILE_LANGUAGE, language);
    PutText(record + PROFILE_LOCATION, location);
    LOG_MSG(util::MSG_COMMENT) << "Adding profile " << GetText(record + PROFILE_NAME) << " [ "
                               << GetText(record + PROFILE_LANGUAGE) << "] to index " << count;
    SetProfileCount(count + 1);
    return OnProfileAdded(count);
}

void GameRMS::SetProfile(int index)
{
    if (index < 0 || index >= GetProfileC()) {
        LOG_MSG(util::MSG_WARNING) << "Invalid profile ID " << index;
        return;
    }
    SetCurrentIndex(index);
    OnProfileSelected(index);
    LOG_MSG(util::MSG_COMMENT) << "Setting profile " << index;
}

void GameRMS::DeleteProfile(int index)
{
    const int count = GetProfileC();
    if (index < 0 || index >= count || index >= MAX_PROFILES) {
        LOG_MSG(util::MSG_WARNING) << "Invalid profile ID " << index;
        return;
    }
    std::memset(Profile(index), 0, PROFILE_SIZE);
    const int last = count < MAX_PROFILES ? count : MAX_PROFILES;
    for (int i = index + 1; i < last; ++i) std::memcpy(Profile(i - 1), Profile(i), PROFILE_SIZE);
    OnProfileDeleted(index);
    SetProfileCount(count - 1);
    LOG_MSG(util::MSG_COMMENT) << "Deleting profile " << index << ", " << (count - 1) << " profiles left";
    if (GetCurrentProfile() >= index) SetCurrentIndex(GetCurrentProfile() - 1);
}

bool GameRMS::IsValidProfileName(const std::string& name)
{
    if (name.empty() || name.size() > 248) return false;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u != 0xFF && !std::isspace(u)) return true;
    }
    return false;
}

bool GameRMS::IsValidProfileNameW(const std::u16string& name) { return IsValidProfileName(lang::FromUnicode(name)); }

bool GameRMS::ProfileNameExists(const std::string& name, bool caseSensitive) const
{
    const int count = GetProfileC() < MAX_PROFILES ? GetProfileC() : MAX_PROFILES;
    for (int i = 0; i < count; ++i) {
        const std::string other = GetText(Profile(i) + PROFILE_NAME);
        if (caseSensitive ? other == name : util::EqualNoCase(other, name)) return true;
    }
    return false;
}

bool GameRMS::ProfileNameExistsW(const std::u16string& name, bool caseSensitive) const
{
    return ProfileNameExists(lang::FromUnicode(name), caseSensitive);
}

// The current profile's data ---------------------------------------------------

namespace {
bool InRange(int index, int count) { return index >= 0 && index < count; }
}  // namespace

int GameRMS::IsOpen(int index) const
{
    const uint8_t* record = GetCurrentProfileData();
    if (!record || !InRange(index, PROGRESS_COUNT)) return 0;
    return GetI32(record + PROFILE_PROGRESS + index * PROGRESS_RECORD_SIZE);
}

bool GameRMS::IsCleared(int index) const { return IsOpen(index) > 1; }

void GameRMS::SetOpen(int index, int state)
{
    uint8_t* record = GetCurrentProfileData();
    if (record && InRange(index, PROGRESS_COUNT)) PutI32(record + PROFILE_PROGRESS + index * PROGRESS_RECORD_SIZE, state);
}

bool GameRMS::IsCheating() const
{
    const uint8_t* record = GetCurrentProfileData();
    return record && record[PROFILE_CHEAT] != 0;
}

int GameRMS::GetRank(int index) const
{
    const uint8_t* record = GetCurrentProfileData();
    if (!record) return 0;
    if (!InRange(index, PROGRESS_COUNT)) return 100;
    return GetI32(record + PROFILE_PROGRESS + index * PROGRESS_RECORD_SIZE + 8);
}

int GameRMS::GetScore(int index) const
{
    const uint8_t* record = GetCurrentProfileData();
    if (!record || !InRange(index, PROGRESS_COUNT)) return 0;
    return GetI32(record + PROFILE_PROGRESS + index * PROGRESS_RECORD_SIZE + 4);
}

void GameRMS::SetRank(int index, int rank)
{
    uint8_t* record = GetCurrentProfileData();
    if (record && InRange(index, PROGRESS_COUNT))
        PutI32(record + PROFILE_PROGRESS + index * PROGRESS_RECORD_SIZE + 8, rank);
}

void GameRMS::SetScore(int index, int score)
{
    uint8_t* record = GetCurrentProfileData();
    if (record && InRange(index, PROGRESS_COUNT))
        PutI32(record + PROFILE_PROGRESS + index * PROGRESS_RECORD_SIZE + 4, score);
}

int GameRMS::GetTrophyValue(int index) const
{
    const uint8_t* record = GetCurrentProfileData();
    if (!record || !InRange(index, TROPHY_COUNT)) return -1;
    return GetI32(record + PROFILE_TROPHIES + index * 4);
}

void GameRMS::SetTrophyValue(int index, int value)
{
    uint8_t* record = GetCurrentProfileData();
    if (record && InRange(index, TROPHY_COUNT)) PutI32(record + PROFILE_TROPHIES + index * 4, value);
}

int GameRMS::GetInt(int index) const
{
    const uint8_t* record = GetCurrentProfileData();
    if (!record || !InRange(index, INT_COUNT)) return 0;
    return GetI32(record + PROFILE_INTS + index * 4);
}

void GameRMS::SetInt(int index, int value)
{
    uint8_t* record = GetCurrentProfileData();
    if (record && InRange(index, INT_COUNT)) PutI32(record + PROFILE_INTS + index * 4, value);
}

std::string GameRMS::GetName() const
{
    const uint8_t* record = GetCurrentProfileData();
    return record ? GetText(record + PROFILE_NAME) : std::string();
}

std::string GameRMS::GetLocation() const
{
    const uint8_t* record = GetCurrentProfileData();
    return record ? GetText(record + PROFILE_LOCATION) : std::string("english");
}

namespace {
bool IsProfile(int index, int count) { return index >= 0 && index < count && index < GameRMS::MAX_PROFILES; }
}  // namespace

std::string GameRMS::GetNameFromID(int index) const
{
    return IsProfile(index, GetProfileC()) ? GetText(Profile(index) + PROFILE_NAME) : std::string();
}

std::string GameRMS::GetLanguageFromID(int index) const
{
    return IsProfile(index, GetProfileC()) ? GetText(Profile(index) + PROFILE_LANGUAGE) : std::string();
}

std::string GameRMS::GetLocationFromID(int index) const
{
    return IsProfile(index, GetProfileC()) ? GetText(Profile(index) + PROFILE_LOCATION) : std::string();
}
