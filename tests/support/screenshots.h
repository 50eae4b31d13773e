#pragma once
// Screenshots the headless device wrote, read back and compared with the
// reference pictures of a test folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/pictures.h"

namespace shots {

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;  // top row first
};

// The picture's red, green and blue; an empty picture when it cannot be read.
inline Picture ReadBmp(const std::string& path)
{
    const pictures::Picture read = pictures::Read(path);
    Picture p;
    p.width = static_cast<uint32_t>(read.width);
    p.height = static_cast<uint32_t>(read.height);
    for (uint32_t c : read.argb) {
        p.rgb.push_back(static_cast<uint8_t>(c >> 16));
        p.rgb.push_back(static_cast<uint8_t>(c >> 8));
        p.rgb.push_back(static_cast<uint8_t>(c));
    }
    return p;
}

// Pixels whose channels differ by more than 24 may make up 0.5 % of the
// picture: text edges may round differently between builds.
inline void ExpectLooksLike(const std::string& shot, const std::string& reference)
{
    const pictures::Picture got = pictures::Read(shot);
    ASSERT_GT(got.width, 0) << shot << " is not a picture";
    pictures::ExpectMatchesReference(got, reference, pictures::Tolerance{24, 0.005});
}

}  // namespace shots
