// A library that keeps a block it never frees, as a GL driver keeps one of
// its own: loader_tests opens and closes it the way libGLX opens and drops
// its DRI driver, around the opening of a device.
#include <cstdlib>
#include <cstring>

namespace {

void* volatile s_Block = nullptr;

// On load, as a driver sets itself up; the pointer is let go at once, so
// only its name can excuse the block at the leak check.
__attribute__((constructor)) void KeepABlock()
{
    void* block = std::malloc(128);
    if (block) std::memset(block, 0x5A, 128);
    s_Block = block;
    s_Block = nullptr;
}

}  // namespace
