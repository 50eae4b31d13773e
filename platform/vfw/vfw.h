#pragma once
// The Video for Windows names the engine plays AVI movies with: the AVI file
// and stream calls for the first video stream of a RIFF AVI file, and the
// DrawDib calls that put a decoded frame into a memory DC. Frames may be
// uncompressed (8 bits with a colour table, 24 or 32 bits) or Motion-JPEG.
#include "win32/types.h"
#include "win32/gdi.h"

typedef struct IAVIStream* PAVISTREAM;
typedef struct IGetFrame* PGETFRAME;
typedef struct HDRAWDIB__* HDRAWDIB;
struct _GUID;

#define mmioFOURCC(a, b, c, d)                                                          \
    (static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) | \
     (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24))
#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#define streamtypeAUDIO mmioFOURCC('a', 'u', 'd', 's')

#define OF_READ 0x0000
#define OF_SHARE_DENY_WRITE 0x0020

#define AVIERR_OK 0
#define AVIERR_BADFORMAT static_cast<HRESULT>(0x80044066u)
#define AVIERR_MEMORY static_cast<HRESULT>(0x80044067u)
#define AVIERR_BADPARAM static_cast<HRESULT>(0x8004406Eu)
#define AVIERR_NODATA static_cast<HRESULT>(0x80044071u)
#define AVIERR_FILEOPEN static_cast<HRESULT>(0x80044073u)

// Asks AVIStreamGetFrameOpen for frames in the display's format (32 bits).
#define AVIGETFRAMEF_BESTDISPLAYFMT 1

// 140 bytes.
typedef struct _AVISTREAMINFOA {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate;  // dwRate / dwScale samples per second
    DWORD dwStart;
    DWORD dwLength;  // in samples (frames for video)
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    CHAR szName[64];
} AVISTREAMINFOA, AVISTREAMINFO;

void AVIFileInit(void);
void AVIFileExit(void);

// Opens stream number lParam of the given type; the mode must read. The
// handler argument is not used (pass null).
HRESULT AVIStreamOpenFromFile(PAVISTREAM* stream, LPCSTR file, DWORD fccType, LONG lParam, UINT mode,
                              _GUID* handler);
ULONG AVIStreamAddRef(PAVISTREAM stream);
ULONG AVIStreamRelease(PAVISTREAM stream);
HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size);
#define AVIStreamInfo AVIStreamInfoA
LONG AVIStreamStart(PAVISTREAM stream);
LONG AVIStreamLength(PAVISTREAM stream);
// Milliseconds from the start to the given sample; -1 for a bad stream.
LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample);
LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG time);

// The frame reader. With a null format frames come in the stream's own
// uncompressed layout (Motion-JPEG as 24 bits), with AVIGETFRAMEF_BESTDISPLAYFMT
// or a 24/32-bit BI_RGB header in that layout. Null when the stream's
// compression cannot be decoded.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted);
// A packed DIB (header, colour table, pixels) owned by the reader and valid
// until its next call; null when the frame cannot be read or decoded.
LPVOID AVIStreamGetFrame(PGETFRAME reader, LONG position);
HRESULT AVIStreamGetFrameClose(PGETFRAME reader);

HDRAWDIB DrawDibOpen(void);
BOOL DrawDibClose(HDRAWDIB hdd);
// Draws a DIB into the bitmap selected into the DC, stretching the source
// rectangle onto the destination one. A width or height of -1 takes the
// other rectangle's (or the DIB's) size.
BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst, LPBITMAPINFOHEADER lpbi,
                 LPVOID lpBits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT wFlags);
