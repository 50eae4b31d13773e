/*
 * Plays samples and modules behind the BASS calls: sounds are decoded whole into floats by
 * libsndfile, modules are rendered as they play by libopenmpt, and Mix adds both into stereo
 * blocks. Either SDL's audio thread asks for those blocks through AudioCallback, or, without a
 * sound device, the bass:: functions pull them by hand. One State holds the tables of samples,
 * channels and modules under one lock, and callers see only handles into them. BASS_Init comes
 * before loading; a sample needs a channel from BASS_SampleGetChannel to be played, while a
 * module's handle is itself a channel. Slow work such as decoding and opening or closing the
 * device is done outside the lock.
 */
#include "bass/bass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bass/testing.h"
#include "loader/library.h"
#include "loader/openmpt.h"
#include "loader/sdl.h"
#include "loader/sndfile.h"
#include "win32/crt.h"
#include "win32/sdl_window.h"

namespace {

// A handle is kind (4 bits), the slot's generation (12 bits) and the slot
// (16 bits). A slot's generation moves on each time it is freed, and freed
// slots are reused oldest first, so a stale handle matches again only after
// its slot has been reused 4096 times.
const DWORD KIND_SAMPLE = 1u << 28;
// Kinds start at 1, so no valid handle is 0, the value the loaders return on failure. The second
// channel slot at generation 3 is 0x20030001.
const DWORD KIND_CHANNEL = 2u << 28;
const DWORD KIND_MUSIC = 3u << 28;
const DWORD KIND_MASK = 0xFu << 28;
const int GENERATION_SHIFT = 16;
const DWORD GENERATION_MASK = 0xFFFu;
const DWORD SLOT_MASK = 0xFFFFu;
const size_t MAX_SLOTS = SLOT_MASK + 1;

// Counts values, not frames: a stereo sound may have 33,554,432 frames.
const sf_count_t MAX_SAMPLE_VALUES = 64 * 1024 * 1024;  // 256 MB of floats
const int MAX_SAMPLE_CHANNELS = 8;
// The most Decode asks for in one read; with 8 channels that is 2 MB of floats.
const sf_count_t DECODE_BLOCK_FRAMES = 64 * 1024;
const DWORD MAX_PLAYBACKS = 65535;
const int OUTPUT_CHANNELS = 2;
// Used both as the buffer size asked of SDL and as the largest block AdvanceFrames mixes at once.
const int BLOCK_FRAMES = 1024;

// Owns its values and hands out handles for them. It has no lock of its own: callers hold
// State::lock. A pointer from Find stays good until the entry is removed, even if m_Slots grows,
// because each value sits behind its own unique_ptr.
template <class T>
class Table {
public:
    explicit Table(DWORD kind) : m_Kind(kind) {}

    // 0 when every slot is taken.
    DWORD Add(std::unique_ptr<T> value)
    {
        size_t slot;
        // Taking from the front while Remove adds at the back is what makes reuse oldest first.
        // m_Slots itself never shrinks, so a free slot keeps its generation.
        if (!m_Free.empty()) {
            slot = m_Free.front();
            m_Free.pop_front();
        } else if (m_Slots.size() < MAX_SLOTS) {
            slot = m_Slots.size();
            m_Slots.emplace_back();
        } else {
            return 0;
        }
        m_Slots[slot].value = std::move(value);
        return Handle(slot);
    }
    // Null for a wrong kind, an unknown or empty slot, or an old generation. If sample 0x10000005
    // is freed and its slot reused, the new handle is 0x10010005 and the old one no longer
    // matches.
    T* Find(DWORD handle) const
    {
        if ((handle & KIND_MASK) != m_Kind) return nullptr;
        const size_t slot = handle & SLOT_MASK;
        if (slot >= m_Slots.size() || !m_Slots[slot].value) return nullptr;
        return Handle(slot) == handle ? m_Slots[slot].value.get() : nullptr;
    }
    // A stale or unknown handle is ignored. Destroying the value happens here, which for a Music
    // also destroys its module.
    void Remove(DWORD handle)
    {
        if (!Find(handle)) return;
        const size_t slot = handle & SLOT_MASK;
        m_Slots[slot].value.reset();
        m_Slots[slot].generation = (m_Slots[slot].generation + 1) & GENERATION_MASK;
        m_Free.push_back(slot);
    }
    void Clear()
    {
        // Goes through Remove rather than emptying the vector, so the generations move on and
        // handles from before BASS_Free do not match sounds loaded after a new BASS_Init.
        for (size_t i = 0; i < m_Slots.size(); ++i)
            if (m_Slots[i].value) Remove(Handle(i));
    }
    // f(handle, value) on every live entry, in slot order; f may remove the
    // entry it is given.
    template <class F>
    void ForEach(F&& f)
    {
        // Remove only empties a slot and leaves the vector's size alone, so the index stays valid
        // when f removes its entry.
        for (size_t i = 0; i < m_Slots.size(); ++i)
            if (m_Slots[i].value) f(Handle(i), *m_Slots[i].value);
    }

private:
    struct Slot {
        DWORD generation = 0;
        std::unique_ptr<T> value;
    };
    DWORD Handle(size_t slot) const
    {
        return m_Kind | (m_Slots[slot].generation << GENERATION_SHIFT) | static_cast<DWORD>(slot);
    }

