#pragma once
// An image that plays the video stream of an AVI file: Video for Windows
// decodes frame after frame, DrawDib turns each into a 32-bit bitmap in
// memory, and the device subclass copies that bitmap into its texture.
#include <cstdint>
#include <string>

#include "graphics/image.h"
#include "vfw/vfw.h"

class AVI : public Image {
public:
    static const uint32_t TYPE_TAG = 0x617669;  // 'avi'

    AVI();
    ~AVI() override;

    bool Load(const std::string& name) override;
    // Advances by the frame delta; true when the end of the movie was
    // passed in this update.
    bool Update() override;

    bool SetTexture(unsigned stage) override = 0;
    virtual uint32_t GetType() const { return TYPE_TAG; }
    virtual void ReleaseTexture() { DeleteTexture(); }
    // The new texture shows the frame on show before (the bitmap keeps it),
    // paused or not.
    virtual void RestoreTexture()
    {
        if (CreateTexture() && m_Ready) CopyFrame();
    }
    virtual void CopyFrame() = 0;
    virtual bool CreateTexture() = 0;
    virtual bool DeleteTexture() = 0;

    // Back to the first frame, on show at once for its whole time; the
    // flags (paused, looping) stay.
    void Restart();
    void SetLooping(bool looping) { m_Looping = looping; }
    bool IsLooping() const { return m_Looping; }
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }
    bool IsReady() const { return m_Ready; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetCurrentFrame() const { return m_CurrentFrame; }
    int32_t GetFrameTime() const { return m_FrameTime; }
    float GetTimeLeft() const { return m_TimeLeft; }

protected:
    // Closes every Video for Windows object the movie holds; it is no longer
    // ready afterwards.
    void CloseVideo();
    // Decodes the current frame into the bitmap and copies it into the
    // texture; false, and the movie paused, when it cannot be read or drawn
    // (`instead`: what the player sees then, for the fault handler).
    bool ShowFrame(const char* instead);

    AVISTREAMINFOA m_StreamInfo;
    PAVISTREAM m_pStream = nullptr;
    PGETFRAME m_pFrameReader = nullptr;
    BITMAPINFOHEADER m_BitmapHeader;
    int32_t m_FrameCount = 0;
    const uint8_t* m_pFramePixels = nullptr;
    int32_t m_FrameTime = 0;
    HDRAWDIB m_hDrawDib = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HDC m_hMemoryDC = nullptr;
    uint32_t* m_ResizeDataA = nullptr;
    int32_t m_CurrentFrame = 0;
    float m_TimeLeft = 0.0f;
    bool m_Paused = false;
    bool m_Ready = false;
    bool m_Looping = true;
    bool m_FileInitialised = false;
};
