/*
 * Turns vertex and index arrays into Direct3D 8 draw calls. ScreenVertex draws copy their data
 * into pooled dynamic buffers: GetPrimitiveInfo works out the primitive count, a set is picked by
 * element count, its next buffer is filled, and the device draws from it. Dual-texture and 3D
 * draws skip the pools and hand the caller's memory straight to the device. The pools are built on
 * first use from default-pool memory, so FreeBufferPools must run before a device reset; the next
 * pooled draw builds them again.
 */
#include <cstring>

#include "graphics/dx8_graphics.h"
#include "util/log.h"

namespace {

// The pooled sets, smallest first: {buffers, capacity}.
const struct {
    uint32_t count;
    uint32_t capacity;
} VERTEX_SETS[] = {{30, 32}, {10, 128}, {5, 1024}, {2, 65536}};
const struct {
    uint32_t count;
    uint32_t capacity;
} INDEX_SETS[] = {{30, 32}, {5, 1024}, {5, 65536}};

const DWORD DYNAMIC_USAGE = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;

IDirect3DDevice8* CurrentDevice()
{
    Dx8Graphics* graphics = Dx8Graphics::Instance();
    return graphics ? graphics->GetD3DDevice() : nullptr;
}

bool SoftwareProcessing()
{
    Dx8Graphics* graphics = Dx8Graphics::Instance();
    return graphics && graphics->GetDeviceFlag(Dx8Graphics::FLAG_SOFTWARE_VERTEX_PROCESSING);
}

void LogDrawFailure(HRESULT result)
{
    LOG_MSG(util::MSG_ERROR) << "Unable to draw array : DX Error: " << Dx8Graphics::ErrorString(result);
}

// Locks the first bytes with discard and copies; false when the lock fails.
template <class Buffer>
bool FillBuffer(Buffer* buffer, uint32_t byteSize, const void* data, uint32_t bytes)
{
    // Refuses data larger than the buffer, and a wrapper whose device buffer was never created.
    // Discard needs a dynamic buffer and lets the driver hand out fresh memory while an earlier
    // draw still reads the old contents, so each fill starts at byte 0 and nothing written before
    // survives.
    if (!buffer || byteSize < bytes) return false;
    BYTE* target = nullptr;
    if (FAILED(buffer->Lock(0, bytes, &target, D3DLOCK_DISCARD)) || !target) return false;
    std::memcpy(target, data, bytes);
    buffer->Unlock();
    return true;
}

}  // namespace

// A missing device or a failed creation leaves the wrapper alive with a null buffer; Fill then
// returns false and the draw is dropped. Nothing retries until the pools are freed and rebuilt.
DX8VertexBuffer::DX8VertexBuffer(uint32_t capacity, uint32_t stride, uint32_t fvf)
    : GraphicsBuffer(capacity, stride), m_FVF(fvf)
{
    IDirect3DDevice8* device = CurrentDevice();
    if (!device) return;
    // A device that processes vertices in software needs the matching usage bit on its vertex
    // buffers, so the flag has to be settled before the first pooled draw.
    const DWORD usage = DYNAMIC_USAGE | (SoftwareProcessing() ? D3DUSAGE_SOFTWAREPROCESSING : 0);
    if (FAILED(device->CreateVertexBuffer(m_ByteSize, usage, fvf, D3DPOOL_DEFAULT, &m_pBuffer))) {
        m_pBuffer = nullptr;
    }
}

DX8VertexBuffer::~DX8VertexBuffer()
{
    if (m_pBuffer) m_pBuffer->Release();
}

bool DX8VertexBuffer::Fill(const void* data, uint32_t count)
{
    return FillBuffer(m_pBuffer, m_ByteSize, data, count * m_Stride);
}

// Indices are 16-bit, hence the stride of 2: a capacity of 32 makes a 64-byte buffer.
DX8IndexBuffer::DX8IndexBuffer(uint32_t capacity) : GraphicsBuffer(capacity, 2)
{
    IDirect3DDevice8* device = CurrentDevice();
    if (!device) return;
    if (FAILED(device->CreateIndexBuffer(m_ByteSize, DYNAMIC_USAGE, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &m_pBuffer))) {
        m_pBuffer = nullptr;
    }
}

DX8IndexBuffer::~DX8IndexBuffer()
{
    if (m_pBuffer) m_pBuffer->Release();
}

bool DX8IndexBuffer::Fill(const void* data, uint32_t count)
{
    return FillBuffer(m_pBuffer, m_ByteSize, data, count * m_Stride);
}

GraphicsBufferSet::~GraphicsBufferSet()
{
    for (GraphicsBuffer* buffer : m_Buffers) delete buffer;
}