    DWORD m_Kind;
    std::vector<Slot> m_Slots;
    std::deque<size_t> m_Free;
};

// A sound decoded in full. Its channels refer to it by handle and only read it, so many can play
// it at once, each with its own position.
struct Sample {
    std::vector<float> pcm;  // interleaved, chans values a frame
    int chans = 1;
    DWORD freq = 44100;
    DWORD flags = 0;
    // How many channels may be busy with this sample at once; BASS_SampleGetChannel enforces it.
    DWORD max = 1;
    DWORD origres = 16;
    // Decode accepts only 1 to 8 channels, so the division is never by zero.
    sf_count_t frames() const { return static_cast<sf_count_t>(pcm.size()) / chans; }
};

// What sample channels and modules share as channels.
struct Voice {
    // Tells a channel that was never played from one that has stopped; both have playing false,
    // but only the first still counts as busy.
    bool started = false;
    bool playing = false;
    // Means something only while playing is true: a paused voice keeps playing set and is skipped
    // by Mix.
    bool paused = false;
    float volume = 1;
    float pan = 0;
    float pitch = 0;  // semitones
    DWORD flags = 0;
    // Panning only lowers the far side. In the centre both sides get the full volume; at pan 0.5
    // the left gets half of it and the right still all.
    float Left() const { return volume * std::min(1.0f, 1.0f - pan); }
    float Right() const { return volume * std::min(1.0f, 1.0f + pan); }
};

struct Channel : Voice {
    HSAMPLE sample = 0;
    // Has a fraction, as the step between output frames seldom is a whole frame. Stopping leaves
    // it alone, so a later play can go on from here.
    double position = 0;  // in frames of the sample
    float freq = 0;  // 0: the sample's own
    // Counts against the sample's playbacks while it may still sound: from
    // its making until it stops or ends.
    bool Busy() const { return !started || playing; }
};

struct ModuleDeleter {
    void operator()(openmpt_module* module) const { openmpt_module_destroy(module); }
};

// The play position is kept inside the libopenmpt module, so unlike Channel there is none here.
struct Music : Voice {
    std::unique_ptr<openmpt_module, ModuleDeleter> module;
    DWORD freq = 0;  // 0: the output's rate
};

// The lock guards every other member, as the API's callers and SDL's audio thread both use them.
// It is not recursive: code that holds it must not call a function here that takes it.
struct State {
    std::mutex lock;
    bool initialised = false;
    bool outputPaused = false;
    bool noSound = false;
    SDL_AudioDeviceID output = 0;
    DWORD freq = 44100;
    Table<Sample> samples{KIND_SAMPLE};
    Table<Channel> channels{KIND_CHANNEL};
    Table<Music> musics{KIND_MUSIC};
    // Kept between blocks so that the audio thread need not allocate once it has grown to the
    // block size.
    std::vector<float> scratch;  // one block of a module's output
    double clockCarry = 0;  // frames of the no-sound clock not mixed yet
    // Stays set across BASS_Free, whereas failNextInit is used up by one BASS_Init.
    bool forceNoSound = false;
    bool failNextInit = false;
    bass::CaptureHook capture = nullptr;
    void* captureUser = nullptr;
};

State& S()
{
    // Never destroyed: a game may leave the output running at exit, and the
    // device's callback thread must not find the state gone.
    static State* state = new State;
    return *state;
}

// One error a thread, so a failure on one thread does not show in BASS_ErrorGetCode on another.
thread_local int t_error = BASS_OK;

// Sets the error and passes the result through, so a call can do both in its return statement.
// Callers name T where a plain 0 would be deduced as int.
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

// Sample channels and modules both answer the channel calls.
Voice* FindVoice(State& s, DWORD handle)
{
    // The kind bits differ between the tables, so a handle can match in one of them at most. Null
    // when neither has it.
    if (Channel* c = s.channels.Find(handle)) return c;
    return s.musics.Find(handle);
}

// Adds one channel to out, resampling by linear interpolation between neighbouring frames. Called
// by Mix with the lock held.
void MixChannel(State& s, Channel& c, float* out, int frames)
{
    const Sample* sample = s.samples.Find(c.sample);
    if (!sample || sample->pcm.empty()) {
        c.playing = false;
        return;
    }
    // 12 semitones double the rate. A 22050 Hz sample on a 44100 Hz output moves 0.5 frames for
    // each output frame, and 1 frame at pitch 12, so raising the pitch also shortens the sound.
    const double rate = (c.freq > 0 ? c.freq : sample->freq) * std::pow(2.0, c.pitch / 12.0);
    const double step = rate / s.freq;
    const sf_count_t length = sample->frames();
    const double end = static_cast<double>(length);
    const bool loop = (c.flags & BASS_SAMPLE_LOOP) != 0;
    const float left = c.Left();
    const float right = c.Right();
    const int chans = sample->chans;
    const float* pcm = sample->pcm.data();
    // Below length on entry: BASS_ChannelPlay resets a position at or past the end, and the loop
    // below wraps it or stops the channel.
    double position = c.position;
    for (int i = 0; i < frames; ++i) {
        const sf_count_t at = static_cast<sf_count_t>(position);
        // The last frame has no successor. In a sound of 100 frames, frame 99 blends into frame 0
        // when looping and into itself otherwise, so nothing past the buffer is read.
        const sf_count_t next = at + 1 < length ? at + 1 : (loop ? 0 : at);
        const float t = static_cast<float>(position - static_cast<double>(at));
        const float* a = pcm + static_cast<size_t>(at) * chans;
        const float* b = pcm + static_cast<size_t>(next) * chans;
        const float l = a[0] + (b[0] - a[0]) * t;
        // Mono goes to both sides; of more than two channels only the first two are heard.
        const float r = chans > 1 ? a[1] + (b[1] - a[1]) * t : l;
        out[i * 2] += l * left;
        out[i * 2 + 1] += r * right;
        position += step;
        if (position >= end) {
            if (!loop) {
                // Ends on the frame its last frame was played, so it is no
                // longer active once its length has been mixed.
                c.playing = false;
                break;
            }
            // A remainder rather than one subtraction, as a step can be longer than the sound:
            // with 10 frames, 8 + 25 = 33 must become 3.
            position = std::fmod(position, end);
        }
    }
    // After an end without looping this is at or past the length, which is how BASS_ChannelPlay
    // knows to start again from 0.
    c.position = position;
}

// Renders a module into scratch and adds it to out. The extra buffer is needed because libopenmpt
// overwrites what it is given, and out already holds the other voices.
void MixMusic(State& s, Music& m, float* out, int frames)
{
    s.scratch.resize(static_cast<size_t>(frames) * OUTPUT_CHANNELS);
    // The frames are played at the output's rate whatever rate they were rendered for, so a module
    // set to 22050 on a 44100 Hz output runs twice as fast.
    const int32_t rate = static_cast<int32_t>(m.freq ? m.freq : s.freq);
    const size_t got = openmpt_module_read_interleaved_float_stereo(m.module.get(), rate, static_cast<size_t>(frames),
                                                                    s.scratch.data());
    const float left = m.Left();
    const float right = m.Right();
    for (size_t i = 0; i < got; ++i) {
        out[i * 2] += s.scratch[i * 2] * left;
        out[i * 2 + 1] += s.scratch[i * 2 + 1] * right;
    }
    // A short read means the module has ended. Clearing playing also makes the next
    // BASS_ChannelPlay rewind it.
    if (got < static_cast<size_t>(frames)) m.playing = false;
}

// With the lock held.
void Mix(State& s, float* out, int frames)
{
    // The mixers add to what is there, so the block must start at zero. It comes before the early
    // return so that a paused output gives silence, not old memory.
    std::fill(out, out + static_cast<size_t>(frames) * OUTPUT_CHANNELS, 0.0f);
    if (!s.initialised || s.outputPaused) return;
    s.channels.ForEach([&](DWORD, Channel& c) {
        if (c.playing && !c.paused) MixChannel(s, c, out, frames);
    });
    s.musics.ForEach([&](DWORD, Music& m) {
        if (m.playing && !m.paused) MixMusic(s, m, out, frames);
    });
    // Clamped once after all voices are summed, so loud voices can cancel each other first.
    for (int i = 0; i < frames * OUTPUT_CHANNELS; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    // The hook sees the clamped block and runs with the lock held: calling most BASS functions
    // from it would deadlock.
    if (s.capture) s.capture(out, frames, s.captureUser);
}

// Runs on SDL's audio thread. A stereo float frame is 8 bytes, so a buffer of 8192 bytes is 1024
// frames.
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
    // Keeping pos between 0 and size is what lets VioRead subtract it from size and copy without a
    // further check.
    m->pos = std::clamp<sf_count_t>(base + offset, 0, m->size);
    return m->pos;
}
sf_count_t VioRead(void* ptr, sf_count_t count, void* user)
{
    auto* m = static_cast<MemoryReader*>(user);
    // Gives what is left when asked for more, and 0 at the end.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, m->size - m->pos));
    if (n > 0) std::memcpy(ptr, m->data + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
}
sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VioTell(void* user) { return static_cast<MemoryReader*>(user)->pos; }

// Only fills in origres; decoding goes to float whatever this returns. Formats not listed,
// compressed ones among them, report 16.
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

uint32_t Little32(const uint8_t* p)
{
    // Built byte by byte, so neither the host's byte order nor the alignment of p matters. The
    // casts come first because shifting a promoted int by 24 could overflow it.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A RIFF WAVE file whose sound data ends before the length its header gives
// (a file cut short, or a header that lies about its length). libsndfile
// would play what is there as if it were the whole sound.
bool IsCutWave(const uint8_t* data, size_t size)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    size_t at = 12;
    // at never exceeds size here, so the unsigned subtraction cannot wrap.
    while (size - at >= 8) {
        const uint32_t length = Little32(data + at + 4);
        const size_t left = size - at - 8;
        // Only a length beyond what is left counts as cut; a data chunk that ends exactly with the
        // file passes.
        if (std::memcmp(data + at, "data", 4) == 0) return length > left;
        if (length > left) return false;  // no sound data reached: libsndfile judges the rest
        // Chunks are padded to an even length, so one of 25 bytes moves on by 8 + 25 + 1 = 34. A
        // missing last pad byte can push at past the end, hence the check that follows.
        at += 8 + length + (length & 1u);
        if (at > size) return false;
    }
    return false;
}

// A ProTracker module (31 instruments, tagged "M.K." and the like at byte
// 1080) whose patterns or instrument data end before the lengths its header
// gives: libopenmpt would play what is there as if it were the whole song.
bool IsCutModule(const uint8_t* data, size_t size)
{
    const size_t TAG = 1080;
    // Makes the reads below valid: the instrument headers end at byte 950 and the order list at
    // 1080.
    if (size < TAG + 4) return false;
    const std::string tag(reinterpret_cast<const char*>(data + TAG), 4);
    const bool four = tag == "M.K." || tag == "M!K!" || tag == "FLT4" || tag == "4CHN";
    // 0 for an unknown tag: such a file is not judged here and goes on to libopenmpt.
    const int channels = four ? 4 : tag == "6CHN" ? 6 : tag == "8CHN" || tag == "FLT8" ? 8 : 0;
    if (channels == 0) return false;
    // Every order counts, also those past the song's length.
    int patterns = 0;
    for (size_t i = 0; i < 128; ++i) patterns = std::max(patterns, data[952 + i] + 1);
    // A pattern has 64 rows of 4 bytes a channel. With 4 channels and 10 patterns the file must
    // reach 1084 + 10240 = 11324 bytes before any instrument data.
    size_t expected = TAG + 4 + static_cast<size_t>(patterns) * 64 * channels * 4;
    for (size_t i = 0; i < 31; ++i) {
        const uint8_t* header = data + 20 + i * 30;
        // The length is big-endian and counts 16-bit words: bytes 0x12 0x34 are 4660 words, 9320
        // bytes.
        expected += (static_cast<size_t>(header[22]) << 8 | header[23]) * 2;
    }
    return size < expected;
}

// Fills out with the whole sound as floats. On false out may be partly filled, and the caller is
// to drop it. Takes no lock, so the mixer runs on during a long decode.
bool Decode(const uint8_t* data, size_t size, Sample& out)
{
    if (!loader::SndfileAvailable() || IsCutWave(data, size)) return false;
    MemoryReader reader{data, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io = {VioLength, VioSeek, VioRead, VioWrite, VioTell};
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (!file) return false;
    // The channel test must come before the division by it. Dividing the limit, rather than
    // multiplying the frames, keeps a huge claimed count from overflowing.
    bool ok = info.channels >= 1 && info.channels <= MAX_SAMPLE_CHANNELS && info.samplerate > 0 && info.frames >= 0 &&
              info.frames <= MAX_SAMPLE_VALUES / info.channels;
    if (ok) {
        out.chans = info.channels;
        out.freq = static_cast<DWORD>(info.samplerate);
        out.origres = static_cast<DWORD>(OriginalBits(info.format));
        // The header's frame count is only a claim: a few bytes can claim the
        // whole limit. Memory follows what really decodes, block by block, and
        // what is kept is no larger than that.
        out.pcm.clear();
        sf_count_t decoded = 0;
        while (decoded < info.frames) {
            const sf_count_t want = std::min<sf_count_t>(DECODE_BLOCK_FRAMES, info.frames - decoded);
            const size_t at = out.pcm.size();
            out.pcm.resize(at + static_cast<size_t>(want) * info.channels);
            const sf_count_t got = sf_readf_float(file, out.pcm.data() + at, want);
            // Cuts the buffer back to the frames really read; the clamp also turns a negative
            // result into none.
            out.pcm.resize(at + static_cast<size_t>(std::clamp<sf_count_t>(got, 0, want)) * info.channels);
            // A short read ends the loop but is no failure: the frames decoded so far are kept.
            if (got < want) break;
            decoded += got;
        }
        out.pcm.shrink_to_fit();
        ok = !out.pcm.empty();
    }
    // Reached whether or not the format was accepted, and while io and reader, which the file
    // still uses, are in scope.
    sf_close(file);
    return ok;
}

// Reads length bytes from offset, or up to the end for length 0. Of a 100-byte file at offset 40,
// length 0 and length 500 both give 60 bytes and length 20 gives 20. An offset at the very end
// succeeds with no bytes.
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

// The bytes a load call names: from memory at offset, or read from the file.
// BASS_ERROR_FILEOPEN when the file cannot be read.
int LoadBytes(BOOL mem, const void* file, QWORD offset, DWORD length, std::vector<uint8_t>& bytes, const uint8_t*& data,
              size_t& size)
{
    // Nothing is copied: data points into the caller's memory, and length must be its true size.
    // Here 0 does not mean up to the end but no bytes, which both loaders refuse.
    if (mem) {
        data = static_cast<const uint8_t*>(file) + offset;
        size = length;
        return BASS_OK;
    }
    if (!ReadWholeFile(static_cast<const char*>(file), offset, length, bytes)) return BASS_ERROR_FILEOPEN;
    // data now points into bytes, so the caller has to keep that vector until it has finished with
    // data.
    data = bytes.data();
    size = bytes.size();
    return BASS_OK;
}

// A quick look before a load does its slow work. The answer can be out of date by then, so the
// loaders test again under the lock before adding.
bool IsInitialised()
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.initialised;
}

// The default output through SDL; 0 when SDL has no output to give.
SDL_AudioDeviceID OpenOutput(const char* name, DWORD freq)
{
    if (!loader::SdlAvailable()) return 0;
    // A headless run shows no window and plays to no one: its sound goes to
    // SDL's dummy driver, which takes it at the output's pace, unless
    // SDL_AUDIODRIVER names a driver (SDL reads the variable before the hint).
    if (win32::HeadlessForced() || win32::HeadlessForLackOfDisplay()) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    loader::QuietAlsaErrors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want, have;
    SDL_zero(want);
    want.freq = static_cast<int>(freq);
    want.format = AUDIO_F32SYS;
    want.channels = OUTPUT_CHANNELS;
    want.samples = BLOCK_FRAMES;
    want.callback = AudioCallback;
    // With no changes allowed, SDL converts to the hardware's format itself, so the callback gets
    // the format in want and have need not be read. The device opens paused; BASS_Init starts it.
    const SDL_AudioDeviceID output = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (output == 0) {
        // SDL counts these starts. A failed open gives its count back here, a successful one
        // leaves it to BASS_Free.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    return output;
}

}  // namespace

namespace bass {

// Read by the next BASS_Init; an output already open is not changed.
void UseNoSoundDevice(bool on)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.forceNoSound = on;
}

void FailNextInit()
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.failNextInit = true;
}

bool IsNoSoundDevice()
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.initialised && s.noSound;
}

