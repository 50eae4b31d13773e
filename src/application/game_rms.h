#pragma once
#include <cstdint>
#include <string>

struct lua_State;

namespace util {
class MemoryFile;
}
namespace vfs {
class FileBuffer;
}

// The save store: one fixed-size image of the player's settings and up to
// seven profiles, kept in memory and mirrored byte for byte in one file in
// the per-user save folder. The image is held as bytes in the file's own
// layout (little-endian, packed), so loading and saving copy it whole and
// every accessor reads or writes its field at its offset.
//
// A game that keeps more data derives from it, answers its own magic and
// version, and appends its data in SaveExtra / reads it back in LoadExtra.
class GameRMS {
public:
    // The image.
    static constexpr uint32_t IMAGE_SIZE = 285542;
    static constexpr uint32_t OFFSET_MAGIC = 0;
    static constexpr uint32_t OFFSET_VERSION = 4;
    static constexpr uint32_t OFFSET_CHECK = 12;
    static constexpr uint32_t OFFSET_FULLSCREEN = 17;
    static constexpr uint32_t OFFSET_HINTS = 18;
    static constexpr uint32_t OFFSET_SOUND_VOLUME = 19;
    static constexpr uint32_t OFFSET_MUSIC_VOLUME = 23;
    static constexpr uint32_t OFFSET_LANGUAGE = 27;
    static constexpr uint32_t OFFSET_PROFILE_COUNT = 277;
    static constexpr uint32_t OFFSET_CURRENT_PROFILE = 281;
    static constexpr uint32_t OFFSET_PROFILES = 285;

    // One profile record, at OFFSET_PROFILES + index * PROFILE_SIZE.
    static constexpr uint32_t PROFILE_SIZE = 40751;
    static constexpr uint32_t PROFILE_NAME = 0;
    static constexpr uint32_t PROFILE_LANGUAGE = 250;
    static constexpr uint32_t PROFILE_LOCATION = 500;
    static constexpr uint32_t PROFILE_PROGRESS = 750;  // records of state, score, rank
    static constexpr uint32_t PROFILE_INTS = 24750;
    static constexpr uint32_t PROFILE_TROPHIES = 36750;
    static constexpr uint32_t PROFILE_CHEAT = 40750;

    static constexpr uint32_t TEXT_SIZE = 250;  // a text field with its terminator
    static constexpr uint32_t PROGRESS_RECORD_SIZE = 12;
    static constexpr int32_t MAX_PROFILES = 7;
    static constexpr int32_t PROGRESS_COUNT = 2000;
    static constexpr int32_t INT_COUNT = 3000;
    static constexpr int32_t TROPHY_COUNT = 1000;
    static constexpr int32_t DEFAULT_RANK = 10000;

    static constexpr uint32_t MAGIC = 0x64666C74;
    static constexpr uint32_t VERSION = 129;

    // Unusable saves kept aside: "<name>.bak", then "<name>.1.bak" and on.
    static constexpr int MAX_KEPT_FILES = 100;

    // The codes OnError receives.
    enum ErrorCode {
        ERROR_BAD_FILE = 5,       // wrong magic, version or profile count, LoadExtra refused, or a
                                  // file that exists but cannot be read
        ERROR_BAD_CHECK = 6,      // the file's check value does not match
        ERROR_OPEN_FOR_WRITE = 9, // the file could not be opened for writing, or must not be
        ERROR_WRITE = 10          // a write, the extra data or the replacement failed
    };

    // The file is the application's save folder plus its save-file name.
    GameRMS();
    virtual ~GameRMS();

    // A missing file is replaced by a fresh image at once. A damaged or
    // foreign one (check value, magic, version, a profile count outside
    // 0..7) is kept aside and replaced, and the player is told of damage. A
    // file that exists but cannot be read is left as it is: the game runs on
    // a fresh image and Save refuses to write over that file until the next
    // Load, as it does over a damaged file that could not be kept aside.
    //
    // A store that may save learns at once whether its folder can be
    // written: the fresh image's save tells for a missing or replaced file,
    // a trial file the size of the image (made beside the save and deleted)
    // for one that loaded. When it cannot, the player is told that nothing
    // will be saved while the folder cannot be written; every save still
    // tries.
    virtual void Load();
    virtual void Save();
    // Why the latest save that was tried did not reach the file, as the log
    // says it ("Unable to save the game to <path>: <reason>"); empty once a
    // save has written the file, before any save, and for a save refused
    // over a file that could not be used at load (the player was told).
    const std::string& GetSaveFailure() const { return m_SaveFailure; }
    virtual void OnError(int code) {}
    virtual bool AddProfile(const std::string& name, const std::string& language, const std::string& location);
    virtual bool IsValidProfileName(const std::string& name);
    virtual bool IsValidProfileNameW(const std::u16string& name);
    virtual bool OnProfileAdded(int index) { return true; }
    virtual void OnProfileSelected(int index) {}
    virtual void OnProfileCleared(int index) {}
    // Reads the game's data after the image; the buffer's read position
    // stands right after it.
    virtual bool LoadExtra(vfs::FileBuffer& buffer) { return true; }
    virtual bool SaveExtra(util::MemoryFile& file) { return true; }
    virtual void OnProfileDeleted(int index) {}
    virtual void OnReset() {}
    virtual void RegisterLuaExtra(lua_State* L) {}
    virtual uint32_t GetMagic() { return MAGIC; }
    virtual uint32_t GetVersion() { return VERSION; }
    virtual float GetDefaultMusicVolume() { return 100.0f; }
    virtual float GetDefaultSoundVolume() { return 100.0f; }

