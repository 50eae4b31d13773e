#pragma once
// Image files the UI image tests write for themselves.
#include <cstdint>
#include <string>
#include <vector>

namespace uitest {

// A PNG with alpha from ARGB words, rows from the top; folders are made.
void WritePng(const std::string& name, int width, int height, const std::vector<uint32_t>& argb);
// A PNG of one colour.
void WriteSolidPng(const std::string& name, int width, int height, uint32_t argb);
// A DXT5 DDS of the pixels (width and height multiples of 4).
void WriteDxt5(const std::string& name, int width, int height, const std::vector<uint32_t>& argb);
// What the DXT5 blocks of the pixels decode to, ARGB words: the reference a
// read-back of the file must match.
std::vector<uint32_t> Dxt5RoundTrip(int width, int height, const std::vector<uint32_t>& argb);
void WriteText(const std::string& name, const std::string& text);
std::vector<uint8_t> ReadBytes(const std::string& name);
void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace uitest