// Mixes by hand on the no-sound device and discards the blocks, so only the capture hook hears
// them. 2500 frames go as 1024, 1024 and 452. False when a real output, or none, is open; a paused
// output returns true without moving.
bool AdvanceFrames(uint32_t frames)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.initialised || !s.noSound) return false;
    if (s.outputPaused) return true;
    float block[BLOCK_FRAMES * OUTPUT_CHANNELS];
    while (frames > 0) {
        const int n = static_cast<int>(std::min<uint32_t>(frames, BLOCK_FRAMES));
        Mix(s, block, n);
        frames -= static_cast<uint32_t>(n);
    }
    return true;
}

bool AdvanceClock(double seconds)
{
    uint32_t frames = 0;
    {
        State& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.initialised || !s.noSound) return false;
        // Written as a negation so that NaN is turned away too. Time spent paused is dropped, not
        // carried.
        if (s.outputPaused || !(seconds > 0)) return true;
        const double total = s.clockCarry + seconds * s.freq;
        // The cap keeps the cast to 32 bits in range.
        const double whole = std::floor(std::min(total, 4294967295.0));
        s.clockCarry = total - whole;
        frames = static_cast<uint32_t>(whole);
    }
    // Called after the scope above has released the lock, since AdvanceFrames takes it again.
    return AdvanceFrames(frames);
}