    // A fresh image in memory; the file is not touched.
    void Reset();
    bool IsLoaded() const { return m_Loaded; }
    const std::string& GetPath() const { return m_Path; }
    const uint8_t* GetImage() const { return m_Image; }

    // The script class "GameRMS" and the function "GetRMS"; then the
    // application's store adds its own bindings.
    static void RegisterLua(lua_State* L);

    // Settings.
    bool IsUseFullscreenEnabled() const;
    void SetUseFullscreenEnabled(bool enabled);
    bool IsHintsOn() const;
    void SetHintsOn(bool on);
    float GetSoundVolume() const;
    void SetSoundVolume(float volume);
    float GetMusicVolume() const;
    void SetMusicVolume(float volume);
    std::string GetLanguage() const;
    // Stores at most 249 characters and selects the line-breaking rules of
    // the whole given language.
    void SetLanguage(const std::string& language);

    // Profiles.
    int GetProfileC() const;
    int GetCurrentProfile() const;
    int GetMaxProfileC() const { return MAX_PROFILES; }
    bool ProfileValid() const;
    void SetProfile(int index);
    void DeleteProfile(int index);
    bool ProfileNameExists(const std::string& name, bool caseSensitive) const;
    bool ProfileNameExistsW(const std::u16string& name, bool caseSensitive) const;
    // The record of the current profile, or null while none is current.
    uint8_t* GetCurrentProfileData();
    const uint8_t* GetCurrentProfileData() const;

    // The current profile's data; defaults without one or outside the range.
    int IsOpen(int index) const;
    bool IsCleared(int index) const;
    void SetOpen(int index, int state);
    bool IsCheating() const;
    int GetRank(int index) const;
    int GetScore(int index) const;
    void SetRank(int index, int rank);
    void SetScore(int index, int score);
    int GetTrophyValue(int index) const;
    void SetTrophyValue(int index, int value);
    int GetInt(int index) const;
    void SetInt(int index, int value);
    std::string GetName() const;
    std::string GetLocation() const;

    // A profile's texts by index; empty when the index is not a profile.
    std::string GetNameFromID(int index) const;
    std::string GetLanguageFromID(int index) const;
    std::string GetLocationFromID(int index) const;

protected:
    // Whether the buffer holds a whole image whose check value matches; the
    // check field of the buffer is zeroed on the way.
    static bool VerifyCheck(vfs::FileBuffer& buffer);
    // Writes the check value of everything in the file into its field.
    static void StoreCheck(util::MemoryFile& file);

private:
    GameRMS(const GameRMS&) = delete;
    GameRMS& operator=(const GameRMS&) = delete;

    uint8_t* Profile(int index) { return m_Image + OFFSET_PROFILES + static_cast<uint32_t>(index) * PROFILE_SIZE; }
    const uint8_t* Profile(int index) const
    {
        return m_Image + OFFSET_PROFILES + static_cast<uint32_t>(index) * PROFILE_SIZE;
    }
    void SetProfileCount(int count);
    void SetCurrentIndex(int index);
    enum KeepResult { KEPT, ALL_NAMES_TAKEN, MOVE_FAILED };
    // Moves an unusable file aside under the first free name of the kept
    // files.
    KeepResult KeepUnusableFile();
    bool ProfileCountValid() const;
    // A fresh image, loaded. An unusable file (keepAside) is kept aside first
    // and the player told of damage (damaged); one that cannot be kept aside
    // stays, the player is told why this session will not be saved, and no
    // save writes over it.
    void StartFresh(bool keepAside, bool damaged);
    // Writes a trial file the size of the image beside the save and deletes
    // it; when that fails, tells the player as for a save that failed.
    void TrySaveFolder();
    // The player is told that the save folder cannot be written, and why.
    void TellUnwritable(const std::string& reason);

    uint8_t m_Image[IMAGE_SIZE];
    std::string m_Path;
    bool m_Loaded = false;
    bool m_SaveRefused = false;
    std::string m_SaveFailure;
};

// The application's save store, or null when there is no application.
GameRMS* GetRMS();
