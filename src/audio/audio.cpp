#include "audio/audio.h"

#include <cctype>
#include <memory>
#include <vector>

#include "audio/audio_set.h"
#include "audio/table_file.h"
#include "script/scripthelper.h"
#include "util/log.h"
#include "util/text_case.h"
#include "vfs/vfs.h"

namespace audio {

Audio::~Audio() { delete m_pSoundBank; }

void Audio::Init(const std::string& bankFile)
{
    m_Enabled = true;
    LoadSoundBank(bankFile);
    LoadSegments("sounds/segments.lua");
}

void Audio::Tick(float) {}

void Audio::LoadSoundBank(const std::string& file)
{
    if (file.empty()) return;
    // A second Init brings its own bank; the old one would only be lost.
    delete m_pSoundBank;
    m_pSoundBank = new AudioSet(*this);
    m_pSoundBank->Load(file);
}

void Audio::LoadSegments(const std::string& file)
{
    if (!m_Enabled) return;
    static const TableFile SEGMENTS{"audio segment file", "AudioSegments", "the game plays no music of it"};
    ReadTableFile(file, SEGMENTS, [this](const LuaPlus::LuaObject& table) { ReadSegments(table); });
}

void Audio::ReadSegments(const LuaPlus::LuaObject& table)
{
    if (!table.IsTable()) return;
    std::vector<std::unique_ptr<MusicSegments>> segments;
    const int count = table.GetTableCount();
    for (int i = 1; i <= count && !table.IsOverReadBudget(); ++i) {
        LuaPlus::LuaObject entry = table[i];
        if (!script::IsTableEntry(entry, "AudioSegments")) continue;
        std::unique_ptr<MusicSegments> segment(new MusicSegments);
        segment->m_Name = script::GetString(entry, "Name", "");
        segment->m_File = script::GetString(entry, "File", "");
        segment->m_Bias = script::GetFloat(entry, "Bias", 1.0f);
        segment->m_Order = script::GetInt(entry, "Order", 0);
        segment->m_Row = script::GetInt(entry, "Row", 0);
        segments.push_back(std::move(segment));
    }
    // Read past its budget the list is a cut one: it fails whole, adding no
    // segment (the line naming the file and the budget is logged).
    if (table.IsOverReadBudget()) return;
    for (std::unique_ptr<MusicSegments>& segment : segments) {
        // The first entry of a name stays.
        if (m_Segments.AddElement(segment->m_Name, segment.get())) segment.release();
    }
}

uint32_t Audio::LoadSample(const std::string& file, bool loop)
{
    if (!m_Enabled) return 0;
    if (const Sample* sample = m_Samples.GetElement(file)) return sample->m_Key;
    if (m_BrokenSamples.ElementExists(file)) return 0;
    vfs::FileBuffer buffer;
    std::string why;
    if (!vfs::VFS::Instance().LoadFile(file, buffer, &why)) {
        MarkBroken(file, why);
        return 0;
    }
    // A file from a pack archive comes back under its archive name; the
    // sample is kept under the name asked for, so the next request finds it
    // instead of loading the file again.
    buffer.m_Name = file;
    const uint32_t handle = CreateSample(buffer, loop);
    if (handle == 0) MarkUnplayable(file, "it is no sound the game can play");
    return handle;
}

void Audio::MarkBroken(const std::string& file, std::string why)
{
    auto* record = new BrokenSamples;
    if (!m_BrokenSamples.AddElement(file, record)) delete record;
    if (why.empty()) why = "it cannot be read";
    script::ReportPresentFileFault(file, "did not load: " + why, "the game plays silence in its place");
}

void Audio::MarkUnplayable(const std::string& file, const std::string& why)
{
    // The file system logged the files it could not hand over; one it did
    // that the back end cannot play is the log's to name here.
    LOG_MSG(util::MSG_ERROR) << "Unable to load file " << file << " : " << why;
    MarkBroken(file, why);
}

void Audio::Forget()
{
    delete m_pSoundBank;
    m_pSoundBank = nullptr;
    m_Samples.ClearSet();
    m_Segments.ClearSet();
    m_BrokenSamples.ClearSet();
    m_MusicChannel = 0;
    m_CurrentMusic.clear();
    m_CurrentSegment.clear();
    m_MusicScale = 1.0f;
}

void Audio::StopAll()
{
    if (m_Enabled) StopMusic();
}

uint32_t Audio::PlaySampleAsMusic(uint32_t, float, bool) { return 0; }

uint32_t Audio::PlaySound(const std::string& name, float scale)
{
    if (!m_Enabled) return 0;
    if (m_pSoundBank) {
        // A bank sound plays at its variant's own volume, not at the scale.
        const uint32_t channel = m_pSoundBank->PlaySound(name);
        if (channel != 0 && channel != AudioSet::NOT_FOUND) return channel;
    }
    const uint32_t sample = LoadSample(name, false);
    return sample ? PlaySample(sample, scale) : 0;
}

void Audio::SetSFXVolume(int volume) { m_SFXVolume = volume; }

void Audio::SetMusicVolume(int volume) { m_MusicVolume = volume; }

void Audio::PlaySegment(const std::string& name)
{
    if (!m_Enabled || util::EqualNoCase(name, m_CurrentSegment)) return;
    const MusicSegments* segment = m_Segments.GetElement(name);
    if (!segment) return;
    if (PlayMusic(segment->m_File, segment->m_Bias, true) != 0) {
        m_CurrentSegment = name;
        return;
    }
    // The segment file names it: a music file left out is a fault of the
    // game's data, as one that does not load is.
    script::ReportAbsentFileFault(segment->m_File, "the game plays no music in its place");
}

void Audio::GetStats(int64_t& count, int64_t& bytes) const
{
    count = 0;
    bytes = 0;
    if (!m_pSoundBank) return;
    m_pSoundBank->ForEach([&](const AudioSubset* subset) {
        for (const AudioSubset::Variant& variant : subset->m_Variants) {
            ++count;
            bytes += variant.m_Length;
        }
    });
}

float Audio::EffectVolume(float scale) const
{
    return static_cast<float>(m_SFXVolume) * m_SFXMaster * scale * 0.01f;
}

float Audio::MusicVolume() const { return static_cast<float>(m_MusicVolume) * m_MusicScale * 0.01f; }

}  // namespace audio