// A null hook turns capturing off. As Mix calls the hook under the same lock, the old one is no
// longer running when this returns.
void SetCaptureHook(CaptureHook hook, void* user)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.capture = hook;
    s.captureUser = user;
}

}  // namespace bass

BOOL BASS_Init(int device, DWORD freq, DWORD, void*, const void*)
{
    State& s = S();
    bool noSound = device == 0;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // Tested first, so the forced failure is used up even by a call that would have failed
        // anyway.
        if (s.failNextInit) {
            s.failNextInit = false;
            return Fail(BASS_ERROR_DRIVER, FALSE);
        }
        if (s.initialised) return Fail(BASS_ERROR_ALREADY, FALSE);
        noSound = noSound || s.forceNoSound;
    }
    if (device < -1) return Fail(BASS_ERROR_DEVICE, FALSE);
    // The default device and device 1 are the same here, and only they fall back to silence; a
    // higher number that cannot be opened is an error.
    if (device == -1) device = 1;
    if (freq == 0) freq = 44100;
    if (freq < 1000 || freq > 192000) return Fail(BASS_ERROR_ILLPARAM, FALSE);
    SDL_AudioDeviceID output = 0;
    if (!noSound && device == 1) {
        // A machine without any sound output still runs the game, silent.
        output = OpenOutput(nullptr, freq);
        noSound = output == 0;
    } else if (!noSound) {
        if (!loader::SdlAvailable() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Fail(BASS_ERROR_DEVICE, FALSE);
        const int count = SDL_GetNumAudioDevices(0);
        // SDL counts devices from 0, so device 2 is SDL's index 1.
        const char* name = device - 1 < count ? SDL_GetAudioDeviceName(device - 1, 0) : nullptr;
        output = name ? OpenOutput(name, freq) : 0;
        // Pairs with the start above, made only to list the devices; OpenOutput holds its own
        // count.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (output == 0) return Fail(BASS_ERROR_DEVICE, FALSE);
    }
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.initialised = true;
        s.outputPaused = false;
        s.noSound = noSound;
        s.output = output;
        s.freq = freq;
        s.clockCarry = 0;
    }
    // Started only once the state is filled in, so the first callback finds the right rate and an
    // initialised mixer.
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
        // Cleared under the lock, so no other call picks up the device that is about to be closed.
        s.output = 0;
    }
    // Closing waits for the callback, which takes the lock: close outside it.
    if (output) {
        SDL_CloseAudioDevice(output);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // The callback can no longer run from here on. The capture hook and the forced no-sound
    // setting are kept for the next BASS_Init.
    std::lock_guard<std::mutex> guard(s.lock);
    s.initialised = false;
    s.noSound = false;
    s.channels.Clear();
    s.musics.Clear();
    s.samples.Clear();
    return Ok(TRUE);
}

