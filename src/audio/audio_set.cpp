/*
 * Reads a sound bank from a Lua table and plays its sounds by name. Load runs the file through
 * ReadTableFile, which calls ReadBank while the Lua state is alive; ReadBank groups the entries by
 * name and loads each sample through the audio object. PlaySound later needs only the stored
 * variants.
 */
#include "audio/audio_set.h"

#include <algorithm>
#include <cstdlib>

#include "audio/audio.h"
#include "audio/table_file.h"
#include "num/random.h"
#include "script/scripthelper.h"
#include "util/log.h"
#include "vfs/vfs.h"

namespace audio {

namespace {

AudioSet::LoadingHook s_LoadingHook = nullptr;
void* s_LoadingUser = nullptr;

}  // namespace

void AudioSet::SetLoadingHook(LoadingHook hook, void* user)
{
    // One hook serves every AudioSet; null turns the calls off.
    s_LoadingHook = hook;
    s_LoadingUser = user;
}

AudioSet::AudioSet(Audio& audio) : num::NamedSet<AudioSubset*>(true, true), m_Audio(audio) {}

bool AudioSet::Load(const std::string& file)
{
    static const TableFile BANK{"audio-set", "SoundBank", "the game plays none of its sounds"};
    // Past the read budget the bank is a cut one: the file fails.
    if (!ReadTableFile(file, BANK, [this](const LuaPlus::LuaObject& bank) { ReadBank(bank); })) return false;
    int64_t variants = 0;
    int64_t bytes = 0;
    m_Audio.GetStats(variants, bytes);
    LOG_MSG(util::MSG_WARNING) << "Audio files " << variants << "(" << bytes / 1024 << "kb)";
    return true;
}

void AudioSet::ReadBank(const LuaPlus::LuaObject& bank)
{
    if (!bank.IsTable()) return;
    const int count = bank.GetTableCount();
    for (int i = 1; i <= count; ++i) {
        LuaPlus::LuaObject entry = bank[i];
        if (!script::IsTableEntry(entry, "SoundBank")) continue;
        const std::string name = script::GetString(entry, "Name", "");
        // Entries sharing a name join one subset: three named "door" make one subset of three
        // variants.
        AudioSubset* subset = GetElement(name);
        if (!subset) {
            subset = new AudioSubset;
            subset->m_Name = name;
            AddElement(name, subset);
        }
        AudioSubset::Variant variant;
        variant.m_File = script::GetString(entry, "Filename", "");
        // A SoundBias of 0 becomes 0.1 and one of 2.5 becomes 1.0, so no entry is fully muted by
        // its bias.
        variant.m_Bias = std::clamp(script::GetFloat(entry, "SoundBias", 1.0f), 0.1f, 1.0f);
        variant.m_PitchRange = script::GetFloat(entry, "PitchRand", 0.0f);
        variant.m_Sample = m_Audio.LoadSample(variant.m_File, false);
        // The bank names it: a file left out is said as one that does not
        // load is.
        if (!variant.m_Sample) script::ReportAbsentFileFault(variant.m_File, "the game plays silence in its place");
        variant.m_Length = m_Audio.GetSampleLength(variant.m_Sample);
        variant.m_Title = vfs::GetFileTitle(variant.m_File);
        // A variant without a sample is kept too and takes its turn in the random pick: with one
        // of two missing, about half the plays answer NOT_FOUND.
        subset->m_Variants.push_back(variant);
        if (s_LoadingHook) s_LoadingHook(s_LoadingUser);
    }
}

uint32_t AudioSet::PlaySound(const std::string& name)
{
    AudioSubset* subset = GetElement(name);
    // The empty test also keeps the remainder below from dividing by zero.
    if (!subset || subset->m_Variants.empty()) return NOT_FOUND;
    const AudioSubset::Variant& variant =
        subset->m_Variants[static_cast<size_t>(std::rand()) % subset->m_Variants.size()];
    if (variant.m_Sample == 0) return NOT_FOUND;
    subset->m_LastChannel = m_Audio.PlaySample(variant.m_Sample, variant.m_Bias);
    if (variant.m_PitchRange > 0) {
        // A range of 2 gives a pitch from -2 to 2. It is set after the play because the channel is
        // known only then.
        const float pitch = num::RandomGenerator::Instance().RandomFloat(-variant.m_PitchRange, variant.m_PitchRange);
        m_Audio.SetChannelPitch(subset->m_LastChannel, pitch);
    }
    return subset->m_LastChannel;
}

}  // namespace audio
