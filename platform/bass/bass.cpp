#include "bass/bass.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "bass/bass_mixer.h"
#include "win32/crt.h"

namespace {

// Handles carry their kind in the top four bits and a serial number below;
// serial numbers are never used twice, so a stale handle stays stale.
const DWORD KIND_SAMPLE = 1u << 28;
const DWORD KIND_CHANNEL = 2u << 28;
const DWORD KIND_MASK = 0xFu << 28;
const DWORD SERIAL_MASK = ~KIND_MASK;

const sf_count_t MAX_SAMPLE_VALUES = 64 * 1024 * 1024;  // 256 MB of floats
const int MAX_SAMPLE_CHANNELS = 8;
const DWORD MAX_PLAYBACKS = 65535;
const int OUTPUT_CHANNELS = 2;

struct Sample {
    std::vector<float> pcm;  // interleaved, chans values a frame
    int chans = 1;
    DWORD freq = 44100;
    DWORD flags = 0;
    DWORD max = 1;
    DWORD origres = 16;
    sf_count_t frames() const { return static_cast<sf_count_t>(pcm.size()) / chans; }
};

struct Channel {
    HSAMPLE sample = 0;
    double position = 0;  // in frames of the sample
    bool started = false;
    bool playing = false;
    bool paused = false;
    float volume = 1;
    float pan = 0;
    float freq = 0;  // 0: the sample's own
    float pitch = 0;  // semitones
    DWORD flags = 0;
    // Counts against the sample's playbacks while it may still sound: from
    // its making until it stops or ends.
    bool Busy() const { return !started || playing; }
};

struct State {
    std::mutex lock;
    bool initialised = false;
    bool outputPaused = false;
    int device = 0;
    SDL_AudioDeviceID output = 0;
    DWORD freq = 44100;
    DWORD serial = 0;
    std::map<DWORD, Sample> samples;
    std::map<DWORD, Channel> channels;
};

State& S()
{
    static State state;
    return state;
}

thread_local int t_error = BASS_OK;

template <class T>
T Fail(int code, T result)
{
    t_error = code;
    return result;
}

template <class T>
T Ok(T result)
{
    t_error = BASS_OK;
    return result;
}

DWORD NewHandle(State& s, DWORD kind)
{
    s.serial = (s.serial + 1) & SERIAL_MASK;
    if (s.serial == 0) s.serial = 1;
    return kind | s.serial;
}

Sample* FindSample(State& s, DWORD handle)
{
    if ((handle & KIND_MASK) != KIND_SAMPLE) return nullptr;
    auto it = s.samples.find(handle);
    return it == s.samples.end() ? nullptr : &it->second;
}

Channel* FindChannel(State& s, DWORD handle)
{
    if ((handle & KIND_MASK) != KIND_CHANNEL) return nullptr;
    auto it = s.channels.find(handle);
    return it == s.channels.end() ? nullptr : &it->second;
}

void Mix(State& s, float* out, int frames)
{
    std::fill(out, out + static_cast<size_t>(frames) * OUTPUT_CHANNELS, 0.0f);
    if (!s.initialised || s.outputPaused) return;
    for (auto& entry : s.channels) {
        Channel& c = entry.second;
        if (!c.playing || c.paused) continue;
        const Sample* sample = FindSample(s, c.sample);
        if (!sample || sample->pcm.empty()) {
            c.playing = false;
            continue;
        }
        const double rate = (c.freq > 0 ? c.freq : sample->freq) * std::pow(2.0, c.pitch / 12.0);
        const double step = rate / s.freq;
        const sf_count_t length = sample->frames();
        const bool loop = (c.flags & BASS_SAMPLE_LOOP) != 0;
        const float left = c.volume * std::min(1.0f, 1.0f - c.pan);
        const float right = c.volume * std::min(1.0f, 1.0f + c.pan);
        for (int i = 0; i < frames; ++i) {
            if (c.position >= length) {
                if (!loop) {
                    c.playing = false;
                    break;
                }
                c.position = std::fmod(c.position, static_cast<double>(length));
            }
            const sf_count_t at = static_cast<sf_count_t>(c.position);
            const sf_count_t next = at + 1 < length ? at + 1 : (loop ? 0 : at);
            const float t = static_cast<float>(c.position - at);
            const float* a = &sample->pcm[static_cast<size_t>(at) * sample->chans];
            const float* b = &sample->pcm[static_cast<size_t>(next) * sample->chans];
            const float l = a[0] + (b[0] - a[0]) * t;
            const float r = sample->chans > 1 ? a[1] + (b[1] - a[1]) * t : l;
            out[i * 2] += l * left;
            out[i * 2 + 1] += r * right;
            c.position += step;
        }
    }
    for (int i = 0; i < frames * OUTPUT_CHANNELS; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void SDLCALL AudioCallback(void*, Uint8* stream, int bytes)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    Mix(s, reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * OUTPUT_CHANNELS));
}

// libsndfile reads the sample's bytes from memory through these.
struct MemoryReader {
    const uint8_t* data;
    sf_count_t size;
    sf_count_t pos;
};

sf_count_t VioLength(void* user) { return static_cast<MemoryReader*>(user)->size; }
sf_count_t VioSeek(sf_count_t offset, int whence, void* user)
{
    auto* m = static_cast<MemoryReader*>(user);
    sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    m->pos = std::clamp<sf_count_t>(base + offset, 0, m->size);
    return m->pos;
}
sf_count_t VioRead(void* ptr, sf_count_t count, void* user)
{
    auto* m = static_cast<MemoryReader*>(user);
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, m->size - m->pos));
    if (n > 0) std::memcpy(ptr, m->data + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
}
sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VioTell(void* user) { return static_cast<MemoryReader*>(user)->pos; }