int BASS_ErrorGetCode(void) { return t_error; }

DWORD BASS_GetDevice(void)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.initialised) return Fail<DWORD>(BASS_ERROR_INIT, static_cast<DWORD>(-1));
    return Ok<DWORD>(s.noSound ? 0 : 1);
}

namespace {
// Shared by start, pause and stop. The flag silences Mix at once and also holds the no-sound
// device, which has no SDL output to pause.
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
    // Outside the lock, because SDL may wait here for a running callback, and that callback waits
    // for the lock.
    if (output) SDL_PauseAudioDevice(output, paused ? 1 : 0);
    return Ok(TRUE);
}
}  // namespace

// Pausing leaves each voice's playing flag alone, so starting again resumes them. After BASS_Stop
// they need BASS_ChannelPlay.
BOOL BASS_Start(void) { return SetOutputPaused(false); }
BOOL BASS_Pause(void) { return SetOutputPaused(true); }

BOOL BASS_Stop(void)
{
    if (!SetOutputPaused(true)) return FALSE;
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    // Positions are kept, so a sample channel played again goes on where it was, while a module
    // starts over.
    s.channels.ForEach([](DWORD, Channel& c) { c.playing = false; });
    s.musics.ForEach([](DWORD, Music& m) { m.playing = false; });
    return Ok(TRUE);
}

