#pragma once
// The BASS sound library names the engine calls, given by our own layer over
// SDL2 audio. Samples are decoded whole when loaded (WAV, OGG, FLAC, MP3
// through libsndfile) and played on channels; tracker modules (MOD, S3M, XM,
// IT and the other formats of libopenmpt) are rendered as they play. Both
// are mixed by our own mixer into one stereo float output. Every call may
// come from any thread; the output device's callback takes the same lock.
//
// Handles carry their kind, a slot and the slot's generation, so a handle
// that was freed, or whose channel was given back, is refused with
// BASS_ERROR_HANDLE even when its slot is in use again.
#include "win32/types.h"

typedef uint64_t QWORD;
typedef DWORD HSAMPLE;
typedef DWORD HCHANNEL;
typedef DWORD HMUSIC;

typedef struct {
    DWORD freq;    // default playback rate
    float volume;  // default volume, 0..1
    float pan;     // default pan, -1 (left) .. 1 (right)
    DWORD flags;
    DWORD length;  // bytes of the decoded data at its resolution
    DWORD max;     // simultaneous playbacks
    DWORD origres;  // bits per sample of the original
    DWORD chans;
    DWORD mingap;
    DWORD mode3d;
    float mindist;
    float maxdist;
    DWORD iangle;
    DWORD oangle;
    float outvol;
    DWORD vam;
    DWORD priority;
} BASS_SAMPLE;

// Error codes.
#define BASS_OK 0
#define BASS_ERROR_MEM 1
#define BASS_ERROR_FILEOPEN 2
#define BASS_ERROR_DRIVER 3
#define BASS_ERROR_HANDLE 5
#define BASS_ERROR_FORMAT 6
#define BASS_ERROR_START 9
#define BASS_ERROR_INIT 8
#define BASS_ERROR_ALREADY 14
#define BASS_ERROR_NOCHAN 18
#define BASS_ERROR_ILLTYPE 19
#define BASS_ERROR_ILLPARAM 20
#define BASS_ERROR_DEVICE 23
#define BASS_ERROR_NOTAVAIL 37
#define BASS_ERROR_FILEFORM 41
#define BASS_ERROR_UNKNOWN -1

// Sample and channel flags.
#define BASS_SAMPLE_8BITS 1
#define BASS_SAMPLE_MONO 2
#define BASS_SAMPLE_LOOP 4
#define BASS_SAMPLE_FLOAT 256
#define BASS_MUSIC_LOOP BASS_SAMPLE_LOOP
#define BASS_MUSIC_RAMP 0x200
#define BASS_MUSIC_RAMPS 0x400
#define BASS_MUSIC_PRESCAN 0x20000

// Channel attributes.
#define BASS_ATTRIB_FREQ 1
#define BASS_ATTRIB_VOL 2
#define BASS_ATTRIB_PAN 3
#define BASS_ATTRIB_TEMPO_PITCH 0x10001  // semitones, -60..60

// BASS_ChannelIsActive results.
#define BASS_ACTIVE_STOPPED 0
#define BASS_ACTIVE_PLAYING 1
#define BASS_ACTIVE_STALLED 2
#define BASS_ACTIVE_PAUSED 3

// Device -1 and 1 are the default output, 2 and up the further SDL output
// devices, and 0 the no-sound device, on which channels advance only when a
// test advances its clock (see bass/testing.h). Where SDL has no output at
// all, the default output is the no-sound device. A frequency of 0 means
// 44100 Hz.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* dsguid);
BOOL BASS_Free(void);
// The error of the last call made (BASS_OK when it succeeded).
int BASS_ErrorGetCode(void);
// The device the library plays on: 0 for the no-sound device (also where SDL
// had no output to give), 1 for an SDL output; -1 (BASS_ERROR_INIT) before
// BASS_Init.
DWORD BASS_GetDevice(void);
BOOL BASS_Start(void);
// BASS_Pause holds the whole output: channels keep their state
// (BASS_ChannelIsActive still answers BASS_ACTIVE_PLAYING) and go on from
// where they were after BASS_Start.
BOOL BASS_Pause(void);
BOOL BASS_Stop(void);

// From memory (mem TRUE: file points at length bytes) or from a file name (at
// offset; length 0 reads to its end). max: 1 to 65535 playbacks at once.
HSAMPLE BASS_SampleLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD max, DWORD flags);
// A freed sample's handle is dead: using or freeing it again fails with
// BASS_ERROR_HANDLE.
BOOL BASS_SampleFree(HSAMPLE handle);
// length: frames x channels x 2, the bytes of the sample at 16 bits.
BOOL BASS_SampleGetInfo(HSAMPLE handle, BASS_SAMPLE* info);
// A new channel of the sample, 0 (BASS_ERROR_NOCHAN) when its playbacks are
// all in use. A channel that stops or ends no longer counts; its handle goes
// stale when a later channel of the sample takes its place.
HCHANNEL BASS_SampleGetChannel(HSAMPLE handle, BOOL onlynew);
BOOL BASS_SampleStop(HSAMPLE handle);

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelStop(DWORD handle);
BOOL BASS_ChannelPause(DWORD handle);
DWORD BASS_ChannelIsActive(DWORD handle);
BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value);
// Sets the flags under mask (only BASS_SAMPLE_LOOP matters, on sample
// channels and modules alike); returns the new flags, or -1 for a bad handle.
DWORD BASS_ChannelFlags(DWORD handle, DWORD flags, DWORD mask);

// A tracker module, loaded whole; its handle is also its one channel for the
// channel calls. BASS_MUSIC_LOOP repeats the song for ever (otherwise the
// channel stops at its end), BASS_MUSIC_RAMP and BASS_MUSIC_RAMPS choose the
// volume ramping of note starts (neither: none). freq 0 renders at the
// output's rate. BASS_ERROR_FILEFORM when libopenmpt refuses the data.
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD freq);
BOOL BASS_MusicFree(HMUSIC handle);