int OriginalBits(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 32;
    default: return 16;
    }
}

bool Decode(const uint8_t* data, size_t size, Sample& out)
{
    MemoryReader reader{data, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io = {VioLength, VioSeek, VioRead, VioWrite, VioTell};
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (!file) return false;
    bool ok = info.channels >= 1 && info.channels <= MAX_SAMPLE_CHANNELS && info.samplerate > 0 && info.frames >= 0 &&
              info.frames <= MAX_SAMPLE_VALUES / info.channels;
    if (ok) {
        out.chans = info.channels;
        out.freq = static_cast<DWORD>(info.samplerate);
        out.origres = static_cast<DWORD>(OriginalBits(info.format));
        out.pcm.resize(static_cast<size_t>(info.frames) * info.channels);
        const sf_count_t got = out.pcm.empty() ? 0 : sf_readf_float(file, out.pcm.data(), info.frames);
        out.pcm.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * info.channels);
        ok = !out.pcm.empty();
    }
    sf_close(file);
    return ok;
}

bool ReadWholeFile(const char* path, QWORD offset, DWORD length, std::vector<uint8_t>& out)
{
    FILE* f = crt::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && offset <= static_cast<QWORD>(size);
    if (ok) {
        QWORD count = static_cast<QWORD>(size) - offset;
        if (length != 0) count = std::min<QWORD>(count, length);
        out.resize(static_cast<size_t>(count));
        ok = std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
             (count == 0 || std::fread(out.data(), 1, out.size(), f) == out.size());
    }
    std::fclose(f);
    return ok;
}

}  // namespace

namespace bass {
void MixForTest(float* out, int frames)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    Mix(s, out, frames);
}
}  // namespace bass

BOOL BASS_Init(int device, DWORD freq, DWORD, void*, const void*)
{
    State& s = S();
    if (device < -1) return Fail(BASS_ERROR_DEVICE, FALSE);
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.initialised) return Fail(BASS_ERROR_ALREADY, FALSE);
    }
    if (device == -1) device = 1;
    if (freq == 0) freq = 44100;
    if (freq < 1000 || freq > 192000) return Fail(BASS_ERROR_ILLPARAM, FALSE);
    SDL_AudioDeviceID output = 0;
    if (device > 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Fail(BASS_ERROR_DRIVER, FALSE);
        const char* name = nullptr;
        if (device > 1) {
            if (device - 1 >= SDL_GetNumAudioDevices(0)) {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
                return Fail(BASS_ERROR_DEVICE, FALSE);
            }
            name = SDL_GetAudioDeviceName(device - 1, 0);
        }
        SDL_AudioSpec want, have;
        SDL_zero(want);
        want.freq = static_cast<int>(freq);
        want.format = AUDIO_F32SYS;
        want.channels = OUTPUT_CHANNELS;
        want.samples = 1024;
        want.callback = AudioCallback;
        output = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (output == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return Fail(BASS_ERROR_DEVICE, FALSE);
        }
    }
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.initialised = true;
        s.outputPaused = false;
        s.device = device;
        s.output = output;
        s.freq = freq;
    }
    if (output) SDL_PauseAudioDevice(output, 0);
    return Ok(TRUE);
}