// The counter runs on and the modulo picks the buffer: in a set of 30, the 31st call returns the
// first buffer again, whose contents the next fill discards.
GraphicsBuffer* GraphicsBufferSet::Next()
{
    if (m_Buffers.empty()) return nullptr;
    GraphicsBuffer* buffer = m_Buffers[m_Next % m_Buffers.size()];
    ++m_Next;
    return buffer;
}

DX8VBSet::DX8VBSet(uint32_t count, uint32_t capacity, uint32_t stride, uint32_t fvf) : GraphicsBufferSet(capacity)
{
    for (uint32_t i = 0; i < count; ++i) m_Buffers.push_back(new DX8VertexBuffer(capacity, stride, fvf));
}

DX8IBSet::DX8IBSet(uint32_t count, uint32_t capacity) : GraphicsBufferSet(capacity)
{
    for (uint32_t i = 0; i < count; ++i) m_Buffers.push_back(new DX8IndexBuffer(capacity));
}

// Converts an element count to a primitive count: 7 elements of a triangle list give 2 triangles
// with one element left over, 6 of a triangle strip give 4. A kind not listed is drawn as a
// triangle list. Success also adds to the frame's statistics, so call it once per draw.
bool Dx8Graphics::GetPrimitiveInfo(PRIMITIVE kind, uint32_t count, D3DPRIMITIVETYPE& type, uint32_t& primitives)
{
    switch (kind) {
    case PRIM_POINTLIST:
        type = D3DPT_POINTLIST;
        primitives = count;
        break;
    case PRIM_LINELIST:
        type = D3DPT_LINELIST;
        primitives = count / 2;
        break;
    case PRIM_LINESTRIP:
        type = D3DPT_LINESTRIP;
        primitives = count >= 1 ? count - 1 : 0;
        break;
    case PRIM_TRIANGLESTRIP:
        type = D3DPT_TRIANGLESTRIP;
        primitives = count >= 2 ? count - 2 : 0;
        break;
    case PRIM_TRIANGLEFAN:
        type = D3DPT_TRIANGLEFAN;
        primitives = count >= 1 ? count - 1 : 0;
        break;
    default:
        type = D3DPT_TRIANGLELIST;
        primitives = count / 3;
        break;
    }
    // Too few elements for one primitive: the count would wrap on the
    // device, so the draw is refused and not counted.
    if (primitives == 0) return false;
    m_FramePrimitives += static_cast<int32_t>(primitives);
    m_FrameDrawCalls += 1;
    return true;
}

// Returns the next buffer of the smallest set that accepts the count, or null when none does. 31
// vertices use the 32 set, 32 go to the 128 set, and 65536 are refused by all. Stride and format
// are those of ScreenVertex, so other vertex types must not use this pool.
DX8VertexBuffer* Dx8Graphics::GetVertexBuffer(uint32_t count)
{
    if (m_VertexSets.empty()) {
        for (const auto& set : VERTEX_SETS) {
            m_VertexSets.push_back(new DX8VBSet(set.count, set.capacity, sizeof(ScreenVertex), ScreenVertex::FVF));
        }
    }
    for (GraphicsBufferSet* set : m_VertexSets) {
        if (set->Accepts(count)) return static_cast<DX8VertexBuffer*>(set->Next());
    }
    return nullptr;
}

// Works like GetVertexBuffer with its own sizes: 31 indices fit the first set, 32 to 1023 the
// second, 1024 to 65535 the third.
DX8IndexBuffer* Dx8Graphics::GetIndexBuffer(uint32_t count)
{
    if (m_IndexSets.empty()) {
        for (const auto& set : INDEX_SETS) m_IndexSets.push_back(new DX8IBSet(set.count, set.capacity));
    }
    for (GraphicsBufferSet* set : m_IndexSets) {
        if (set->Accepts(count)) return static_cast<DX8IndexBuffer*>(set->Next());
    }
    return nullptr;
}

// Each set deletes its buffers, which release their device memory. The vectors must end up empty,
// because that is what makes the next draw rebuild the pools.
void Dx8Graphics::FreeBufferPools()
{
    for (GraphicsBufferSet* set : m_VertexSets) delete set;
    for (GraphicsBufferSet* set : m_IndexSets) delete set;
    m_VertexSets.clear();
    m_IndexSets.clear();
}

void Dx8Graphics::DrawArray(const ScreenVertex* vertices, unsigned count, PRIMITIVE kind)
{
    if (count == 0) return;
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return;
    }
    D3DPRIMITIVETYPE type;
    uint32_t primitives = 0;
    if (!GetPrimitiveInfo(kind, count, type, primitives)) return;
    DX8VertexBuffer* buffer = GetVertexBuffer(count);
    if (!buffer || !buffer->Fill(vertices, count)) return;
    // A dual-texture or 3D draw may have left its own format selected.
    m_pd3dDevice->SetVertexShader(ScreenVertex::FVF);
    // Bound again for each draw, because the pool rotates its buffers and the user-pointer draws
    // below clear stream 0.
    m_pd3dDevice->SetStreamSource(0, buffer->GetD3DBuffer(), sizeof(ScreenVertex));
    const HRESULT result = m_pd3dDevice->DrawPrimitive(type, 0, primitives);
    if (FAILED(result)) LogDrawFailure(result);
}

