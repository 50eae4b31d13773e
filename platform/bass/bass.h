#pragma once
// The BASS sound library names the engine calls, given by our own layer over
// SDL2 audio. Samples are decoded whole when loaded (WAV, OGG, FLAC, MP3
// through libsndfile) and played on channels mixed into one stereo output.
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

// Device -1 is the default output, 0 plays nothing (channels only advance
// when the mix is pulled by hand), 1 and up are the SDL output devices.
// A frequency of 0 means 44100 Hz.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* dsguid);
BOOL BASS_Free(void);
// The error of the last call made (BASS_OK when it succeeded).
int BASS_ErrorGetCode(void);
BOOL BASS_Start(void);
BOOL BASS_Pause(void);
BOOL BASS_Stop(void);

// From memory (mem TRUE: file points at length bytes) or from a file name (at
// offset; length 0 reads to its end). max: 1 to 65535 playbacks at once.
HSAMPLE BASS_SampleLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD max, DWORD flags);
// A freed sample's handle is dead: using or freeing it again fails with
// BASS_ERROR_HANDLE.
BOOL BASS_SampleFree(HSAMPLE handle);
BOOL BASS_SampleGetInfo(HSAMPLE handle, BASS_SAMPLE* info);
// A new channel of the sample, 0 (BASS_ERROR_NOCHAN) when its playbacks are
// all in use. A channel that stops or ends no longer counts and may go away.
HCHANNEL BASS_SampleGetChannel(HSAMPLE handle, BOOL onlynew);
BOOL BASS_SampleStop(HSAMPLE handle);

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelStop(DWORD handle);
BOOL BASS_ChannelPause(DWORD handle);
DWORD BASS_ChannelIsActive(DWORD handle);
BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value);
// Sets the flags under mask (only BASS_SAMPLE_LOOP matters); returns the new
// flags, or -1 for a bad handle.
DWORD BASS_ChannelFlags(DWORD handle, DWORD flags, DWORD mask);

// Tracker modules are not played yet: BASS_MusicLoad fails with
// BASS_ERROR_NOTAVAIL and BASS_MusicFree with BASS_ERROR_HANDLE.
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD freq);
BOOL BASS_MusicFree(HMUSIC handle);