BOOL BASS_Free(void)
{
    State& s = S();
    SDL_AudioDeviceID output = 0;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.initialised) return Fail(BASS_ERROR_INIT, FALSE);
        output = s.output;
        s.output = 0;
    }
    // Closing waits for the callback, which takes the lock: close outside it.
    if (output) {
        SDL_CloseAudioDevice(output);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::lock_guard<std::mutex> guard(s.lock);
    s.initialised = false;
    s.samples.clear();
    s.channels.clear();
    return Ok(TRUE);
}

int BASS_ErrorGetCode(void) { return t_error; }

namespace {
BOOL SetOutputPaused(bool paused)
{
    State& s = S();
    SDL_AudioDeviceID output = 0;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.initialised) return Fail(BASS_ERROR_INIT, FALSE);
        s.outputPaused = paused;
        output = s.output;
    }
    if (output) SDL_PauseAudioDevice(output, paused ? 1 : 0);
    return Ok(TRUE);
}
}  // namespace

BOOL BASS_Start(void) { return SetOutputPaused(false); }
BOOL BASS_Pause(void) { return SetOutputPaused(true); }

BOOL BASS_Stop(void)
{
    if (!SetOutputPaused(true)) return FALSE;
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    for (auto& c : s.channels) c.second.playing = false;
    return Ok(TRUE);
}

HSAMPLE BASS_SampleLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD max, DWORD flags)
{
    State& s = S();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.initialised) return Fail<HSAMPLE>(BASS_ERROR_INIT, 0);
    }
    if (!file || max == 0 || max > MAX_PLAYBACKS) return Fail<HSAMPLE>(BASS_ERROR_ILLPARAM, 0);
    std::vector<uint8_t> bytes;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (mem) {
        data = static_cast<const uint8_t*>(file) + offset;
        size = length;
    } else {
        if (!ReadWholeFile(static_cast<const char*>(file), offset, length, bytes)) {
            return Fail<HSAMPLE>(BASS_ERROR_FILEOPEN, 0);
        }
        data = bytes.data();
        size = bytes.size();
    }
    Sample sample;
    if (size == 0 || !Decode(data, size, sample)) return Fail<HSAMPLE>(BASS_ERROR_FILEFORM, 0);
    sample.flags = flags;
    sample.max = max;
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.initialised) return Fail<HSAMPLE>(BASS_ERROR_INIT, 0);
    const HSAMPLE handle = NewHandle(s, KIND_SAMPLE);
    s.samples[handle] = std::move(sample);
    return Ok(handle);
}

BOOL BASS_SampleFree(HSAMPLE handle)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!FindSample(s, handle)) return Fail(BASS_ERROR_HANDLE, FALSE);
    for (auto it = s.channels.begin(); it != s.channels.end();) {
        it = it->second.sample == handle ? s.channels.erase(it) : std::next(it);
    }
    s.samples.erase(handle);
    return Ok(TRUE);
}

BOOL BASS_SampleGetInfo(HSAMPLE handle, BASS_SAMPLE* info)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    const Sample* sample = FindSample(s, handle);
    if (!sample) return Fail(BASS_ERROR_HANDLE, FALSE);
    if (!info) return Fail(BASS_ERROR_ILLPARAM, FALSE);
    std::memset(info, 0, sizeof(*info));
    info->freq = sample->freq;
    info->volume = 1;
    info->flags = sample->flags;
    const uint64_t bytes = static_cast<uint64_t>(sample->pcm.size()) * ((sample->flags & BASS_SAMPLE_FLOAT) ? 4 : 2);
    info->length = static_cast<DWORD>(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
    info->max = sample->max;
    info->origres = sample->origres;
    info->chans = static_cast<DWORD>(sample->chans);
    info->outvol = 1;
    return Ok(TRUE);
}

HCHANNEL BASS_SampleGetChannel(HSAMPLE handle, BOOL)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    const Sample* sample = FindSample(s, handle);
    if (!sample) return Fail<HCHANNEL>(BASS_ERROR_HANDLE, 0);
    // Channels that stopped or ended give their place back here.
    DWORD busy = 0;
    for (auto it = s.channels.begin(); it != s.channels.end();) {
        if (it->second.sample != handle) {
            ++it;
        } else if (!it->second.Busy()) {
            it = s.channels.erase(it);
        } else {
            ++busy;
            ++it;
        }
    }
    if (busy >= sample->max) return Fail<HCHANNEL>(BASS_ERROR_NOCHAN, 0);
    Channel c;
    c.sample = handle;
    c.flags = sample->flags & BASS_SAMPLE_LOOP;
    const HCHANNEL channel = NewHandle(s, KIND_CHANNEL);
    s.channels[channel] = c;
    return Ok(channel);
}