// Reads and decodes without the lock, then adds the finished sample under it.
HSAMPLE BASS_SampleLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD max, DWORD flags)
{
    State& s = S();
    if (!IsInitialised()) return Fail<HSAMPLE>(BASS_ERROR_INIT, 0);
    if (!file || max == 0 || max > MAX_PLAYBACKS) return Fail<HSAMPLE>(BASS_ERROR_ILLPARAM, 0);
    std::vector<uint8_t> bytes;
    const uint8_t* data = nullptr;
    size_t size = 0;
    const int error = LoadBytes(mem, file, offset, length, bytes, data, size);
    if (error != BASS_OK) return Fail<HSAMPLE>(error, 0);
    auto sample = std::make_unique<Sample>();
    if (size == 0 || !Decode(data, size, *sample)) return Fail<HSAMPLE>(BASS_ERROR_FILEFORM, 0);
    sample->flags = flags;
    sample->max = max;
    std::lock_guard<std::mutex> guard(s.lock);
    // BASS_Free may have run during the decode; without this second test the sample would land in
    // a table already cleared.
    if (!s.initialised) return Fail<HSAMPLE>(BASS_ERROR_INIT, 0);
    const HSAMPLE handle = s.samples.Add(std::move(sample));
    return handle ? Ok(handle) : Fail<HSAMPLE>(BASS_ERROR_MEM, 0);
}

BOOL BASS_SampleFree(HSAMPLE handle)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.samples.Find(handle)) return Fail(BASS_ERROR_HANDLE, FALSE);
    // The sample's channels go with it, and their handles stop working too.
    s.channels.ForEach([&](DWORD channel, Channel& c) {
        if (c.sample == handle) s.channels.Remove(channel);
    });
    s.samples.Remove(handle);
    return Ok(TRUE);
}

BOOL BASS_SampleGetInfo(HSAMPLE handle, BASS_SAMPLE* info)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    const Sample* sample = s.samples.Find(handle);
    if (!sample) return Fail(BASS_ERROR_HANDLE, FALSE);
    if (!info) return Fail(BASS_ERROR_ILLPARAM, FALSE);
    std::memset(info, 0, sizeof(*info));
    info->freq = sample->freq;
    info->volume = 1;
    info->flags = sample->flags;
    // Reported as if the sound were 16-bit, two bytes a value, though it is held as floats: 1000
    // stereo frames are 4000 bytes. Sizes past 32 bits are capped.
    const uint64_t bytes = static_cast<uint64_t>(sample->pcm.size()) * 2;
    info->length = static_cast<DWORD>(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
    info->max = sample->max;
    info->origres = sample->origres;
    info->chans = static_cast<DWORD>(sample->chans);
    info->outvol = 1;
    return Ok(TRUE);
}