void Dx8Graphics::DrawIndexed(const ScreenVertex* vertices, unsigned vertexCount, const uint16_t* indices,
                              unsigned indexCount, PRIMITIVE kind)
{
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return;
    }
    if (vertexCount == 0) return;
    D3DPRIMITIVETYPE type;
    uint32_t primitives = 0;
    if (!GetPrimitiveInfo(kind, indexCount, type, primitives)) return;
    DX8VertexBuffer* vb = GetVertexBuffer(vertexCount);
    DX8IndexBuffer* ib = GetIndexBuffer(indexCount);
    if (!vb || !ib) return;
    if (!vb->Fill(vertices, vertexCount) || !ib->Fill(indices, indexCount)) return;
    m_pd3dDevice->SetVertexShader(ScreenVertex::FVF);
    m_pd3dDevice->SetStreamSource(0, vb->GetD3DBuffer(), sizeof(ScreenVertex));
    // In Direct3D 8 the base vertex is given here, not in the draw call; 0 means indices count
    // from the first vertex of the filled buffer.
    m_pd3dDevice->SetIndices(ib->GetD3DBuffer(), 0);
    const HRESULT result = m_pd3dDevice->DrawIndexedPrimitive(type, 0, vertexCount, 0, primitives);
    if (FAILED(result)) LogDrawFailure(result);
}

void Dx8Graphics::DrawIndexedDualTex(const ScreenVertex2* vertices, unsigned vertexCount, const uint16_t* indices,
                                     unsigned indexCount, PRIMITIVE kind)
{
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return;
    }
    D3DPRIMITIVETYPE type;
    uint32_t primitives = 0;
    if (vertexCount == 0 || !GetPrimitiveInfo(kind, indexCount, type, primitives)) return;
    // Stage 1 mixes the result of stage 0 with the second texture, weighted by stage 0's alpha,
    // and takes its output alpha from that texture. An alpha of 0.25 gives a quarter of stage 0
    // and three quarters of the second texture.
    m_pd3dDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDCURRENTALPHA);
    m_pd3dDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    m_pd3dDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    m_pd3dDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    m_pd3dDevice->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    m_pd3dDevice->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
    m_pd3dDevice->SetVertexShader(ScreenVertex2::FVF);
    const HRESULT result = m_pd3dDevice->DrawIndexedPrimitiveUP(type, 0, vertexCount, primitives, indices,
                                                                D3DFMT_INDEX16, vertices, sizeof(ScreenVertex2));
    if (FAILED(result)) LogDrawFailure(result);
    m_pd3dDevice->SetTexture(0, nullptr);
    // Left on, stage 1 would go on blending in later single-texture draws.
    m_pd3dDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    m_pd3dDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Stage 1 was set behind the cache.
    for (uint32_t& word : m_StageStateCache[1]) word = STAGE_STATE_MARKER;
}

// The device reads the caller's memory during the call, so the pool sizes don't limit the count
// and the array may be freed on return.
void Dx8Graphics::DrawArray3D(const Vertex3D* vertices, unsigned count, PRIMITIVE kind)
{
    if (count == 0) return;
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return;
    }
    D3DPRIMITIVETYPE type;
    uint32_t primitives = 0;
    if (!GetPrimitiveInfo(kind, count, type, primitives)) return;
    m_pd3dDevice->SetVertexShader(Vertex3D::FVF);
    const HRESULT result = m_pd3dDevice->DrawPrimitiveUP(type, primitives, vertices, sizeof(Vertex3D));
    if (FAILED(result)) LogDrawFailure(result);
}

void Dx8Graphics::DrawIndexed3D(const Vertex3D* vertices, unsigned vertexCount, const uint16_t* indices,
                                unsigned indexCount, PRIMITIVE kind)
{
    if (vertexCount == 0 || indexCount == 0) return;
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return;
    }
    D3DPRIMITIVETYPE type;
    uint32_t primitives = 0;
    if (!GetPrimitiveInfo(kind, indexCount, type, primitives)) return;
    m_pd3dDevice->SetVertexShader(Vertex3D::FVF);
    const HRESULT result = m_pd3dDevice->DrawIndexedPrimitiveUP(type, 0, vertexCount, primitives, indices,
                                                                D3DFMT_INDEX16, vertices, sizeof(Vertex3D));
    if (FAILED(result)) LogDrawFailure(result);
}