BOOL BASS_SampleStop(HSAMPLE handle)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!FindSample(s, handle)) return Fail(BASS_ERROR_HANDLE, FALSE);
    for (auto& c : s.channels)
        if (c.second.sample == handle) {
            c.second.started = true;
            c.second.playing = false;
        }
    return Ok(TRUE);
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    Channel* c = FindChannel(s, handle);
    if (!c) return Fail(BASS_ERROR_HANDLE, FALSE);
    const Sample* sample = FindSample(s, c->sample);
    // Without restart a paused or stopped channel goes on where it was; one
    // that played to its end starts again.
    if (restart || !sample || c->position >= sample->frames()) c->position = 0;
    c->started = true;
    c->playing = true;
    c->paused = false;
    return Ok(TRUE);
}

BOOL BASS_ChannelStop(DWORD handle)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    Channel* c = FindChannel(s, handle);
    if (!c) return Fail(BASS_ERROR_HANDLE, FALSE);
    c->started = true;
    c->playing = false;
    c->paused = false;
    return Ok(TRUE);
}

BOOL BASS_ChannelPause(DWORD handle)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    Channel* c = FindChannel(s, handle);
    if (!c) return Fail(BASS_ERROR_HANDLE, FALSE);
    if (!c->playing) return Fail(BASS_ERROR_NOTAVAIL, FALSE);
    c->paused = true;
    return Ok(TRUE);
}

DWORD BASS_ChannelIsActive(DWORD handle)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    const Channel* c = FindChannel(s, handle);
    if (!c) return Fail<DWORD>(BASS_ERROR_HANDLE, BASS_ACTIVE_STOPPED);
    if (!c->playing) return Ok<DWORD>(BASS_ACTIVE_STOPPED);
    return Ok<DWORD>(c->paused ? BASS_ACTIVE_PAUSED : BASS_ACTIVE_PLAYING);
}

BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    Channel* c = FindChannel(s, handle);
    if (!c) return Fail(BASS_ERROR_HANDLE, FALSE);
    if (!std::isfinite(value)) return Fail(BASS_ERROR_ILLPARAM, FALSE);
    switch (attrib) {
    case BASS_ATTRIB_VOL: c->volume = std::max(0.0f, value); break;
    case BASS_ATTRIB_PAN: c->pan = std::clamp(value, -1.0f, 1.0f); break;
    case BASS_ATTRIB_FREQ: c->freq = std::clamp(value, 0.0f, 1000000.0f); break;
    case BASS_ATTRIB_TEMPO_PITCH: c->pitch = std::clamp(value, -60.0f, 60.0f); break;
    default: return Fail(BASS_ERROR_ILLTYPE, FALSE);
    }
    return Ok(TRUE);
}

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    const Channel* c = FindChannel(s, handle);
    if (!c) return Fail(BASS_ERROR_HANDLE, FALSE);
    if (!value) return Fail(BASS_ERROR_ILLPARAM, FALSE);
    switch (attrib) {
    case BASS_ATTRIB_VOL: *value = c->volume; break;
    case BASS_ATTRIB_PAN: *value = c->pan; break;
    case BASS_ATTRIB_FREQ: {
        const Sample* sample = FindSample(s, c->sample);
        *value = c->freq > 0 ? c->freq : (sample ? static_cast<float>(sample->freq) : 0.0f);
        break;
    }
    case BASS_ATTRIB_TEMPO_PITCH: *value = c->pitch; break;
    default: return Fail(BASS_ERROR_ILLTYPE, FALSE);
    }
    return Ok(TRUE);
}

DWORD BASS_ChannelFlags(DWORD handle, DWORD flags, DWORD mask)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    Channel* c = FindChannel(s, handle);
    if (!c) return Fail<DWORD>(BASS_ERROR_HANDLE, static_cast<DWORD>(-1));
    c->flags = (c->flags & ~mask) | (flags & mask & BASS_SAMPLE_LOOP);
    return Ok(c->flags);
}

HMUSIC BASS_MusicLoad(BOOL, const void*, QWORD, DWORD, DWORD, DWORD) { return Fail<HMUSIC>(BASS_ERROR_NOTAVAIL, 0); }

BOOL BASS_MusicFree(HMUSIC) { return Fail(BASS_ERROR_HANDLE, FALSE); }