// Makes a new channel, first counting the ones in use. A channel counts from its making, so with
// max 2, two channels fetched and never played make a third call fail.
HCHANNEL BASS_SampleGetChannel(HSAMPLE handle, BOOL)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    const Sample* sample = s.samples.Find(handle);
    if (!sample) return Fail<HCHANNEL>(BASS_ERROR_HANDLE, 0);
    // Channels that stopped or ended give their place back here.
    DWORD busy = 0;
    s.channels.ForEach([&](DWORD channel, Channel& c) {
        if (c.sample != handle) return;
        if (c.Busy())
            ++busy;
        else
            s.channels.Remove(channel);
    });
    if (busy >= sample->max) return Fail<HCHANNEL>(BASS_ERROR_NOCHAN, 0);
    auto c = std::make_unique<Channel>();
    c->sample = handle;
    // Copied once: changing the channel's loop later through BASS_ChannelFlags leaves the sample
    // and its other channels alone.
    c->flags = sample->flags & BASS_SAMPLE_LOOP;
    const HCHANNEL channel = s.channels.Add(std::move(c));
    return channel ? Ok(channel) : Fail<HCHANNEL>(BASS_ERROR_NOCHAN, 0);
}

BOOL BASS_SampleStop(HSAMPLE handle)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.samples.Find(handle)) return Fail(BASS_ERROR_HANDLE, FALSE);
    s.channels.ForEach([&](DWORD, Channel& c) {
        if (c.sample == handle) {
            // Marks channels that were never played as well, so that they no longer count as busy
            // and their places can be taken back.
            c.started = true;
            c.playing = false;
        }
    });
    return Ok(TRUE);
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (Channel* c = s.channels.Find(handle)) {
        const Sample* sample = s.samples.Find(c->sample);
        // Without restart a paused or stopped channel goes on where it was;
        // one that played to its end starts again.
        if (restart || !sample || c->position >= sample->frames()) c->position = 0;
    } else if (Music* m = s.musics.Find(handle)) {
        // A paused module still has playing set and goes on where it was; one that was stopped or
        // has ended is rewound even without restart.
        if (restart || !m->playing) openmpt_module_set_position_seconds(m->module.get(), 0.0);
    } else {
        return Fail(BASS_ERROR_HANDLE, FALSE);
    }
    // Not null: one of the two lookups above has just found the handle under the same lock.
    Voice* v = FindVoice(s, handle);
    v->started = true;
    v->playing = true;
    v->paused = false;
    return Ok(TRUE);
}

BOOL BASS_ChannelStop(DWORD handle)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    Voice* v = FindVoice(s, handle);
    if (!v) return Fail(BASS_ERROR_HANDLE, FALSE);
    v->started = true;
    v->playing = false;
    v->paused = false;
    return Ok(TRUE);
}

// Only a playing voice can be paused; pausing it twice succeeds. It stays busy, so its place is
// not given away.
BOOL BASS_ChannelPause(DWORD handle)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    Voice* v = FindVoice(s, handle);
    if (!v) return Fail(BASS_ERROR_HANDLE, FALSE);
    if (!v->playing) return Fail(BASS_ERROR_NOTAVAIL, FALSE);
    v->paused = true;
    return Ok(TRUE);
}

DWORD BASS_ChannelIsActive(DWORD handle)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    const Voice* v = FindVoice(s, handle);
    if (!v) return Fail<DWORD>(BASS_ERROR_HANDLE, BASS_ACTIVE_STOPPED);
    if (!v->playing) return Ok<DWORD>(BASS_ACTIVE_STOPPED);
    return Ok<DWORD>(v->paused ? BASS_ACTIVE_PAUSED : BASS_ACTIVE_PLAYING);
}

BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    Voice* v = FindVoice(s, handle);
    if (!v) return Fail(BASS_ERROR_HANDLE, FALSE);
    // NaN or infinity would spread into the mix and into a channel's position, so both are refused
    // here.
    if (!std::isfinite(value)) return Fail(BASS_ERROR_ILLPARAM, FALSE);
    Channel* c = s.channels.Find(handle);
    Music* m = s.musics.Find(handle);
    switch (attrib) {
    // No upper limit, as Mix clamps the sum.
    case BASS_ATTRIB_VOL: v->volume = std::max(0.0f, value); break;
    case BASS_ATTRIB_PAN: v->pan = std::clamp(value, -1.0f, 1.0f); break;
    case BASS_ATTRIB_FREQ:
        // Setting 0 goes back to the sample's own rate, and for a module to the output's.
        if (c) c->freq = std::clamp(value, 0.0f, 1000000.0f);
        if (m) m->freq = static_cast<DWORD>(std::clamp(value, 0.0f, 192000.0f));
        break;
    case BASS_ATTRIB_TEMPO_PITCH:
        // 60 semitones are five octaves, so the factor stays between 1/32 and 32. MixChannel reads
        // the pitch for each block, but a module has to be told through libopenmpt.
        v->pitch = std::clamp(value, -60.0f, 60.0f);
        if (m) {
            openmpt_module_ctl_set_floatingpoint(m->module.get(), "play.pitch_factor", std::pow(2.0, v->pitch / 12.0));
        }
        break;
    default: return Fail(BASS_ERROR_ILLTYPE, FALSE);
    }
    return Ok(TRUE);
}

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    const Voice* v = FindVoice(s, handle);
    if (!v) return Fail(BASS_ERROR_HANDLE, FALSE);
    if (!value) return Fail(BASS_ERROR_ILLPARAM, FALSE);
    switch (attrib) {
    case BASS_ATTRIB_VOL: *value = v->volume; break;
    case BASS_ATTRIB_PAN: *value = v->pan; break;
    case BASS_ATTRIB_FREQ:
        if (const Channel* c = s.channels.Find(handle)) {
            const Sample* sample = s.samples.Find(c->sample);
            *value = c->freq > 0 ? c->freq : (sample ? static_cast<float>(sample->freq) : 0.0f);
        } else {
            // Not a sample channel, yet FindVoice knew the handle, so it must be a module and m is
            // not null.
            const Music* m = s.musics.Find(handle);
            *value = static_cast<float>(m->freq ? m->freq : s.freq);
        }
        break;
    case BASS_ATTRIB_TEMPO_PITCH: *value = v->pitch; break;
    default: return Fail(BASS_ERROR_ILLTYPE, FALSE);
    }
    return Ok(TRUE);
}

DWORD BASS_ChannelFlags(DWORD handle, DWORD flags, DWORD mask)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    Voice* v = FindVoice(s, handle);
    if (!v) return Fail<DWORD>(BASS_ERROR_HANDLE, static_cast<DWORD>(-1));
    // Bits in mask take their value from flags, but only the loop bit can be set. A mask of 0 just
    // returns the current flags.
    v->flags = (v->flags & ~mask) | (flags & mask & BASS_SAMPLE_LOOP);
    if (Music* m = s.musics.Find(handle)) {
        // -1 repeats for ever, 0 plays once. This relies on BASS_MUSIC_LOOP being the same bit as
        // BASS_SAMPLE_LOOP, the only one let through above.
        openmpt_module_set_repeat_count(m->module.get(), (m->flags & BASS_MUSIC_LOOP) ? -1 : 0);
    }
    return Ok(v->flags);
}

HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD freq)
{
    State& s = S();
    if (!IsInitialised()) return Fail<HMUSIC>(BASS_ERROR_INIT, 0);
    if (!file) return Fail<HMUSIC>(BASS_ERROR_ILLPARAM, 0);
    std::vector<uint8_t> bytes;
    const uint8_t* data = nullptr;
    size_t size = 0;
    const int error = LoadBytes(mem, file, offset, length, bytes, data, size);
    if (error != BASS_OK) return Fail<HMUSIC>(error, 0);
    if (size == 0 || IsCutModule(data, size)) return Fail<HMUSIC>(BASS_ERROR_FILEFORM, 0);
    if (!loader::OpenMptAvailable()) return Fail<HMUSIC>(BASS_ERROR_NOTAVAIL, 0);
    // libopenmpt copies what it needs; the bytes may go when this returns.
    openmpt_module* module = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr,
                                                                openmpt_error_func_ignore, nullptr, nullptr, nullptr,
                                                                nullptr);
    if (!module) return Fail<HMUSIC>(BASS_ERROR_FILEFORM, 0);
    auto music = std::make_unique<Music>();
    // Owned from here on, so each later return that fails also destroys the module.
    music->module.reset(module);
    music->flags = flags & BASS_MUSIC_LOOP;
    // A rate above 192000 is treated like 0, the output's rate.
    music->freq = freq <= 192000 ? freq : 0;
    openmpt_module_set_repeat_count(module, (flags & BASS_MUSIC_LOOP) ? -1 : 0);
    // Ramping softens the clicks of notes that start or stop at once; the
    // sensitive mode ramps the longest.
    const int ramping = (flags & BASS_MUSIC_RAMPS) ? 10 : (flags & BASS_MUSIC_RAMP) ? -1 : 0;
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, ramping);
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.initialised) return Fail<HMUSIC>(BASS_ERROR_INIT, 0);
    const HMUSIC handle = s.musics.Add(std::move(music));
    return handle ? Ok(handle) : Fail<HMUSIC>(BASS_ERROR_MEM, 0);
}

BOOL BASS_MusicFree(HMUSIC handle)
{
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.musics.Find(handle)) return Fail(BASS_ERROR_HANDLE, FALSE);
    // Destroys the module under the lock, so the audio thread cannot be rendering from it.
    s.musics.Remove(handle);
    return Ok(TRUE);
}
